/*
 * Checks how hits are spread over a tank's nine system levels, how worn systems fail in the daily
 * check, and how the levels are shown as text. Each test seats a player in a TestWorld, sets
 * levels, calls one function with the world's ctx, then compares player record, map, result log or
 * terminal output. The random generator belongs to that world too, so tests either pin its seed or
 * copy it to foretell a draw. Hits land at random, so the damage tests compare totals over groups
 * of systems, or cases where just one outcome is possible.
 */
#include "sim/damage.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "commands/systems_status.h"
#include "game/menu.h"
#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm {
namespace {

using test::TestWorld;
using test::visible;

// The nine levels in the order in which hits are drawn: mine dropper, engine, RISC launcher,
// navigation, tracking (the mine group), then turret, radar, cannon, damage control.
std::array<int, 9> drawOrderLevels(const PlayerRecord& p) {
  // Positions count as much as values here: callers slice the array at index 5 to tell the mine
  // group (0 to 4) from the upper four (5 to 8).
  return {p.sysMineDropper, p.sysEngine, p.sysRisc,   p.sysNavigation,   p.sysTracking,
          p.sysTurret,      p.sysRadar,  p.sysCannon, p.sysDamageControl};
}

// Must keep the same order as drawOrderLevels, or the group sums would mix systems. Values are
// narrowed to uint8_t, so they have to lie in 0 to 255; an empty initialiser sets all nine to 0.
void setDrawOrderLevels(PlayerRecord& p, const std::array<int, 9>& l) {
  p.sysMineDropper = static_cast<uint8_t>(l[0]);
  p.sysEngine = static_cast<uint8_t>(l[1]);
  p.sysRisc = static_cast<uint8_t>(l[2]);
  p.sysNavigation = static_cast<uint8_t>(l[3]);
  p.sysTracking = static_cast<uint8_t>(l[4]);
  p.sysTurret = static_cast<uint8_t>(l[5]);
  p.sysRadar = static_cast<uint8_t>(l[6]);
  p.sysCannon = static_cast<uint8_t>(l[7]);
  p.sysDamageControl = static_cast<uint8_t>(l[8]);
}

// Adds the half-open range [from, to), so (0, 5) and (5, 9) split the nine levels without overlap.
int sum(const std::array<int, 9>& l, int from = 0, int to = 9) {
  int s = 0;
  for (int j = from; j < to; ++j) s += l[j];
  return s;
}

// Seats ALICE as player 1 with her tank at (100, 100). The speeds are nonzero and the ground is
// set explicitly so that a destroyed tank leaves visible traces: speeds drop to 0 and the dark
// ground returns to the map.
class DamageTest : public ::testing::Test {
 protected:
  DamageTest() {
    PlayerRecord& p = w.seat(1, 1001, "ALICE", 100, 100);
    p.groundUnderTank = kGroundDark;
    p.speed = 12;
    p.targetSpeed = 14;
  }
  PlayerRecord& alice() { return w.state.players[1]; }
  TestWorld w;
};

// One damage kind with the text after "suffered" and the number of levels it must remove in total.
struct KindCase {
  uint8_t kind;
  std::string text;
  int hits;
  bool mineGroup;  // hits only in the first five systems of the draw order
};

TEST_F(DamageTest, EveryKindPlacesItsHitsAndWritesItsLine) {
  // The rows sit on the edges of the ranges. Kinds up to 240 cost as many hits as their number,
  // while wall collisions start again at 241 and cost kind - 240, so 253 gives 13.
  const std::vector<KindCase> cases = {
      {1, " slight damage.", 1, false},
      {2, " minor damage from debris.", 2, false},
      {3, " light shock damage!", 3, false},
      {4, " Moderate blast damage!", 4, false},
      {5, " HEAVY damage!", 5, false},
      {6, " MASSIVE DAMAGE!", 6, false},
      {54, " MASSIVE DAMAGE!", 54, false},
      {147, " MASSIVE DAMAGE!", 147, false},
      {240, " MASSIVE DAMAGE!", 240, false},
      {241, " damage from wall collision!", 1, false},
      {243, " damage from wall collision!", 3, false},
      {253, " damage from wall collision!", 13, false},
      {254, " Moderate damage from a mine!", 4, true},
  };
  for (const auto& c : cases) {
    // Refilled for each case, since levels carry over between calls. With 900 levels in total,
    // even 240 hits cannot destroy the tank, so no second log line appears.
    setDrawOrderLevels(alice(), {100, 100, 100, 100, 100, 100, 100, 100, 100});
    w.state.turn.resultLog.clear();
    applyDamage(w.ctx, 1, c.kind);
    const auto after = drawOrderLevels(alice());
    EXPECT_EQ(900 - sum(after), c.hits) << "kind " << int(c.kind);
    if (c.mineGroup) {
      // The upper four still holding 4 * 100 means that all four mine hits fell in the first five
      // systems.
      EXPECT_EQ(sum(after, 5, 9), 400) << "kind " << int(c.kind);
    }
    EXPECT_EQ(w.state.turn.resultLog, "ALICE's tank suffered" + c.text + "\r\n")
        << "kind " << int(c.kind);
    EXPECT_EQ(alice().tankX, 100);
  }
}

TEST_F(DamageTest, KindZeroChangesNothingNotEvenTheRandomSequence) {
  // A known seed that is still there afterwards shows that kind 0 neither draws a number nor
  // reseeds.
  w.rng.reseed(12345);
  const GameState before = w.state;
  applyDamage(w.ctx, 1, 0);
  EXPECT_EQ(w.rng.seed(), 12345u);
  EXPECT_EQ(w.state.players, before.players);
  EXPECT_EQ(w.state.map, before.map);
  EXPECT_EQ(w.state.turn.resultLog, "");
}

// Events within the same tick of the clock draw the same sequence, whatever came before.
TEST_F(DamageTest, EveryEventReseedsFromTheTimeOfDay) {
  // Two worlds with equal levels but very different seeds take the same 20 hits. Equal levels and
  // equal final seeds afterwards show that the earlier generator state had no influence.
  TestWorld other;
  PlayerRecord& twin = other.seat(1, 1001, "ALICE", 100, 100);
  for (auto* p : {&alice(), &twin}) setDrawOrderLevels(*p, {9, 9, 9, 9, 9, 9, 9, 9, 9});
  w.rng.reseed(1);
  other.rng.reseed(987654321);
  applyDamage(w.ctx, 1, 20);
  applyDamage(other.ctx, 1, 20);
  EXPECT_EQ(drawOrderLevels(alice()), drawOrderLevels(twin));
  EXPECT_EQ(w.rng.seed(), other.rng.seed());
}

// Nine hits meet nine single levels, so the outcome is fixed whatever is drawn: a hit must find a
// system that still has a level. Destruction is marked by tankX = 0 alone; tankY keeps its old
// value.
TEST_F(DamageTest, LastLevelsGoneDestroysTheTankAndGivesItsGroundBack) {
  setDrawOrderLevels(alice(), {1, 1, 1, 1, 1, 1, 1, 1, 1});
  // Precondition: the cell holds the code of player 1's tank, so finding dark ground there later
  // proves that applyDamage wrote it.
  ASSERT_EQ(w.state.map.at(100, 100), 1);
  EXPECT_TRUE(applyDamage(w.ctx, 1, 9));
  EXPECT_EQ(drawOrderLevels(alice()), (std::array<int, 9>{}));
  EXPECT_EQ(w.state.turn.resultLog,
            "ALICE's tank suffered MASSIVE DAMAGE!\r\nALICE's tank is destroyed!\r\n");
  EXPECT_EQ(alice().tankX, 0);
  EXPECT_EQ(alice().tankY, 100);
  EXPECT_EQ(alice().speed, 0);
  EXPECT_EQ(alice().targetSpeed, 0);
  EXPECT_EQ(w.state.map.at(100, 100), kGroundDark);
  EXPECT_EQ(alice().baseX, 100);  // the base stands on
}

// Three levels are left for five hits. The two spare hits must vanish, as a further decrement of a
// uint8_t at 0 would wrap to 255.
TEST_F(DamageTest, HitsBeyondTheRemainingLevelsAreLost) {
  setDrawOrderLevels(alice(), {0, 1, 0, 0, 0, 0, 2, 0, 0});
  applyDamage(w.ctx, 1, 5);
  EXPECT_EQ(drawOrderLevels(alice()), (std::array<int, 9>{}));
  EXPECT_EQ(alice().tankX, 0);
  EXPECT_EQ(w.state.turn.resultLog,
            "ALICE's tank suffered HEAVY damage!\r\nALICE's tank is destroyed!\r\n");
}

// With nothing left in the mine group, all four hits move to the upper systems: 12 - 4 = 8.
TEST_F(DamageTest, MineHitsSpreadToTheUpperSystemsOnceTheLowerFiveAreGone) {
  setDrawOrderLevels(alice(), {0, 0, 0, 0, 0, 3, 3, 3, 3});
  applyDamage(w.ctx, 1, kDamageMine);
  const auto after = drawOrderLevels(alice());
  EXPECT_EQ(sum(after, 0, 5), 0);
  EXPECT_EQ(sum(after, 5, 9), 8);
  EXPECT_EQ(alice().tankX, 100);
}

// The switch happens in the middle of an event: two hits use up the lower group, the other two go
// above, and 20 - 2 = 18 remain.
TEST_F(DamageTest, MineThatEmptiesTheLowerGroupPutsItsRestAbove) {
  setDrawOrderLevels(alice(), {1, 0, 0, 1, 0, 5, 5, 5, 5});
  applyDamage(w.ctx, 1, kDamageMine);
  const auto after = drawOrderLevels(alice());
  EXPECT_EQ(sum(after, 0, 5), 0);
  EXPECT_EQ(sum(after, 5, 9), 18);
}

// A tank with tankX = 0 and no levels is already gone. The messages are still written, but no
// ground may be put back, so the 1 at (100, 100) has to survive.
TEST_F(DamageTest, WreckStillLogsBothLinesAndLeavesTheMapAlone) {
  setDrawOrderLevels(alice(), {});
  w.state.map.set(100, 100, 1);
  alice().tankX = 0;
  const ArenaMap before = w.state.map;
  applyDamage(w.ctx, 1, 1);
  EXPECT_EQ(w.state.map, before);
  EXPECT_EQ(w.state.turn.resultLog,
            "ALICE's tank suffered slight damage.\r\nALICE's tank is destroyed!\r\n");
}

// The last argument names the cell that holds the tank code at this moment, which can differ from
// the position in the player record. The ground goes to (120, 130), and the record's own cell
// keeps its light ground.
TEST_F(DamageTest, DestructionGivesTheGroundToTheCellWhereTheCodeStands) {
  setDrawOrderLevels(alice(), {1, 0, 0, 0, 0, 0, 0, 0, 0});
  w.state.map.set(100, 100, kGroundLight);  // lifted off its own cell
  w.state.map.set(120, 130, 1);
  applyDamage(w.ctx, 1, 1, TankCodeSpot{true, 120, 130});
  EXPECT_EQ(w.state.map.at(120, 130), kGroundDark);
  EXPECT_EQ(w.state.map.at(100, 100), kGroundLight);
  EXPECT_EQ(alice().tankX, 0);
}

// With the spot's first member false there is no cell to restore. Falling back on the recorded
// position would erase the 5 that now stands there.
TEST_F(DamageTest, DestructionOffTheMapWritesNoCell) {
  setDrawOrderLevels(alice(), {1, 0, 0, 0, 0, 0, 0, 0, 0});
  w.state.map.set(100, 100, 5);  // another tank has driven onto the old cell meanwhile
  const ArenaMap before = w.state.map;
  applyDamage(w.ctx, 1, 1, TankCodeSpot{false, 0, 0});
  EXPECT_EQ(w.state.map, before);
  EXPECT_EQ(alice().tankX, 0);
}

// The base has its own cell, (100, 99), holding 11 for player 1. Medium ground is set first,
// unlike the fixture's dark, so the value expected in the freed cell is the one stored in
// groundUnderTank. The tank's cell and levels must stay as they were.
TEST_F(DamageTest, BaseDestroyedWritesOneLineAndSparesTheTank) {
  alice().groundUnderTank = kGroundMedium;
  const auto levels = drawOrderLevels(alice());
  ASSERT_EQ(w.state.map.at(100, 99), 11);
  applyDamage(w.ctx, 1, kDamageBaseDestroyed);
  EXPECT_EQ(w.state.turn.resultLog, "ALICE's base was DESTROYED!\r\n");
  EXPECT_EQ(alice().baseX, 0);
  EXPECT_EQ(w.state.map.at(100, 99), kGroundMedium);
  EXPECT_EQ(w.state.map.at(100, 100), 1);
  EXPECT_EQ(drawOrderLevels(alice()), levels);
  EXPECT_EQ(alice().tankX, 100);
}

// Zero, one past the last player and a negative number must be turned away before the table is
// indexed or a line is logged.
TEST_F(DamageTest, PlayerNumbersOutsideTheTableAreIgnored) {
  const GameState before = w.state;
  applyDamage(w.ctx, 0, 5);
  applyDamage(w.ctx, 11, 5);
  applyDamage(w.ctx, -3, 255);
  EXPECT_EQ(w.state.players, before.players);
  EXPECT_EQ(w.state.turn.resultLog, "");
}

// The cut to 255 characters applies to the text alone, and the line end comes after it, so a full
// line takes 257 characters. An empty text still adds a blank line.
TEST(AppendResult, AddsLinesWithLineEndsCutToAShortString) {
  TestWorld w;
  appendResult(w.ctx, "first");
  appendResult(w.ctx, "");
  appendResult(w.ctx, std::string(300, 'x'));
  EXPECT_EQ(w.state.turn.resultLog, "first\r\n\r\n" + std::string(255, 'x') + "\r\n");
}

// The limit applies to the whole composed line, not just the name: after 250 letters only "'s ta"
// still fits.
TEST_F(DamageTest, LongNameLineIsCutAt255) {
  w.state.names[1] = std::string(250, 'N');
  applyDamage(w.ctx, 1, 1);
  const std::string line = std::string(250, 'N') + "'s tank suffered slight damage.";
  EXPECT_EQ(w.state.turn.resultLog, line.substr(0, 255) + "\r\n");
}

// A level and the largest draw it withstands, for example 2 * 18.6 = 37.2, which gives 37.
struct FailCase {
  uint8_t level;
  int k;  // the level's threshold: round(level * 18.6)
};

TEST(SystemFails, FailsWhenTheDrawExceedsTheLevelsThreshold) {
  const std::vector<FailCase> cases = {{2, 37}, {3, 56}, {4, 74}, {5, 93}};
  for (const auto& c : cases) {
    int failures = 0;
    for (uint32_t seed = 0; seed < 300; ++seed) {
      TestWorld w;
      w.rng.reseed(seed * 2654435761u);
      // The copy must be taken before systemFails advances the world's generator; it then yields
      // the very draw that the function will use.
      Random copy = w.rng;
      const int r = copy.random(101);
      const bool failed = systemFails(w.ctx, c.level);
      EXPECT_EQ(failed, c.k < r) << "level " << int(c.level) << " r " << r;
      failures += failed;
    }
    // Guards against a run in which no failure came up. Level 5 fails only on draws above 93,
    // which is why so many seeds are tried.
    EXPECT_GT(failures, 0) << "level " << int(c.level);
  }
}

// Levels 0 and 1 return early without a draw, so such systems do not shift the draws of those
// checked after them.
TEST(SystemFails, DamagedAndDestroyedNeverFailAndDrawNothing) {
  for (uint8_t level : {0, 1}) {
    TestWorld w;
    w.rng.reseed(4242);
    EXPECT_FALSE(systemFails(w.ctx, level));
    EXPECT_EQ(w.rng.seed(), 4242u);
  }
}

// At level 6 the threshold is 111.6, rounded to 112, which no draw from random(101) can exceed.
TEST(SystemFails, SixAndAboveNeverFail) {
  for (int level : {6, 7, 10, 100, 255}) {
    TestWorld w;
    for (uint32_t seed = 0; seed < 500; ++seed) {
      w.rng.reseed(seed * 2654435761u);
      EXPECT_FALSE(systemFails(w.ctx, static_cast<uint8_t>(level))) << level;
    }
  }
}

// The other eight systems are at 0 and draw nothing, so the single draw belongs to the radar and
// one failing seed settles the whole output.
TEST(SystemFails, FailureLineInColour) {
  TestWorld w;
  PlayerRecord& p = w.seat(1, 1001, "ALICE", 50, 50);
  test::setAllLevels(p, 0);
  p.sysRadar = 2;  // the first system checked, and the only one that can fail
  w.door.session.ansiEnabled = true;
  // Find a draw that fails at level 2.
  uint32_t seed = 0;
  for (;; ++seed) {
    Random probe(seed);
    if (probe.random(101) > 37) break;
  }
  w.rng.reseed(seed);
  reportDailySystemChecks(w.ctx);
  EXPECT_EQ(p.sysRadar, 1);
  const std::string out = w.term.takeOutput();
  const std::string fizzle = "\x1b[33mFizzzzzle!  \x1b[37mPOP!\r\x1b[31m\n";
  // The output is split at the length of the first line, so a mismatch shows which of the two
  // lines differs.
  EXPECT_EQ(visible(out.substr(0, fizzle.size())), visible(fizzle));
  EXPECT_EQ(visible(out.substr(fizzle.size())),
            visible("Radar systems have failed, sir!\r\x1b[31m\n"));
}

// Pairs a level, as a pointer to member, with its failure message, so one table serves both to
// build the expected output and to check the records.
struct CheckOrder {
  uint8_t PlayerRecord::*field;
  const char* message;
};

// The order is part of the contract: each check at level 2 uses up one draw, so swapping rows
// would assign draws to the wrong systems. It differs from the order in which hits are drawn.
const std::vector<CheckOrder> kCheckOrder = {
    {&PlayerRecord::sysRadar, "Radar systems have failed, sir!"},
    {&PlayerRecord::sysDamageControl, "Damage control overloading, sir!"},
    {&PlayerRecord::sysNavigation, "Navagation computer is down, sir!"},
    {&PlayerRecord::sysEngine, "Drive systems have failed, sir!"},
    {&PlayerRecord::sysRisc, "RISC systems have shorted, sir!"},
    {&PlayerRecord::sysMineDropper, "Mine-dropper failure, sir!"},
    {&PlayerRecord::sysTracking, "ITS has shut down, sir!"},
    {&PlayerRecord::sysTurret, "Turret motors are jammed, sir!"},
    {&PlayerRecord::sysCannon, "Cannon control systems have failed, sir!"},
};

TEST(DailySystemChecks, FailedSystemsDropToDamagedInTheirOrder) {
  bool sawEngineFail = false;
  bool sawEngineHold = false;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    TestWorld w;
    PlayerRecord& p = w.seat(4, 1004, "DORA", 50, 50);
    // Level 2 everywhere makes each of the nine systems draw exactly once against the threshold
    // 37, which the replay below relies on.
    setDrawOrderLevels(p, {2, 2, 2, 2, 2, 2, 2, 2, 2});
    p.speed = 9;
    p.targetSpeed = 12;
    w.rng.reseed(seed * 2246822519u);
    Random copy = w.rng;
    std::string expected;
    std::vector<bool> fails;
    for (const auto& check : kCheckOrder) {
      const bool f = 37 < copy.random(101);
      fails.push_back(f);
      if (f) expected += std::string("Fizzzzzle!  POP!\r\n") + check.message + "\r\n";
    }
    reportDailySystemChecks(w.ctx);
    EXPECT_EQ(w.term.takeOutput(), expected) << "seed " << seed;
    for (size_t j = 0; j < kCheckOrder.size(); ++j) {
      EXPECT_EQ(p.*kCheckOrder[j].field, fails[j] ? 1 : 2) << kCheckOrder[j].message;
    }
    // Index 3 is the engine's row in kCheckOrder. Its failure also brings both speeds down to 2,
    // here from 9 and 12.
    const bool engineFailed = fails[3];
    EXPECT_EQ(p.speed, engineFailed ? 2 : 9);
    EXPECT_EQ(p.targetSpeed, engineFailed ? 2 : 12);
    (engineFailed ? sawEngineFail : sawEngineHold) = true;
  }
  EXPECT_TRUE(sawEngineFail);
  EXPECT_TRUE(sawEngineHold);
}

