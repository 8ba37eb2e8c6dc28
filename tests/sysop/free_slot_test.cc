// Freeing slots of a running game with krm-sysop free and robots remove, run as a sysop runs
// them, beside a test process that plays the part of a visit.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "robots/roster.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/state_files.h"
#include "state/visit_locks.h"
#include "support/child_caller.h"
#include "support/shell_run.h"
#include "support/world_builder.h"
#include "sysop_game.h"

namespace krm::test {
namespace {

ShellRun sysop(const SysopGame& g, const std::string& args) {
  return runShell(std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(g.dir.path().string()) +
                  " --wait 0 " + args);
}

GameState saved(const SysopGame& g) {
  GameState s;
  loadWorld(g.dir.path(), s);
  return s;
}

long distance(const PlayerRecord& a, const PlayerRecord& b) {
  const double dx = int{a.baseX} - int{b.baseX}, dy = int{a.baseY} - int{b.baseY};
  return std::lround(std::sqrt(dx * dx + dy * dy));
}

// Slot 2's commander leaves: a new tank and base as a reset gives a free slot, and nothing of
// the old commander stays behind for the next caller (mines, strikes, mail), while the other
// commanders keep what they had.
TEST(FreeSlot, TheSlotIsAsAResetLeavesAFreeOne) {
  SysopGame g;
  g.world.map.set(100, 120, 22);  // a mine of slot 2
  g.world.map.set(101, 120, 25);  // a mine of slot 5
  bookStrike(g.world, 1, 2, 40, 40, kStrikeShell);
  bookStrike(g.world, 2, 5, 41, 41, kStrikeShell);
  g.world.messages[1] = {2, 5, "for BRAVO"};
  g.world.messages[2] = {5, 2, "from BRAVO"};
  g.write();
  const GameState before = saved(g);

  const ShellRun r = sysop(g, "free 2");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Slot 2: \"BRAVO\" has left the game; a new tank and base stand ready for the next "
            "caller.\n");
  const GameState s = saved(g);
  const PlayerRecord& p = s.players[2];
  EXPECT_EQ(p.accountId, 0);
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(s.names[2], "");
  const Settings& cfg = shippedSettings();
  EXPECT_EQ(p.shells, cfg[Setting::shellsMax]);
  EXPECT_EQ(p.mines, cfg[Setting::minesMax]);
  EXPECT_EQ(p.sysEngine, cfg[Setting::initEngine]);
  EXPECT_EQ(p.abmsLeft, 9);
  EXPECT_EQ(s.map.at(p.baseX, p.baseY), 12);
  EXPECT_EQ(s.map.at(p.tankX, p.tankY), 2);
  EXPECT_EQ(p.tankY, p.baseY + 1);
  EXPECT_TRUE(isGround(p.groundUnderTank));
  EXPECT_TRUE(isGround(s.map.at(30, 51))) << "the old tank's cell";
  EXPECT_TRUE(isGround(s.map.at(30, 50))) << "the old base's cell";
  EXPECT_TRUE(isGround(s.map.at(100, 120))) << "the old commander's mine";
  EXPECT_EQ(s.map.at(101, 120), 25) << "another commander's mine";
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (k == 2) continue;
    EXPECT_EQ(s.players[k], before.players[k]) << k;
    EXPECT_EQ(s.names[k], before.names[k]) << k;
    if (s.players[k].baseX != 0) {
      EXPECT_GE(distance(p, s.players[k]), cfg[Setting::baseSpacing]) << k;
    }
  }
  EXPECT_EQ(s.strikes[1], ShellRecord{});
  EXPECT_EQ(s.strikes[2], before.strikes[2]);
  EXPECT_EQ(s.messages[1], MessageRecord{}) << "BRAVO's mail is not the next caller's";
  EXPECT_EQ(s.messages[2], before.messages[2]);
  EXPECT_NE(g.dir.read("krm.log").find(
                " \"krm-sysop free\": slot 2 freed (by the sysop): account 1002 \"BRAVO\", "
                "score 9000\n"),
            std::string::npos)
      << g.dir.read("krm.log");
  const ShellRun check = sysop(g, "check");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// A refused free changes nothing: a free slot, a computer commander's, a visit in the game
// (waiting at its menu) or one giving an order, and a slot the command line does not take.
TEST(FreeSlot, RefusalsLeaveTheGameAsItWas) {
  SysopGame g;
  g.write();
  g.dir.write(kRobotsFile, "3 easy on\n");
  GameState withRobot = g.world;
  withRobot.players[3].accountId = robotAccount(3);
  g.dir.write("players.tnk", encodePlayersFile(withRobot));
  const std::string players = g.dir.read("players.tnk");
  struct Case {
    const char* args;
    int exitCode;
    const char* says;
  };
  for (const Case& c : {Case{"free 1", 1, "slot 1 is free already"},
                        Case{"free 3", 1, "krm-sysop robots remove 3"}, Case{"free 0", 2, ""},
                        Case{"free 11", 2, ""}, Case{"free", 2, ""}, Case{"free two", 2, ""}}) {
    SCOPED_TRACE(c.args);
    const ShellRun r = sysop(g, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(g.dir.read("players.tnk"), players);
  }
  {
    LockFile presence(g.dir.path(), kPresenceFile);  // a visit at its menu
    presence.holdShared();
    const ShellRun r = sysop(g, "free 5");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("a visit is in the game"), std::string::npos) << r.err;
    EXPECT_EQ(g.dir.read("players.tnk"), players);
  }
  {
    std::optional<GameLock> order = GameLock::acquire(g.dir.path(), 0);
    ASSERT_TRUE(order);
    const ShellRun r = sysop(g, "free 5");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(g.dir.read("players.tnk"), players);
  }
  EXPECT_FALSE(g.dir.exists("krm.log"));
  EXPECT_EQ(sysop(g, "free 5").exitCode, 0) << "once nobody plays";
}

// A real visit of ECHO waits at its menu, holding no game lock: free is refused, and goes
// through once the visit has ended.
TEST(FreeSlot, RefusedWhileARealVisitWaitsAtItsMenu) {
  SysopGame g;
  for (const char* screen : {"credits.tnk", "opening.tnk", "Instruct.tnk"}) {
    g.dir.copyDefault(screen);
  }
  g.write();
  ChildCaller visit({g.dir.path(), {KRM_BIN, "1005", "80", "60", "tty", "Echo"}});
  // The opening screens and the day's turn pause until a key comes.
  size_t seen = 0;
  for (int step = 0; step < 60 && !visit.waitFor("Choice > ", 0, 0); ++step) {
    if (const std::optional<size_t> pause = visit.waitFor("[PAUSE]", seen, 0)) {
      seen = *pause + 1;
      visit.send(" ");
    }
    visit.readMore(0.5);
  }
  ASSERT_TRUE(visit.waitFor("Choice > ", 0, 0)) << visit.output();
  const std::string players = g.dir.read("players.tnk");
  const ShellRun refused = sysop(g, "free 5");
  EXPECT_EQ(refused.exitCode, 3) << refused.out;
  EXPECT_NE(refused.err.find("a visit is in the game"), std::string::npos) << refused.err;
  EXPECT_EQ(g.dir.read("players.tnk"), players);
  visit.send("Q");
  ASSERT_TRUE(visit.waitFor("(Y/N)", 0, 15)) << visit.output();
  visit.send("Y");
  EXPECT_EQ(visit.finish(15), 0);
  const ShellRun r = sysop(g, "free 5");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(saved(g).players[5].accountId, 0);
}

TEST(FreeSlot, RobotsRemoveTakesTheCommanderOutAndFreesItsSlot) {
  SysopGame g;
  g.write();
  ASSERT_EQ(sysop(g, "robots add 2").exitCode, 0);  // slots 1 and 3
  const ShellRun r = sysop(g, "robots remove 3");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Slot 3: computer commander \"Zhukov\" removed; the slot is free.\n");
  EXPECT_EQ(g.dir.read(kRobotsFile), "# KRM computer commanders: SLOT LEVEL on|off\n1 normal on\n");
  GameState s = saved(g);
  EXPECT_EQ(s.players[3].accountId, 0);
  EXPECT_EQ(s.names[3], "");
  EXPECT_EQ(s.players[1].accountId, robotAccount(1));
  EXPECT_NE(g.dir.read("krm.log").find("\"krm-sysop robots remove\": slot 3 freed (computer "
                                       "commander removed): account 32760 \"Zhukov\", score 0\n"),
            std::string::npos)
      << g.dir.read("krm.log");
  EXPECT_EQ(sysop(g, "check").exitCode, 0);

  // Nothing listed there: refused. A line whose slot holds no commander: only the line goes.
  EXPECT_EQ(sysop(g, "robots remove 3").exitCode, 1);
  EXPECT_EQ(sysop(g, "robots remove 2").exitCode, 1) << "a caller's slot";
  EXPECT_EQ(saved(g).players[2].accountId, 1002);
  g.dir.write(kRobotsFile, g.dir.read(kRobotsFile) + "4 easy off\n");
  const std::string players = g.dir.read("players.tnk");
  const ShellRun stale = sysop(g, "robots remove 4");
  EXPECT_EQ(stale.exitCode, 0) << stale.err;
  EXPECT_EQ(g.dir.read(kRobotsFile), "# KRM computer commanders: SLOT LEVEL on|off\n1 normal on\n");
  EXPECT_EQ(g.dir.read("players.tnk"), players);
  for (const char* help : {"free --help", "robots remove --help"}) {
    const ShellRun h = sysop(g, help);
    EXPECT_EQ(h.exitCode, 0);
    EXPECT_NE(h.out.find("SLOT"), std::string::npos) << h.out;
  }
}

}  // namespace
}  // namespace krm::test
