/*
 * Checks the daily turn by its results on disk: a test sets up a game in memory, runTurn writes it
 * out, runs the turn from the files and saves, and saved() decodes what was written. Changes to
 * the world must therefore come before runTurn. The later tests call resupply and pathMines
 * directly on a TestWorld. A day's drive has two legs, a fifth of the distance and then the rest,
 * with the strikes landing in between. On the map y grows to the South, and slot n shows as n for
 * its tank, 10 + n for its base and 20 + n for its mines.
 */
#include "sim/daily_turn.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "commands/systems_status.h"
#include "game/visit_state.h"
#include "sim/damage.h"
#include "sim/movement.h"
#include "sim/systems.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm {
namespace {

using test::setAllLevels;
using test::TestWorld;

// The five systems that mine hits fall on. One mine takes four points, and the tests expect this
// sum and the sum of all nine systems to drop by the same amount.
int lowerGroupSum(const PlayerRecord& p) {
  return p.sysMineDropper + p.sysEngine + p.sysRisc + p.sysNavigation + p.sysTracking;
}

// What the game directory holds after the turn and the save.
struct SavedGame {
  // Filled from the players, strike and map files only. The log, the strike list and the day are
  // read into the fields below, so state.turn says nothing about the save.
  GameState state;
  std::string log;
  // An x and a y byte for each strike slot, in slot order.
  std::array<uint8_t, 2 * kStrikeSlots> strikeList{};
  int16_t day = 0;
  const PlayerRecord& player(int i) const { return state.players[i]; }
  uint8_t cell(int x, int y) const { return state.map.at(x, y); }
};

class DailyTurnTest : public ::testing::Test {
 protected:
  static constexpr int kToday = 15;  // the test clock's day of the month

  // Sets the speed ordered, not the speed driven, because the turn takes the order over. The base
  // stands one cell North of the tank. The reference points into the live world, so a test can go
  // on changing the record until it runs the turn.
  PlayerRecord& seat(int slot, int x, int y, int speed = 0, int heading = 0) {
    PlayerRecord& p = w.seat(slot, 1000 + slot, "P" + std::to_string(slot), x, y);
    p.targetSpeed = static_cast<uint8_t>(speed);
    p.heading = static_cast<int16_t>(heading);
    return p;
  }
  // Fills strike slot k directly, past the commands, so neither the owner's shot count nor its
  // missile flag changes. The slot number also decides the place in the strike list.
  void book(int k, int owner, int x, int y, uint8_t kind) {
    w.state.strikes[k].owner = static_cast<uint8_t>(owner);
    w.state.strikes[k].x = static_cast<uint8_t>(x);
    w.state.strikes[k].y = static_cast<uint8_t>(y);
    w.state.strikes[k].kind = kind;
  }
  // Writes the game, runs the turn against the stored day and saves as the door does.
  bool runTurn(int16_t storedDay = kToday - 1) {
    w.dir.write("date.tnk", encodeDateFile(storedDay));
    w.writeStateFiles();
    const bool ran = w.runDailyTurnFromFiles();
    // The turn's output is taken before the save, and what the save prints is thrown away, so
    // turnOutput holds the turn's progress alone.
    turnOutput = w.term.takeOutput();
    saveState(w.ctx);
    w.term.takeOutput();
    return ran;
  }
  // Decodes into a new SavedGame, so a value that the save left out cannot be covered by the one
  // still in memory.
  SavedGame saved() const {
    SavedGame g;
    decodePlayersFile(w.dir.read("players.tnk"), g.state);
    decodeShellFile(w.dir.read("shell.tnk"), g.state);
    decodeMapFile(w.dir.read("map.tnk"), g.state);
    g.log = w.dir.read("result.tnk");
    g.strikeList = readStrikeList(w.dir.path());
    g.day = readStoredDay(w.dir.path());
    return g;
  }

