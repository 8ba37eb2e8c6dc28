// krm-sysop's robots and maint subcommands as a sysop runs them.
#include <gtest/gtest.h>

#include "../sysop/sysop_game.h"
#include "base/clock.h"
#include "robots/roster.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/state_files.h"
#include "state/visit_locks.h"
#include "state/visit_log.h"
#include "support/fake_clock.h"
#include "support/shell_run.h"
#include "sysop/robots_commands.h"

namespace krm::test {
namespace {

// Each call is a new process, so only the files in the game directory carry anything from one
// command to the next. The directory is quoted for the shell but args is not, so that its words
// become separate arguments.
ShellRun sysop(const SysopGame& g, const std::string& args) {
  return runShell(std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(g.dir.path().string()) +
                  " --wait 0 " + args);
}

TEST(SysopRobots, HelpAndWrongCommandLines) {
  SysopGame g;
  g.write();
  for (const char* sub :
       {"robots", "robots add", "robots list", "robots off", "robots on", "maint"}) {
    SCOPED_TRACE(sub);
    const ShellRun help = sysop(g, std::string(sub) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find(std::string("Usage: krm-sysop ") + sub), std::string::npos) << help.out;
  }
  // Exit code 2 is for a command line that cannot be understood, unlike the 1 for a request the
  // game refuses. "robots", "robots add" and "robots off" stand in both lists: with --help they
  // succeed, bare they are errors. Slots 0 and 11 lie just outside the ten.
  for (const char* wrong :
       {"robots", "robots add", "robots add 0", "robots add 11", "robots add 2 --level hard",
        "robots off", "robots off 11", "maint extra"}) {
    SCOPED_TRACE(wrong);
    const ShellRun r = sysop(g, wrong);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.empty());
  }
}

TEST(SysopRobots, AddListOffAndMaintThroughTheProgram) {
  SysopGame g;  // slots 2, 5 and 7 held
  g.write();
  // The last turn on another day than today's: the turn is due.
  const int today = SystemClock().now().dayOfMonth;
  // The sum always gives a valid day other than today: 14 gives 15, and 31 wraps round to 1.
  g.dir.write("date.tnk", encodeDateFile(static_cast<int16_t>(today % 31 + 1)));
  // The list is a read: it creates no lock file and marks nobody yet.
  const ShellRun none = sysop(g, "robots list");
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out.find("computer"), std::string::npos);
  EXPECT_FALSE(g.dir.exists("krm.lck"));

  // With 2, 5 and 7 held, the first two free slots are 1 and 3. The account follows the slot:
  // 32757 + 1 and 32757 + 3.
  const ShellRun add = sysop(g, "robots add 2 --level easy");
  ASSERT_EQ(add.exitCode, 0) << add.err;
  EXPECT_EQ(add.out,
            "Slot 1: \"Patton\", easy, account 32758\n"
            "Slot 3: \"Zhukov\", easy, account 32760\n");
  EXPECT_EQ(g.dir.read(kRobotsFile),
            "# KRM computer commanders: SLOT LEVEL on|off\n1 easy on\n3 easy on\n");
  EXPECT_EQ(sysop(g, "robots add 6").exitCode, 1);  // five free: nothing added
  EXPECT_EQ(sysop(g, "check").exitCode, 0);