// The 2 is an upper limit, not a value to assign: speeds of 1 and 0 must not be raised by a
// failing engine.
TEST(DailySystemChecks, EngineFailureKeepsSlowSpeeds) {
  int engineFailures = 0;
  for (uint32_t seed = 0; seed < 20; ++seed) {
    TestWorld w;
    PlayerRecord& p = w.seat(1, 1001, "ALICE", 50, 50);
    setDrawOrderLevels(p, {10, 2, 10, 10, 10, 10, 10, 10, 10});
    p.speed = 1;
    p.targetSpeed = 0;
    w.rng.reseed(seed * 2246822519u);
    dailySystemChecks(w.ctx);
    // Only the engine, at level 2, can fail here. Seeds where it holds say nothing about the limit
    // and are skipped; the count at the end makes sure some did fail.
    if (p.sysEngine != 1) continue;
    ++engineFailures;
    EXPECT_EQ(p.speed, 1);
    EXPECT_EQ(p.targetSpeed, 0);
  }
  EXPECT_GT(engineFailures, 0);
}

// Levels 0 and 1 are not checked and 6 or more cannot fail, so no seed needs to be set for a fixed
// result.
TEST(DailySystemChecks, DamagedDestroyedAndSoundSystemsStayAsTheyAre) {
  TestWorld w;
  PlayerRecord& p = w.seat(1, 1001, "ALICE", 50, 50);
  setDrawOrderLevels(p, {0, 1, 6, 7, 8, 9, 10, 0, 1});
  const PlayerRecord before = p;
  EXPECT_TRUE(dailySystemChecks(w.ctx).empty());
  EXPECT_EQ(p, before);
}