  TestWorld w;
  std::string turnOutput;
};

TEST_F(DailyTurnTest, RunsOnceADayAndShowsItsProgress) {
  seat(1, 50, 50);
  EXPECT_TRUE(runTurn(-1));
  const std::string tenMarks = " . . . . . . . . . .";
  ASSERT_EQ(tenMarks.size(), 20u);
  EXPECT_EQ(turnOutput, "\r\nUpdating Results." + tenMarks + "\r\nResolving damage." + tenMarks +
                            "\r\nMoving player." + tenMarks + "\r\n");
  EXPECT_EQ(saved().day, kToday);
}

TEST_F(DailyTurnTest, StoredDayOfTodayRunsNothing) {
  // A speed order, a shot count and an old log are set up so that a turn run by mistake would
  // show: the tank would move, the count would drop to 0 and the log would be replaced.
  PlayerRecord& p = seat(1, 50, 50, 10);
  p.shotsToday = 3;
  w.dir.write("result.tnk", "yesterday\r\n");
  w.dir.write("date.tnk", encodeDateFile(kToday));
  w.writeStateFiles();
  const GameState before = w.state;
  EXPECT_FALSE(w.runDailyTurnFromFiles());
  EXPECT_EQ(w.term.takeOutput(), "");
  EXPECT_FALSE(w.state.turn.pending);
  EXPECT_EQ(w.state.players, before.players);
  EXPECT_EQ(w.state.map, before.map);
  EXPECT_EQ(w.dir.read("result.tnk"), "yesterday\r\n");
  EXPECT_EQ(readStoredDay(w.dir.path()), kToday);
}

TEST_F(DailyTurnTest, AnyOtherStoredDayStartsTheTurn) {
  // The days are compared for being different, not for being later: with today at 15, a stored 16
  // or 31 starts the turn just as 14 does.
  for (int16_t stored : {int16_t{-1}, int16_t{0}, int16_t{14}, int16_t{16}, int16_t{31},
                         int16_t{-32768}, int16_t{32767}}) {
    TestWorld fresh;
    fresh.dir.write("date.tnk", encodeDateFile(stored));
    fresh.writeStateFiles();
    EXPECT_TRUE(fresh.runDailyTurnFromFiles()) << stored;
    EXPECT_EQ(fresh.state.turn.day, kToday);
  }
}

TEST_F(DailyTurnTest, TankDrivesIntoTheEastWall) {
  // The first leg takes 2 km, to 197. The second would take 8 more, to 205, and stops at the wall
  // at 200. Cell 197 keeps its ground because the tank is not put on the map between the legs.
  seat(1, 195, 100, 10, 0);
  w.state.map.set(200, 100, kGroundMedium);
  const int levelsBefore = levelSum(w.state.players[1]);
  runTurn();
  const SavedGame g = saved();
  const PlayerRecord& p = g.player(1);
  EXPECT_EQ(p.tankX, 200);
  EXPECT_EQ(p.tankY, 100);
  EXPECT_EQ(p.speed, 0);
  EXPECT_EQ(p.targetSpeed, 0);
  // The hits are the kind less 240, so kind 243 takes three points.
  EXPECT_EQ(levelSum(p), levelsBefore - 3);  // kind 243
  // The wall does not cut the score: 5 km driven under an order for 10 pay the same 500 as a full
  // 10 km drive.
  EXPECT_EQ(p.score, 500);
  EXPECT_EQ(p.groundUnderTank, kGroundMedium);
  EXPECT_EQ(g.cell(200, 100), 1);
  EXPECT_EQ(g.cell(195, 100), kGroundLight);
  EXPECT_EQ(g.cell(197, 100), kGroundLight);
  EXPECT_EQ(g.log, "P1's tank suffered damage from wall collision!\r\n");
}

TEST_F(DailyTurnTest, WallCollisionThatDestroysTheTank) {
  PlayerRecord& p = seat(1, 199, 100, 20, 0);  // first leg d = 4: kind 245, 5 hits
  setAllLevels(p, 0);
  // Two points in all against five hits, so the tank is gone in its first leg and nothing is left
  // to put down at the wall.
  p.sysRadar = 2;
  p.groundUnderTank = kGroundDark;
  w.state.map.set(200, 100, 22);  // an enemy mine where the tank would have stopped
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(g.player(1).tankX, 0);
  EXPECT_EQ(g.player(1).speed, 0);
  EXPECT_EQ(levelSum(g.player(1)), 0);
  EXPECT_EQ(g.cell(199, 100), kGroundDark);  // lifted when it drove off
  EXPECT_EQ(g.cell(200, 100), 22);           // never put there, its path never swept
  EXPECT_EQ(g.log, "P1's tank suffered damage from wall collision!\r\nP1's tank is destroyed!\r\n");
}

TEST_F(DailyTurnTest, FastTankHitsTheWallAsHardAsThereIs) {
  // The first leg alone is 51 km, far past a wall 10 km away. The loss of 13 points and the single
  // log line show that the wall is hit once, not once for each leg.
  PlayerRecord& p = seat(1, 190, 100, 255, 0);
  setAllLevels(p, 50);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(levelSum(g.player(1)), 450 - 13);
  EXPECT_EQ(g.player(1).tankX, 200);
  EXPECT_EQ(g.log, "P1's tank suffered damage from wall collision!\r\n");
}

struct WallKindCase {
  int speed;
  int kind;
};

TEST(WallCollisionKind, OneHitMoreEveryFiveKilometresAnHourUpToThirteen) {
  // The kind is 241 plus a fifth of the speed, rounded, and goes no higher than 253. Speed 2 gives
  // 0.4 and stays at 241, speed 3 gives 0.6 and makes 242, and speed 63 gives 12.6, which would be
  // 254 and is held at 253.
  const std::vector<WallKindCase> cases = {
      {0, 241},  {1, 241},  {2, 241},  {3, 242},  {7, 242},  {8, 243},   {10, 243},
      {12, 243}, {13, 244}, {58, 253}, {62, 253}, {63, 253}, {100, 253}, {255, 253},
  };
  for (const auto& c : cases) EXPECT_EQ(wallCollisionKind(c.speed), c.kind) << c.speed;
}

TEST_F(DailyTurnTest, EnemyMineUnderTheStartingCellGoesOffOwnMineStays) {
  PlayerRecord& a = seat(1, 100, 100, 10, 90);
  PlayerRecord& b = seat(2, 150, 150, 10, 90);
  a.groundUnderTank = 22;  // player 2's mine under player 1
  b.groundUnderTank = 22;  // player 2's own mine
  setAllLevels(a, 10);
  setAllLevels(b, 10);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(lowerGroupSum(g.player(1)), 50 - 4);
  EXPECT_EQ(levelSum(g.player(1)), 90 - 4);
  // The ground left by a mine that went off may be either of two kinds, so the test accepts both.
  EXPECT_TRUE(g.cell(100, 100) == kGroundLight || g.cell(100, 100) == kGroundMedium);
  EXPECT_EQ(levelSum(g.player(2)), 90);
  // Its own mine was only covered by the tank, and it is back on the map once the tank has driven
  // off.
  EXPECT_EQ(g.cell(150, 150), 22);
  EXPECT_EQ(g.log, "P1's tank suffered Moderate damage from a mine!\r\n");
  // Both drove 10 km North.
  EXPECT_EQ(g.player(1).tankY, 90);
  EXPECT_EQ(g.cell(100, 90), 1);
  EXPECT_EQ(g.cell(150, 140), 2);
}

TEST_F(DailyTurnTest, MinesAlongThePathAreSweptInBothLegs) {
  PlayerRecord& a = seat(1, 100, 100, 10, 0);  // to (102, 100), then to (110, 100)
  setAllLevels(a, 10);
  // Cell 101 lies in the first leg and 106 in the second, so the loss of eight points needs both
  // sweeps.
  w.state.map.set(101, 100, 23);
  w.state.map.set(106, 100, 24);
  w.state.map.set(106, 101, 24);  // beside the path
  w.state.map.set(111, 100, 23);  // past the end of the day's drive
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(lowerGroupSum(g.player(1)), 50 - 8);
  EXPECT_TRUE(isGround(g.cell(101, 100)));
  EXPECT_TRUE(isGround(g.cell(106, 100)));
  EXPECT_EQ(g.cell(106, 101), 24);
  EXPECT_EQ(g.cell(111, 100), 23);
  EXPECT_EQ(g.cell(110, 100), 1);
  EXPECT_EQ(g.player(1).score, 500);
}

TEST_F(DailyTurnTest, TankDestroyedByMinesTakesTheRestOfTheSweepOffTheMap) {
  PlayerRecord& a = seat(1, 100, 100, 10, 0);
  setAllLevels(a, 0);
  a.sysEngine = 1;
  a.groundUnderTank = kGroundDark;
  // Both mines lie in the first leg, which ends at 102. Each is swept and reported, the second on
  // a tank that the first has already destroyed, hence the doubled log.
  w.state.map.set(101, 100, 23);
  w.state.map.set(102, 100, 24);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(g.player(1).tankX, 0);
  EXPECT_EQ(g.player(1).speed, 0);
  EXPECT_EQ(g.cell(100, 100), kGroundDark);
  EXPECT_TRUE(isGround(g.cell(101, 100)));
  EXPECT_TRUE(isGround(g.cell(102, 100)));
  for (int x = 103; x <= 110; ++x) EXPECT_EQ(g.cell(x, 100), kGroundLight) << x;
  EXPECT_EQ(g.log,
            "P1's tank suffered Moderate damage from a mine!\r\nP1's tank is destroyed!\r\n"
            "P1's tank suffered Moderate damage from a mine!\r\nP1's tank is destroyed!\r\n");
}

TEST_F(DailyTurnTest, StandingAndDestroyedTanksKeepTheirCells) {
  PlayerRecord& still = seat(1, 40, 40, 0, 0);
  still.score = 7;
  PlayerRecord& wreck = seat(2, 60, 60, 9, 0);
  // A tankX of 0 marks a destroyed tank. The seat has already put the tank on the map, so its cell
  // has to be given ground by hand as well.
  wreck.tankX = 0;
  w.state.map.set(60, 60, kGroundDark);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(g.player(1).score, 7);
  EXPECT_EQ(g.cell(40, 40), 1);
  EXPECT_EQ(g.player(1).tankX, 40);
  EXPECT_EQ(g.player(2).speed, 9);  // the order is taken over all the same
  EXPECT_EQ(g.player(2).tankX, 0);
  EXPECT_EQ(g.player(2).score, 0);
  EXPECT_EQ(g.cell(60, 60), kGroundDark);
}

TEST_F(DailyTurnTest, CrippledEngineSlowsTheSecondLeg) {
  struct Case {
    uint8_t engine;
    int finalX, speed;
  };
  // The first leg is always 2 km, a fifth of the 10 ordered. The second is four fifths of the
  // speed the engine still allows: 8 km at speed 10, 1.6 rounded to 2 at speed 2, and 0.8 rounded
  // to 1 at speed 1.
  const std::vector<Case> cases = {{10, 110, 10}, {1, 104, 2}, {0, 103, 1}};
  for (const auto& c : cases) {
    TestWorld fresh;
    PlayerRecord& p = fresh.seat(1, 1001, "P1", 100, 100);
    p.targetSpeed = 10;
    p.sysEngine = c.engine;
    fresh.dir.write("date.tnk", encodeDateFile(1));
    fresh.writeStateFiles();
    ASSERT_TRUE(fresh.runDailyTurnFromFiles());
    EXPECT_EQ(p.tankX, c.finalX) << "engine " << int(c.engine);
    EXPECT_EQ(p.speed, c.speed);
    // The order itself is lowered too, so the reduced speed is what stands for the next day.
    EXPECT_EQ(p.targetSpeed, c.speed);
    EXPECT_EQ(fresh.state.map.at(c.finalX, 100), 1);
  }
}

TEST_F(DailyTurnTest, DiagonalCourseOffsets) {
  // 15 km at 60 degrees: first leg 3 km (1.5 and 2.6 rounded), second 12 km (6 and 10.39).
  seat(1, 100, 100, 15, 60);
  // 15 km at 120 degrees rounds the same way towards the West.
  seat(2, 50, 100, 15, 120);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(g.player(1).tankX, 100 + 2 + 6);
  EXPECT_EQ(g.player(1).tankY, 100 - 3 - 10);
  // Minus 1.5 becomes minus 2, so a half is rounded away from zero towards the West as it is
  // towards the East.
  EXPECT_EQ(g.player(2).tankX, 50 - 2 - 6);
  EXPECT_EQ(g.player(2).tankY, 100 - 3 - 10);
}

TEST_F(DailyTurnTest, ShellStrikeBetweenTheLegsOnAMovingTankWritesNoGround) {
  PlayerRecord& a = seat(1, 100, 100, 10, 0);  // lifted, between the legs at (102, 100)
  setAllLevels(a, 1);
  a.groundUnderTank = kGroundLight;
  // This cell differs from the ground kept under the tank on purpose: if the destroyed tank wrote
  // its ground back where it is hit, the dark cell would turn light.
  w.state.map.set(102, 100, kGroundDark);
  seat(2, 20, 20);
  // A hundred hits against nine points in all, so the strike surely destroys the tank.
  w.settings[Setting::shellDamage00] = 100;
  book(1, 2, 102, 100, kStrikeShell);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(g.player(1).tankX, 0);
  EXPECT_EQ(g.cell(100, 100), kGroundLight);
  EXPECT_EQ(g.cell(102, 100), kGroundDark);
  for (int x = 103; x <= 110; ++x) EXPECT_EQ(g.cell(x, 100), kGroundLight) << x;
  // The owner earns for the moving tank (0 km) and for its own (about 115 km).
  EXPECT_EQ(g.player(2).score, 10000 + 10 * (1000 - 115));
}

TEST_F(DailyTurnTest, ShellPaysTwentyEightThousandFourHundred) {
  seat(1, 110, 100);                        // 10 km from the strike
  seat(2, 150, 100);                        // 50 km
  PlayerRecord& owner = seat(3, 100, 200);  // 100 km, its own tank
  owner.score = 1000;
  book(12, 3, 100, 100, kStrikeShell);
  runTurn();
  const SavedGame g = saved();
  // Each tank pays 10 points for every km it is nearer than 1000, the owner's own tank included:
  // 9900 + 9500 + 9000 = 28400, on top of the 1000 it had.
  EXPECT_EQ(g.player(3).score, 1000 + 28400);
  EXPECT_EQ(g.player(1).score, 0);
  EXPECT_EQ(g.log, "");  // all three are beyond the shell's radius
}

TEST_F(DailyTurnTest, MissileDestroysTwoBasesAndSparesTheOneAtItsReach) {
  // A base has to be nearer than the radius to be destroyed. Bases 2 and 3 are 5 km off and fall,
  // while base 4 at exactly 10 km stands.
  w.settings[Setting::blastRadiusMissile] = 10;
  for (int k = 28; k <= 37; ++k) w.settings[k] = 0;  // no tank damage: only the bases
  seat(1, 20, 20);                                   // the owner, base (20, 19)
  PlayerRecord& b = seat(2, 103, 105);               // base (103, 104): 5 km
  seat(3, 96, 98);                                   // base (96, 97): 5 km
  seat(4, 110, 101);                                 // base (110, 100): 10 km
  // A destroyed base's cell takes the ground kept for its owner's tank, so medium ground here must
  // turn up at (103, 104).
  b.groundUnderTank = kGroundMedium;
  book(3, 1, 100, 100, kStrikeMissile);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(g.player(2).baseX, 0);
  EXPECT_EQ(g.player(3).baseX, 0);
  EXPECT_EQ(g.player(4).baseX, 110);
  EXPECT_EQ(g.cell(103, 104), kGroundMedium);
  EXPECT_EQ(g.cell(96, 97), kGroundLight);
  EXPECT_EQ(g.cell(110, 100), 14);
  EXPECT_EQ(g.log, "P2's base was DESTROYED!\r\nP3's base was DESTROYED!\r\n");
  // Tanks at 113 (the owner's own), 6, 4 and 10 km, then two bases.
  EXPECT_EQ(g.player(1).score, 10 * (4000 - 113 - 6 - 4 - 10) + 20000);
}

TEST_F(DailyTurnTest, StrikeListIsWrittenAndTheStrikeTableCleared) {
  seat(1, 150, 150);
  book(1, 1, 10, 20, kStrikeShell);
  book(2, 1, 30, 40, kStrikeMissile);
  book(40, 1, 150, 150, kStrikeDestruct);
  // A value outside the coordinates, to show that the whole strike record is cleared and not just
  // its place.
  w.state.strikes[1].range = Real48::fromDouble(3187.8);
  runTurn();
  const SavedGame g = saved();
  std::array<uint8_t, 80> expected{};
  expected[0] = 10;
  expected[1] = 20;
  expected[2] = 30;
  expected[3] = 40;
  // Slot k has bytes 2(k - 1) and the next one, so slot 40 ends the list at 78 and 79. Unused
  // slots stay zero.
  expected[78] = 150;
  expected[79] = 150;
  EXPECT_EQ(g.strikeList, expected);
  // The table keeps its full size when cleared: 40 records of 10 bytes.
  EXPECT_EQ(w.dir.read("shell.tnk"), std::string(400, '\0'));
  EXPECT_EQ(w.dir.read("result2.tnk").size(), 80u);
}

TEST_F(DailyTurnTest, DailyCountersAreClearedInEverySlot) {
  PlayerRecord& a = seat(1, 50, 50);
  a.shotsToday = 4;
  a.repairsToday = 1;
  a.resultsSeen = 1;
  a.abmLaunchedToday = 1;
  a.expertMode = 1;
  // Clearing does not depend on the slot being held. The expert mode set above must survive, as it
  // is not a daily counter.
  PlayerRecord& idle = w.state.players[7];  // a free slot
  idle.shotsToday = 2;
  idle.resultsSeen = 1;
  runTurn();
  const SavedGame g = saved();
  for (int i : {1, 7}) {
    EXPECT_EQ(g.player(i).shotsToday, 0) << i;
    EXPECT_EQ(g.player(i).repairsToday, 0) << i;
    EXPECT_EQ(g.player(i).resultsSeen, 0) << i;
    EXPECT_EQ(g.player(i).abmLaunchedToday, 0) << i;
  }
  EXPECT_EQ(g.player(1).expertMode, 1);
}

struct ResupplyCase {
  int tankX, tankY;  // base at (100, 100)
  int speed;
  bool resupplied;
};

TEST_F(DailyTurnTest, ResupplyCloseToTheBaseAtLowSpeed) {
  // The distance must be under 6 km and is not rounded first: 5.83 would round to 6 and be
  // refused, yet it is resupplied.
  const std::vector<ResupplyCase> cases = {
      {105, 103, 0, true},   // 5.83 km
      {106, 100, 0, false},  // 6.0 km
      {100, 100, 0, true},   // on the base itself
      {104, 104, 0, true},   // 5.66 km
  };
  for (const auto& c : cases) {
    TestWorld fresh;
    PlayerRecord& p = fresh.seat(1, 1001, "P1", c.tankX, c.tankY);
    p.baseX = 100;
    p.baseY = 100;
    p.targetSpeed = static_cast<uint8_t>(c.speed);
    p.mines = 3;
    p.shells = 4;
    p.riscsLeft = 1;
    p.abmsLeft = 2;
    fresh.dir.write("date.tnk", encodeDateFile(1));
    fresh.writeStateFiles();
    ASSERT_TRUE(fresh.runDailyTurnFromFiles());
    saveState(fresh.ctx);
    // The first record of the file is slot 1. The string read is a temporary that lasts only to
    // the end of this statement, so the record is decoded at once and the pointer is not kept.
    PlayerRecord got =
        decodePlayer(reinterpret_cast<const uint8_t*>(fresh.dir.read("players.tnk").data()));
    const Settings& s = fresh.settings;
    EXPECT_EQ(got.mines,
              c.resupplied ? std::min(3 + s[Setting::minesResupply], int(s[Setting::minesMax])) : 3)
        << c.tankX;
    EXPECT_EQ(got.shells, c.resupplied
                              ? std::min(4 + s[Setting::shellsResupply], int(s[Setting::shellsMax]))
                              : 4)
        << c.tankX;
    EXPECT_EQ(got.riscsLeft,
              c.resupplied ? std::min(1 + s[Setting::riscsResupply], int(s[Setting::riscsMax])) : 1)
        << c.tankX;
    // Resupply brings mines, shells and riscs but leaves abmsLeft as it was, near the base or not.
    EXPECT_EQ(got.abmsLeft, 2);
  }
}

TEST(Resupply, FillsToTheMaximaAndNeverPastThem) {
  TestWorld w;
  PlayerRecord& p = w.seat(1, 1001, "P1", 100, 101);
  w.settings[Setting::minesMax] = 250;
  w.settings[Setting::minesResupply] = 10;
  w.settings[Setting::shellsMax] = 50;
  w.settings[Setting::shellsResupply] = 10;
  w.settings[Setting::riscsMax] = 10;
  w.settings[Setting::riscsResupply] = 2;
  struct Case {
    int mines, shells, riscs;
    int wantMines, wantShells, wantRiscs;
  };
  // The sum has to be held to the maximum before it goes back into its field: 250 + 10 mines make
  // 260, more than a byte can hold. From 245 the sum is 255 and comes down to 250.
  const std::vector<Case> cases = {
      {245, 45, 9, 250, 50, 10},
      {250, 50, 10, 250, 50, 10},
      {255, 200, 300, 250, 50, 10},  // more than the maximum on board comes down to it
      {0, 0, 0, 10, 10, 2},
  };
  for (const auto& c : cases) {
    p.mines = static_cast<uint8_t>(c.mines);
    p.shells = static_cast<uint8_t>(c.shells);
    p.riscsLeft = static_cast<int16_t>(c.riscs);
    resupply(w.ctx, p);
    EXPECT_EQ(p.mines, c.wantMines);
    EXPECT_EQ(p.shells, c.wantShells);
    EXPECT_EQ(p.riscsLeft, c.wantRiscs);
  }
}

TEST(Resupply, NoneWhenMovingFastOrWithoutABase) {
  TestWorld w;
  PlayerRecord& p = w.seat(1, 1001, "P1", 100, 101);
  p.mines = 0;
  // The base is 1 km away throughout, so the speed alone decides here: 6 is too fast and 5 is not.
  p.speed = 6;
  resupply(w.ctx, p);
  EXPECT_EQ(p.mines, 0);
  p.speed = 5;
  resupply(w.ctx, p);
  EXPECT_GT(p.mines, 0);
  p.mines = 0;
  p.speed = 0;
  // A baseX of 0 means there is no base, even though baseY still holds its old value.
  p.baseX = 0;
  resupply(w.ctx, p);
  EXPECT_EQ(p.mines, 0);
}

TEST(Resupply, SettingsOutsideTheFieldsStayInsideThem) {
  TestWorld w;
  PlayerRecord& p = w.seat(1, 1001, "P1", 100, 101);
  w.settings[Setting::minesMax] = 1000;
  w.settings[Setting::minesResupply] = 1000;
  w.settings[Setting::shellsMax] = -5;
  w.settings[Setting::shellsResupply] = 3;
  w.settings[Setting::riscsMax] = 32767;
  w.settings[Setting::riscsResupply] = 32767;
  p.mines = 10;
  p.shells = 10;
  p.riscsLeft = 32767;
  resupply(w.ctx, p);
  // The field's own range is the last limit: a maximum of 1000 mines ends at 255, a maximum of -5
  // shells at 0, and 32767 + 32767 riscs at 32767.
  EXPECT_EQ(p.mines, 255);
  EXPECT_EQ(p.shells, 0);
  EXPECT_EQ(p.riscsLeft, 32767);
}

TEST(PathMines, CountsOnlyOtherPlayersMinesOnThePath) {
  TestWorld w;
  PlayerRecord& p = w.seat(3, 1003, "P3", 100, 100);
  p.heading = 270;  // South: y grows
  w.state.map.set(100, 101, 21);
  w.state.map.set(100, 102, 23);  // its own mine
  w.state.map.set(100, 103, 30);
  w.state.map.set(101, 103, 25);  // beside the path
  w.state.map.set(100, 104, 11);  // a base is not examined
  w.state.map.set(100, 106, 22);  // beyond the end
  const Cell end{100, 105};
  // Of the cells from 100 to 105 only 21 and 30 count. The sweep also turns those two into ground,
  // which is why the second call below returns 0.
  EXPECT_EQ(pathMines(w.ctx, 3, end), 2);
  EXPECT_TRUE(w.state.map.at(100, 101) == 176 || w.state.map.at(100, 101) == 177);
  EXPECT_EQ(w.state.map.at(100, 102), 23);
  EXPECT_TRUE(isGround(w.state.map.at(100, 103)));
  EXPECT_EQ(w.state.map.at(101, 103), 25);
  EXPECT_EQ(w.state.map.at(100, 104), 11);
  EXPECT_EQ(w.state.map.at(100, 106), 22);
  // A second sweep finds nothing more: a mine goes off once.
  EXPECT_EQ(pathMines(w.ctx, 3, end), 0);
}

TEST(PathMines, ZeroLengthSweepSamplesOnlyTheStartingCell) {
  TestWorld w;
  PlayerRecord& p = w.seat(1, 1001, "P1", 100, 100);
  p.heading = 0;
  w.state.map.set(100, 100, 22);
  // A mine one step along the heading, to show that a sweep of no length does not look ahead.
  w.state.map.set(101, 100, 22);
  const Cell end{100, 100};
  EXPECT_EQ(pathMines(w.ctx, 1, end), 1);
  EXPECT_EQ(w.state.map.at(101, 100), 22);
}

TEST(PathMines, SamplesBeyondTheWallAreSkipped) {
  TestWorld w;
  PlayerRecord& p = w.seat(1, 1001, "P1", 198, 3);
  // The samples follow the heading, not the line to the end cell. 3 km at 30 degrees are 2.6 km
  // East, so 198 becomes 201, one column past the map's last.
  p.heading = 30;
  w.state.map.set(199, 2, 22);
  // A leg clamped at the North-East corner: the last sample of its sweep lies at x = 201.
  const Cell end{200, 1};
  const ArenaMap before = w.state.map;
  const int found = pathMines(w.ctx, 1, end);
  EXPECT_EQ(found, 1);
  ArenaMap expected = before;
  // The new ground may be of either kind, so the expected map copies that one cell from the
  // result. A write anywhere else still makes the maps differ.
  expected.set(199, 2, w.state.map.at(199, 2));
  EXPECT_TRUE(isGround(w.state.map.at(199, 2)));
  EXPECT_EQ(w.state.map, expected);
}

TEST_F(DailyTurnTest, CoordinatesOutsideTheArenaInTheFilesDoNoHarm) {
  PlayerRecord& a = seat(1, 100, 100, 5, 180);
  a.tankX = 250;  // as a damaged players.tnk might hold
  a.baseX = 255;
  a.baseY = 0;
  PlayerRecord& b = seat(2, 10, 10);
  b.tankY = 230;
  // The arena runs from 1 to 200, so these strikes lie past both ends, with 0 and 201 just
  // outside.
  book(1, 2, 255, 255, kStrikeShell);
  book(2, 2, 0, 0, kStrikeMissile);
  book(3, 2, 201, 30, kStrikeDestruct);
  runTurn();
  const SavedGame g = saved();
  EXPECT_EQ(g.player(1).tankX, 200);  // driven West into the arena: a wall hit
  EXPECT_EQ(g.player(1).speed, 0);
  EXPECT_EQ(g.cell(200, 100), 1);
}

// Two tanks on a collision course, shells and a missile booked: the next day's visit runs the
// turn, and the S command shows what it did to the tanks.
TEST_F(DailyTurnTest, CollisionCourseShowsTheDamageInTheSystemsStatus) {
  for (int k = 48; k <= 56; ++k) w.settings[k] = 10;
  w.settings[Setting::blastRadiusShell] = 3;
  w.settings[Setting::shellDamage00] = 3;  // shell on the cell: 3 hits
  w.settings[Setting::blastRadiusMissile] = 10;
  w.settings[Setting::missileDamage00] = 0;
  PlayerRecord& a = seat(1, 90, 100, 25, 0);     // East, 5 then 20 km
  PlayerRecord& b = seat(2, 120, 100, 25, 180);  // West
  setAllLevels(a, 10);
  setAllLevels(b, 10);
  book(1, 2, 95, 100, kStrikeShell);    // where a stands between the legs
  book(2, 1, 20, 100, kStrikeMissile);  // far from everything
  runTurn();
  const SavedGame g = saved();
  // The tanks stand at 95 and 115 between the legs and then pass each other. Meeting costs
  // nothing: the second tank keeps all 90 points, and the first loses only the shell's three.
  EXPECT_EQ(g.player(1).tankX, 115);
  EXPECT_EQ(g.player(2).tankX, 95);
  EXPECT_EQ(levelSum(g.player(1)), 90 - 3);
  EXPECT_EQ(levelSum(g.player(2)), 90);
  EXPECT_EQ(g.log, "P1's tank suffered light shock damage!\r\n");

  w.become(1);
  systemsStatusCommand(w.ctx);
  std::istringstream lines(w.term.takeOutput());
  std::string line;
  int shown = 0;
  int percentTotal = 0;
  while (std::getline(lines, line)) {
    // Only lines with a colon and two spaces show a system. The number starts three characters
    // further on, and stoi stops at the first character that is not a digit.
    const size_t colon = line.find(":  ");
    if (colon == std::string::npos) continue;
    ++shown;
    percentTotal += std::stoi(line.substr(colon + 3));
  }
  EXPECT_EQ(shown, 9);
  // A level of 10 shows as 100 percent, so each point lost costs 10: three hits take 30 from the
  // 900 of nine whole systems.
  EXPECT_EQ(percentTotal, 900 - 30);
}

}  // namespace
}  // namespace krm
