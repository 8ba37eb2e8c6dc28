// The computer commanders' turns inside the daily turn: a fault skips one commander whole,
// the roster file, and the door's side (a robot's account is refused, the turns run in a
// caller's visit that runs the daily turn).
#include "robots/robot_turn.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game/visit.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"
#include "support/test_world.h"
#include "support/visit_files.h"
#include "support/world_builder.h"

namespace krm::test {
namespace {

RobotRoster twoRobots() {
  return parseRoster("# two\n1 normal on\r\n2 easy on\n");
}

TEST(RobotTurns, AFaultSkipsThatCommanderWholeAndTheOthersPlay) {
  TestWorld w;
  w.seat(1, robotAccount(1), "Patton", 100, 100);
  w.seat(2, robotAccount(2), "Rommel", 150, 100);
  w.seat(3, 1003, "ALICE", 50, 50);
  w.become(3);
  const GameState before = w.state;
  std::vector<std::string> notes;
  auto strategy = [](RobotLevel, const RobotView& v, const RobotRules&, Random&) {
    Orders o;
    if (v.slot == 1) throw std::runtime_error("lost its map");
    o.turret = TurretOrder{90, 20};  // taken ...
    o.course = CourseOrder{0, 200};  // ... and this refused: too fast
    if (v.slot == 3) o.course = CourseOrder{0, 5};
    return o;
  };
  runRobotTurns(
      w.ctx, twoRobots(), [&](std::string_view e) { notes.emplace_back(e); }, strategy);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "computer commander 1 skipped today: strategy fault: lost its map",
                       "computer commander 2 skipped today: order refused: course"}));
  // Nothing of either turn is left, not even the results seen or the turret order.
  EXPECT_TRUE(w.state.players == before.players);
  EXPECT_EQ(w.state.currentPlayer, 3);

  // A commander that is off, or whose slot a caller holds, has no turn.
  notes.clear();
  RobotRoster roster = parseRoster("1 normal off\n3 normal on\n");
  runRobotTurns(
      w.ctx, roster, [&](std::string_view e) { notes.emplace_back(e); }, strategy);
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(w.state.players == before.players);
}

TEST(RobotTurns, AGoodTurnSeesItsResultsAndLeavesItsOrders) {
  TestWorld w;
  w.seat(1, robotAccount(1), "Patton", 100, 100).resultsSeen = 0;
  w.seat(9, 1009, "ALICE", 20, 180);  // out of sight; the game has its two commanders
  w.become(0);
  runRobotTurns(w.ctx, parseRoster("1 normal on\n"), [](std::string_view) { FAIL(); });
  const PlayerRecord& p = w.state.players[1];
  EXPECT_EQ(p.resultsSeen, 1);
  EXPECT_GT(p.targetSpeed, 0);  // on patrol
  EXPECT_EQ(w.state.currentPlayer, 0);
}

// Alone in the game, below the minimum of players, a commander has the menu of a caller who
// waits for the game to start: its status, the player scan and damage control.
TEST(RobotTurns, BeforeTheGameHasStartedOnlyRepairsAreCarriedOut) {
  TestWorld w;
  PlayerRecord& me = w.seat(1, robotAccount(1), "Patton", 100, 100);
  w.seat(2, 1002, "ALICE", 100, 110);  // in radar range
  me.sysCannon = 5;
  w.settings[Setting::minPlayers] = 3;
  bool sawAnything = false;
  auto strategy = [&](RobotLevel, const RobotView& v, const RobotRules& r, Random& g) {
    sawAnything = !v.radar.empty() || !v.tracking.empty();
    Orders o = normalOrders(v, r, g);
    o.course = CourseOrder{90, 10};
    return o;
  };
  runRobotTurns(
      w.ctx, parseRoster("1 normal on\n"), [](std::string_view) { FAIL(); }, strategy);
  EXPECT_FALSE(sawAnything);
  EXPECT_EQ(me.targetSpeed, 0);
  EXPECT_GT(me.sysCannon, 5);

  w.settings[Setting::minPlayers] = 2;
  me.repairsToday = 0;
  runRobotTurns(
      w.ctx, parseRoster("1 normal on\n"), [](std::string_view) { FAIL(); }, strategy);
  EXPECT_TRUE(sawAnything);
  EXPECT_EQ(me.targetSpeed, 10);
}

