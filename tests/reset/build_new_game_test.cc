// The new game that the reset builds in memory: arena, ten slots, empty strikes, and the
// progress lines on the console.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "door/session.h"
#include "reset/reset.h"
#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"

namespace krm {
namespace {

using test::FakeClock;
using test::ScriptedTerminal;

Settings shippedSettings() {
  return readSettings(test::dataDir());
}

long roundedDistance(int x1, int y1, int x2, int y2) {
  return std::lround(std::hypot(x1 - x2, y1 - y2));
}

// What the generator hands out, replayed draw by draw from the same seed: the ground of every
// cell, and for each slot how many placements were drawn before the one that was kept. A
// draw equal to the kept one would have been kept the first time, so the first match ends it.
struct Replay {
  std::array<std::array<uint8_t, kArenaSize + 1>, kArenaSize + 1> ground{};
  std::array<int, kPlayerSlots + 1> rejected{};
};

Replay replayDraws(uint32_t seed, const GameState& built) {
  Replay r;
  Random rng(seed);
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y)
      r.ground[x][y] = static_cast<uint8_t>(176 + rng.random(3));
  }
  for (int slot = 1; slot <= kPlayerSlots; ++slot) {
    const PlayerRecord& p = built.players[slot];
    for (int n = 0; n < kPlacementDrawLimit; ++n) {
      const int bx = 10 + rng.random(179);
      const int by = 10 + rng.random(178);
      if (bx == p.baseX && by == p.baseY) break;
      ++r.rejected[slot];
    }
  }
  return r;
}

struct BuildCase {
  uint32_t seed;
  int spacing;
};

class BuildNewGame : public ::testing::TestWithParam<BuildCase> {
 protected:
  void SetUp() override {
    settings = shippedSettings();
    settings[Setting::baseSpacing] = static_cast<int16_t>(GetParam().spacing);
    rng.reseed(GetParam().seed);
    ok = buildNewGame(settings, rng, game, door);
    ASSERT_TRUE(ok);
  }

  Settings settings;
  ScriptedTerminal term;
  FakeClock clock;
  Door door{term, clock};
  Random rng;
  GameState game;
  bool ok = false;
};

TEST_P(BuildNewGame, EverySlotIsFreeAndFullyEquipped) {
  const Settings& s = settings;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    SCOPED_TRACE("slot " + std::to_string(k));
    const PlayerRecord& p = game.players[k];
    EXPECT_EQ(p.accountId, 0);
    EXPECT_EQ(p.score, 0);
    EXPECT_EQ(p.tankX, p.baseX);
    EXPECT_EQ(p.tankY, p.baseY + 1);
    EXPECT_EQ(p.targetSpeed, 0);
    EXPECT_EQ(p.heading, 0);
    EXPECT_EQ(p.turretRotation, 0);
    EXPECT_EQ(p.turretElevation, 0);
    EXPECT_EQ(p.shells, s[8]);
    EXPECT_EQ(p.mines, s[9]);
    EXPECT_EQ(p.sysCannon, s[38]);
    EXPECT_EQ(p.sysEngine, s[39]);
    EXPECT_EQ(p.sysRadar, s[40]);
    EXPECT_EQ(p.sysTracking, s[41]);
    EXPECT_EQ(p.sysNavigation, s[42]);
    EXPECT_EQ(p.sysTurret, s[43]);
    EXPECT_EQ(p.sysDamageControl, s[44]);
    EXPECT_EQ(p.sysRisc, s[45]);
    EXPECT_EQ(p.sysMineDropper, s[46]);
    EXPECT_EQ(p.abmLaunchedToday, 0);
    EXPECT_EQ(p.shotsToday, 0);
    EXPECT_EQ(p.repairsToday, 0);
    EXPECT_EQ(p.expertMode, 0);
    EXPECT_EQ(p.speed, 0);
    EXPECT_EQ(p.resultsSeen, 0);
    EXPECT_EQ(p.abmsLeft, 9);
    EXPECT_EQ(p.riscsLeft, s[10]);
  }
}

TEST_P(BuildNewGame, BasesLieInThePlacementAreaAndKeepTheirSpacing) {
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = game.players[k];
    EXPECT_GE(p.baseX, 10) << "slot " << k;
    EXPECT_LE(p.baseX, 188) << "slot " << k;
    EXPECT_GE(p.baseY, 10) << "slot " << k;
    EXPECT_LE(p.baseY, 187) << "slot " << k;
    for (int j = 1; j < k; ++j) {
      EXPECT_GE(roundedDistance(p.baseX, p.baseY, game.players[j].baseX, game.players[j].baseY),
                GetParam().spacing)
          << "slots " << j << " and " << k;
    }
  }
}