struct StatusCase {
  int16_t level, maximum;
  std::string text;  // ANSI on
};

// Level 0 and 1 give words whatever the maximum is. From 2 on the text is the rounded percentage,
// so 7 of 9 is 77.8 and shows as 78; it may pass 100 and takes a comma at thousands.
TEST(SystemStatusText, LevelsAsWordsOrPercent) {
  TestWorld w;
  w.door.session.ansiEnabled = true;
  const std::vector<StatusCase> cases = {
      {2, 10, "\x1b[32m20% Operational"},
      {7, 9, "\x1b[32m78% Operational"},
      {3, 8, "\x1b[32m38% Operational"},  // 37.5, rounded away from zero
      {3, 7, "\x1b[32m43% Operational"},
      {10, 10, "\x1b[32m100% Operational"},
      {12, 10, "\x1b[32m120% Operational"},
      {255, 1, "\x1b[32m25,500% Operational"},
      {0, 10, "\x1b[37mDESTROYED!"},
      {0, 0, "\x1b[37mDESTROYED!"},
      {1, 10, "\x1b[33mDamaged!"},
      {1, 0, "\x1b[33mDamaged!"},
      // A maximum below 1 counts as 1.
      {5, 0, "\x1b[32m500% Operational"},
      {5, -4, "\x1b[32m500% Operational"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible(systemStatusText(w.ctx, c.level, c.maximum)), visible(c.text))
        << c.level << "/" << c.maximum;
  }
  // Without ANSI the text carries no colour codes.
  w.door.session.ansiEnabled = false;
  EXPECT_EQ(systemStatusText(w.ctx, 2, 10), "20% Operational");
  EXPECT_EQ(systemStatusText(w.ctx, 0, 10), "DESTROYED!");
}