TEST(RobotRoster, ReadsItsLinesAndSkipsWhatItCannotRead) {
  const RobotRoster r = parseRoster(
      "# c\n\n4 easy off\n2 normal on\n11 easy on\n3 hard on\n5 easy\n2 easy on\n"
      "6 easy on extra\n+7 easy on\n");
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[0].slot, 2);
  EXPECT_EQ(r.entries[1].slot, 4);
  EXPECT_FALSE(r.entries[1].on);
  EXPECT_EQ(r.entries[1].level, RobotLevel::easy);
  EXPECT_EQ(r.entries[2].slot, 7);
  EXPECT_EQ(r.problems.size(), 5u);
  EXPECT_EQ(parseRoster(formatRoster(r)).entries.size(), 3u);
  EXPECT_EQ(formatRoster(r),
            "# KRM computer commanders: SLOT LEVEL on|off\n2 normal on\n4 easy off\n7 easy on\n");
}

// Whole visits: a robot in slot 1, a caller's account in 77.
class RobotVisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeSmallScreens(dir);
    freeEverySlot(world);
    world.players[1].accountId = robotAccount(1);
    world.names[1] = "Patton";
  }
  int visit(int account, const std::string& keys) {
    ScriptedTerminal term(keys);
    term.hideWaitingKeys = true;
    Door door(term, clock);
    Random rng;
    const int code =
        runVisit(door, rng, dir.path(), {std::to_string(account), "80", "60", "tty", "John"});
    output = term.output();
    return code;
  }
  GameState saved() {
    GameState s;
    loadWorld(dir.path(), s);
    return s;
  }
  GameDir dir;
  FakeClock clock;
  GameState world;
  std::string output;
};

TEST_F(RobotVisitTest, NoCallerSitsInAComputerCommandersSlot) {
  dir.write(kRobotsFile, "1 normal on\n");
  writeWorldFiles(dir, world, clock.now().dayOfMonth);
  const std::string players = dir.read("players.tnk");
  ASSERT_EQ(visit(robotAccount(1), " Y\rRex\rQY"), 0);
  EXPECT_NE(output.find("That account number belongs to a computer commander of this game."),
            std::string::npos)
      << output;
  EXPECT_EQ(dir.read("players.tnk"), players);
  EXPECT_NE(dir.read("krm.log").find("visit end: a computer commander's account"),
            std::string::npos);
}

TEST_F(RobotVisitTest, TheFirstVisitOfADayRunsTheTurnsBeforeItsSave) {
  struct Case {
    std::string roster;
    bool played;
  };
  for (const Case& c :
       {Case{"1 normal on\n", true}, Case{"1 normal off\n", false}, Case{"", false}}) {
    SCOPED_TRACE(c.roster);
    if (c.roster.empty()) {
      std::filesystem::remove(dir / kRobotsFile);
    } else {
      dir.write(kRobotsFile, c.roster);
    }
    writeWorldFiles(dir, world, clock.now().dayOfMonth - 1);
    ASSERT_EQ(visit(77, " Y\rRex\r QY"), 0);
    // The daily turn clears the results seen; only the commander's own turn sets them again.
    EXPECT_EQ(saved().players[1].resultsSeen != 0, c.played);
    EXPECT_EQ(saved().turn.day, clock.now().dayOfMonth);
  }
}

TEST_F(RobotVisitTest, AnUnreadableRosterSkipsTheCommandersButNotTheTurnOrTheSave) {
  std::filesystem::create_directory(dir / kRobotsFile);  // reads fail
  writeWorldFiles(dir, world, clock.now().dayOfMonth - 1);
  ASSERT_EQ(visit(77, " Y\rRex\r QY"), 0);
  EXPECT_EQ(saved().turn.day, clock.now().dayOfMonth);
  EXPECT_EQ(saved().players[1].resultsSeen, 0);
  EXPECT_NE(saved().players[2].accountId, 0);  // the caller joined and was saved
  EXPECT_NE(dir.read("krm.log").find("computer commanders skipped today: "), std::string::npos);
  // Nor can a caller with a commander's account get in meanwhile.
  ASSERT_EQ(visit(robotAccount(1), " Y\rRex\rQY"), 0);
  EXPECT_NE(output.find("belongs to a computer commander"), std::string::npos);
}

}  // namespace
}  // namespace krm::test