TEST_P(BuildNewGame, MapHoldsTenBasesTenTanksAndOpenGroundElsewhere) {
  int others = 0;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      const uint8_t code = game.map.at(x, y);
      if (code < 176 || code > 178) ++others;
    }
  }
  EXPECT_EQ(others, 2 * kPlayerSlots);
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = game.players[k];
    EXPECT_EQ(game.map.at(p.baseX, p.baseY), k + 10) << "base of slot " << k;
    EXPECT_EQ(game.map.at(p.baseX, p.baseY + 1), k) << "tank of slot " << k;
    EXPECT_GE(p.groundUnderTank, 176) << "slot " << k;
    EXPECT_LE(p.groundUnderTank, 178) << "slot " << k;
  }
}

// The arena is drawn column by column, x outer and y inner, before any slot is placed, and
// each placement draws x then y: a different order gives a different game from the same seed.
TEST_P(BuildNewGame, GroundAndPlacementsFollowTheDrawOrder) {
  const Replay r = replayDraws(GetParam().seed, game);
  int mismatches = 0;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      const uint8_t code = game.map.at(x, y);
      if (code >= 176 && code != r.ground[x][y]) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = game.players[k];
    EXPECT_EQ(p.groundUnderTank, r.ground[p.tankX][p.tankY]) << "slot " << k;
    EXPECT_LT(r.rejected[k], kPlacementDrawLimit) << "slot " << k << " never drawn";
  }
}

TEST_P(BuildNewGame, ProgressShowsTenMapDotsFiveSlotDotsAndOneOPerRejectedDraw) {
  const Replay r = replayDraws(GetParam().seed, game);
  std::string players = "Resetting Players.";
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (k % 2 == 0) players += '.';
    players += std::string(r.rejected[k], 'o');
  }
  const std::string expected = "Resetting Map." + std::string(10, '.') + "\r\n" + players + "\r\n" +
                               "Clearing Shell file...\r\n";
  EXPECT_EQ(term.output(), expected) << test::visible(term.output());
}

// Shipped spacing and seeds that make rejections happen, plus no spacing at all and a wide one.
INSTANTIATE_TEST_SUITE_P(SeedsAndSpacings, BuildNewGame,
                         ::testing::Values(BuildCase{1, 40}, BuildCase{20260101, 40},
                                           BuildCase{0xDEADBEEF, 40}, BuildCase{7, 0},
                                           BuildCase{424242, 55}));

TEST(BuildNewGameOnce, ClearsWhateverTheStateHeldBefore) {
  ScriptedTerminal term;
  FakeClock clock;
  Door door{term, clock};
  Random rng(99);
  GameState game;
  game.strikes[7] = ShellRecord{3, 50, 60, Real48::fromDouble(1000.0), kStrikeShell};
  game.messages[2] = MessageRecord{4, 5, "hello"};
  game.names[3] = "OLD COMMANDER";
  game.players[4].accountId = 1234;
  game.players[4].score = 99999;
  game.map.cells.fill(25);  // a mine of player 5 everywhere
  game.turn.pending = true;
  game.turn.strikeList.fill(9);
  game.turn.resultLog = "old news\r\n";

  ASSERT_TRUE(buildNewGame(shippedSettings(), rng, game, door));

  for (int k = 1; k <= kStrikeSlots; ++k) EXPECT_EQ(game.strikes[k], ShellRecord{}) << k;
  for (int k = 1; k <= kMessageSlots; ++k) EXPECT_EQ(game.messages[k], MessageRecord{}) << k;
  for (int k = 1; k <= kPlayerSlots; ++k) EXPECT_EQ(game.names[k], "") << k;
  EXPECT_EQ(game.players[4].accountId, 0);
  EXPECT_EQ(game.players[4].score, 0);
  for (uint8_t b : game.turn.strikeList) EXPECT_EQ(b, 0);
  EXPECT_FALSE(game.turn.pending);
  EXPECT_EQ(game.turn.resultLog, "");
  int mines = 0;
  for (uint8_t c : game.map.cells) mines += isMineCode(c) ? 1 : 0;
  EXPECT_EQ(mines, 0);
}