TEST(SystemsStatus, NineLabelledLinesThenABlankLine) {
  TestWorld w;
  PlayerRecord& p = w.seat(2, 1002, "BOB", 60, 60);
  // Gives the maxima a common value of 10, so a level of 5 reads as 50%. The loop has to run
  // before maxRisc is set to 0, which then counts as 1 and turns level 3 into 300%.
  for (int k = 48; k <= 56; ++k) w.settings[k] = 10;
  w.settings[Setting::maxRisc] = 0;  // a broken maximum line shows, it does not divide by zero
  p.sysCannon = 10;
  p.sysMineDropper = 0;
  p.sysEngine = 1;
  p.sysRadar = 5;
  p.sysTracking = 7;
  p.sysNavigation = 2;
  p.sysTurret = 12;
  p.sysRisc = 3;
  p.sysDamageControl = 9;
  const std::string block =
      "[M]ain Cannon            :  100% Operational\r\n"
      "Mine [D]ropper           :  DESTROYED!\r\n"
      "[E]ngine and Drivetrain  :  Damaged!\r\n"
      "[R]adar Systems          :  50% Operational\r\n"
      "[I]ntellegent Tracking   :  70% Operational\r\n"
      "[N]avagation Computer    :  20% Operational\r\n"
      "[T]urret Drives          :  120% Operational\r\n"
      "Rocket-boosted Ir [S]can :  300% Operational\r\n"
      "Damage [C]ontrol/Repairs :  90% Operational\r\n"
      "\r\n";
  showSystemsStatus(w.ctx);
  EXPECT_EQ(w.term.takeOutput(), block);
  // The command prints the same block with one blank line before it and one more after it. The
  // earlier takeOutput has emptied the buffer, so only the command's own output is compared.
  systemsStatusCommand(w.ctx);
  EXPECT_EQ(w.term.takeOutput(), "\r\n" + block + "\r\n");
}

}  // namespace
}  // namespace krm