  EXPECT_EQ(sysop(g, "robots off 3").exitCode, 0);
  EXPECT_EQ(sysop(g, "robots off 2").exitCode, 1);  // a caller's slot
  const ShellRun list = sysop(g, "robots list");
  EXPECT_NE(list.out.find("Patton"), std::string::npos);
  EXPECT_NE(list.out.find("[computer, easy]\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("[computer, easy, off]\n"), std::string::npos) << list.out;
  // The sysop's plain list marks them too (the game's screens never do).
  EXPECT_EQ(sysop(g, "list").out, list.out);

  const ShellRun maint = sysop(g, "maint");
  ASSERT_EQ(maint.exitCode, 0) << maint.err;
  EXPECT_NE(maint.out.find("run and saved"), std::string::npos) << maint.out;
  const ShellRun again = sysop(g, "maint");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.out.find("already run"), std::string::npos) << again.out;
  EXPECT_EQ(sysop(g, "check").exitCode, 0);
  GameState s;
  loadWorld(g.dir.path(), s);
  // The daily turn zeroes resultsSeen in every slot and a commander's own turn sets it again, so
  // the field tells who has played.
  EXPECT_NE(s.players[1].resultsSeen, 0);  // on: its turn was taken
  EXPECT_EQ(s.players[3].resultsSeen, 0);  // off: idle
  EXPECT_NE(g.dir.read("krm.log").find("\"krm-sysop maint\": daily turn run"), std::string::npos);

  // A line the roster cannot read is named, and the rest still counts.
  g.dir.write(kRobotsFile, g.dir.read(kRobotsFile) + "12 easy on\n");
  const ShellRun bad = sysop(g, "robots list");
  EXPECT_EQ(bad.exitCode, 0);
  EXPECT_EQ(bad.err, "krm-sysop: robots.cfg: line 4 is not understood: \"12 easy on\"\n");
  EXPECT_NE(bad.out.find("[computer, easy]"), std::string::npos);
}

// krm-newgame on a game with computer commanders: the new game has them in their slots again,
// so check finds nothing, and the reset says so.
TEST(SysopRobots, ANewGameSeatsTheComputerCommandersAgain) {
  SysopGame g;
  g.write();
  ASSERT_EQ(sysop(g, "robots add 2").exitCode, 0);
  const ShellRun reset = runShell("KRM_SHARE_DIR=" + shellQuoted(KRM_SOURCE_DIR "/data") +
                                  " KRM_INIT=" + shellQuoted(KRM_INIT_BIN) + " " +
                                  shellQuoted(KRM_SOURCE_DIR "/scripts/krm-newgame") + " " +
                                  shellQuoted(g.dir.path().string()));
  ASSERT_EQ(reset.exitCode, 0) << reset.out << reset.err;
  EXPECT_NE(reset.out.find("Computer commanders of robots.cfg seated again: slots 1, 3\n"),
            std::string::npos)
      << reset.out;
  const ShellRun check = sysop(g, "check");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  const ShellRun list = sysop(g, "robots list");
  EXPECT_NE(list.out.find("Patton"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("BRAVO"), std::string::npos) << "the callers' slots are free";
}

// maint writes the bulletins of krm.conf even when today's turn has run, so that a new
// krm.conf shows at once; robots add leaves its line in krm.log.
TEST(SysopRobots, MaintWritesTheBulletinsWhenNoTurnIsDueAndAddIsLogged) {
  SysopGame g;
  g.write();
  const int today = SystemClock().now().dayOfMonth;
  g.dir.write("date.tnk", encodeDateFile(static_cast<int16_t>(today)));
  ASSERT_EQ(sysop(g, "robots add 1 --level easy").exitCode, 0);
  EXPECT_NE(g.dir.read("krm.log").find("\"krm-sysop robots add\": slot 1 seated: \"Patton\", "
                                       "easy, account 32758\n"),
            std::string::npos)
      << g.dir.read("krm.log");
  g.dir.write("krm.conf", "bulletin-text = scores.asc\n");
  const std::string players = g.dir.read("players.tnk");
  const ShellRun maint = sysop(g, "maint");
  ASSERT_EQ(maint.exitCode, 0) << maint.err;
  EXPECT_NE(maint.out.find("already run"), std::string::npos) << maint.out;
  ASSERT_TRUE(g.dir.exists("scores.asc"));
  EXPECT_NE(g.dir.read("scores.asc").find("ECHO"), std::string::npos);
  EXPECT_NE(g.dir.read("scores.asc").find("\r\nAs of "), std::string::npos);
  EXPECT_EQ(g.dir.read("players.tnk"), players) << "no turn, no save";
}

// With free-after-days in krm.conf, maint frees the callers whom krm.log has not seen for that
// long; one it has no line of, a computer commander, and everybody while a visit is in the
// game, stay.
TEST(SysopRobots, MaintFreesCommandersNotSeenForTheDaysOfKrmConf) {
  SysopGame g;  // BRAVO 1002 in slot 2, ECHO 1005 in 5, GOLF 1007 in 7
  g.write();
  const int today = SystemClock().now().dayOfMonth;
  g.dir.write("date.tnk", encodeDateFile(static_cast<int16_t>(today)));
  ASSERT_EQ(sysop(g, "robots add 1").exitCode, 0);
  const std::time_t now = std::time(nullptr);
  auto line = [](std::time_t t, int account, const char* name, const char* event) {
    return localTimeStamp(t) + " node 1 account " + std::to_string(account) + " \"" + name +
           "\": " + event + "\n";
  };
  const long day = 86400;
  g.dir.write("krm.log", line(now - 40 * day, 1002, "BRAVO", "visit start") +
                             line(now - 40 * day, 1005, "ECHO", "visit start") +
                             line(now - 2 * day, 1005, "ECHO", "visit end: quit") +
                             line(now - 50 * day, 32758, "Patton", "visit start"));
  const std::string players = g.dir.read("players.tnk");
  EXPECT_EQ(sysop(g, "maint").exitCode, 0);
  EXPECT_EQ(g.dir.read("players.tnk"), players) << "off without krm.conf";

  g.dir.write("krm.conf", "free-after-days = 30\n");
  {
    LockFile presence(g.dir.path(), kPresenceFile);
    presence.holdShared();
    EXPECT_EQ(sysop(g, "maint").exitCode, 0);
    EXPECT_EQ(g.dir.read("players.tnk"), players) << "a visit is in the game";
  }
  const ShellRun maint = sysop(g, "maint");
  ASSERT_EQ(maint.exitCode, 0) << maint.err;
  EXPECT_NE(maint.out.find("Slot 2: \"BRAVO\" not seen for 30 days; the slot is free.\n"),
            std::string::npos)
      << maint.out;
  GameState s;
  loadWorld(g.dir.path(), s);
  EXPECT_EQ(s.players[2].accountId, 0);
  EXPECT_EQ(s.names[2], "");
  EXPECT_EQ(s.players[5].accountId, 1005) << "seen two days ago";
  EXPECT_EQ(s.players[7].accountId, 1007) << "no line in krm.log";
  EXPECT_EQ(s.players[1].accountId, robotAccount(1)) << "a computer commander";
  EXPECT_NE(g.dir.read("krm.log").find("\"krm-sysop maint\": slot 2 freed (not seen for 30 "
                                       "days): account 1002 \"BRAVO\", score 9000\n"),
            std::string::npos)
      << g.dir.read("krm.log");
  EXPECT_EQ(sysop(g, "check").exitCode, 0);
}

TEST(SysopRobots, MaintWaitsForAVisitAndThenSaysItIsBusy) {
  SysopGame g;
  g.write();
  // The lock is held to the end of the test, so both commands below meet it. With waitSeconds at 0
  // they give up at once.
  std::optional<GameLock> visit = GameLock::acquire(g.dir.path(), 0);
  ASSERT_TRUE(visit);
  sysop::ReadOptions opts;
  opts.dir = g.dir.path();
  opts.waitSeconds = 0;
  FakeClock clock;
  clock.setDay(20);
  const std::string players = g.dir.read("players.tnk");
  const sysop::CommandResult r = sysop::maintCommand(opts, clock);
  EXPECT_EQ(r.exitCode, sysop::kExitBusy);
  EXPECT_NE(r.err.find("a visit is running"), std::string::npos);
  EXPECT_EQ(sysop::robotsAddCommand(opts, 1, RobotLevel::easy).exitCode, sysop::kExitBusy);
  // Being busy must be noticed before anything is written: the players file keeps its bytes and no
  // roster appears.
  EXPECT_EQ(g.dir.read("players.tnk"), players);
  EXPECT_FALSE(g.dir.exists(kRobotsFile));
}

}  // namespace
}  // namespace krm::test