// Settings that land in a byte field keep their low 8 bits; the 16-bit RISC count keeps all.
TEST(BuildNewGameOnce, ByteFieldsTakeTheLowEightBitsOfTheirSettings) {
  ScriptedTerminal term;
  FakeClock clock;
  Door door{term, clock};
  Random rng(5);
  Settings s = shippedSettings();
  s[8] = 300;    // shells
  s[9] = -1;     // mines
  s[10] = 1000;  // RISC rockets, 16-bit
  s[38] = 256;   // cannon
  s[46] = 0;     // mine dropper, as a malformed line reads
  GameState game;
  ASSERT_TRUE(buildNewGame(s, rng, game, door));
  for (int k = 1; k <= kPlayerSlots; ++k) {
    EXPECT_EQ(game.players[k].shells, 44) << k;
    EXPECT_EQ(game.players[k].mines, 255) << k;
    EXPECT_EQ(game.players[k].riscsLeft, 1000) << k;
    EXPECT_EQ(game.players[k].sysCannon, 0) << k;
    EXPECT_EQ(game.players[k].sysMineDropper, 0) << k;
  }
}

// Three bases cannot keep 190 km from each other in a 178 x 177 km area: the placement of some
// slot throws back every one of its draws, and the build gives up instead of drawing for ever.
TEST(BuildNewGameOnce, GivesUpWhenTheSpacingCannotFitTenBases) {
  ScriptedTerminal term;
  FakeClock clock;
  Door door{term, clock};
  Random rng(11);
  Settings s = shippedSettings();
  s[3] = 190;
  GameState game;
  EXPECT_FALSE(buildNewGame(s, rng, game, door));

  const std::string& out = term.output();
  const std::string head = "Resetting Map." + std::string(10, '.') + "\r\nResetting Players.";
  ASSERT_EQ(out.substr(0, head.size()), head) << test::visible(out.substr(0, 80));
  ASSERT_GE(out.size(), head.size() + 2);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  const std::string progress = out.substr(head.size(), out.size() - head.size() - 2);
  EXPECT_EQ(progress.find_first_not_of("o."), std::string::npos);
  const size_t lastDot = progress.rfind('.');
  const size_t run = lastDot == std::string::npos ? progress.size() : progress.size() - lastDot - 1;
  EXPECT_GE(run, static_cast<size_t>(kPlacementDrawLimit));
  EXPECT_EQ(out.find("Clearing Shell file"), std::string::npos);
}

// Base positions of the earlier slots, the slot under test last.
struct SpacingCase {
  const char* name;
  std::vector<std::array<int, 2>> bases;
  int spacing;
  bool ok;
};

class BaseSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(BaseSpacing, ComparesTheRoundedDistanceWithEveryEarlierBase) {
  const SpacingCase& c = GetParam();
  GameState g;
  for (size_t i = 0; i < c.bases.size(); ++i) {
    g.players[i + 1].baseX = static_cast<uint8_t>(c.bases[i][0]);
    g.players[i + 1].baseY = static_cast<uint8_t>(c.bases[i][1]);
  }
  EXPECT_EQ(baseSpacingOk(g, static_cast<int>(c.bases.size()), c.spacing), c.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BaseSpacing,
    ::testing::Values(
        SpacingCase{"FirstSlotAlwaysPasses", {{100, 100}}, 32767, true},
        SpacingCase{"Exactly190Passes190", {{10, 10}, {124, 162}}, 190, true},
        SpacingCase{"Exactly190Fails191", {{10, 10}, {124, 162}}, 191, false},
        SpacingCase{"Sqrt8RoundsUpTo3", {{10, 10}, {12, 12}}, 3, true},
        SpacingCase{"Sqrt5RoundsDownTo2", {{10, 10}, {11, 12}}, 3, false},
        SpacingCase{"SameCellPassesZero", {{50, 50}, {50, 50}}, 0, true},
        SpacingCase{"SameCellFailsOne", {{50, 50}, {50, 50}}, 1, false},
        SpacingCase{"NegativeSpacingPasses", {{50, 50}, {50, 50}}, -5, true},
        SpacingCase{"FarthestCornersPass251", {{10, 10}, {188, 187}}, 251, true},
        SpacingCase{"FarthestCornersFail252", {{188, 187}, {10, 10}}, 252, false},
        SpacingCase{"TooCloseToFirstOfThree", {{10, 10}, {150, 150}, {12, 10}}, 40, false},
        SpacingCase{"TooCloseToSecondOfThree", {{10, 10}, {150, 150}, {150, 152}}, 40, false},
        SpacingCase{"FarFromBothOfThree", {{10, 10}, {150, 150}, {10, 150}}, 40, true}),
    [](const ::testing::TestParamInfo<SpacingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace krm
