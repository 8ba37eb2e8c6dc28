// A slot of a running game handed back as a reset prepares a free one.
#include "sim/fresh_slot.h"

#include <gtest/gtest.h>

#include "support/world_builder.h"

namespace krm::test {
namespace {

GameState threeCommanders() {
  GameState g;
  g.map.cells.fill(kGroundMedium);
  for (int k = 1; k <= kPlayerSlots; ++k) seatCommander(g, shippedSettings(), k, 0, "", 15 * k, 51);
  seatCommander(g, shippedSettings(), 4, 1004, "DELTA", 60, 51).score = 500;
  return g;
}

// No place keeps the spacing: nothing of the game changes, not even the old tank.
TEST(FreeSlot, NoPlaceForANewBaseLeavesTheGameAsItWas) {
  GameState g = threeCommanders();
  g.map.set(70, 70, 24);  // a mine of slot 4
  const GameState before = g;
  Random rng(Random::kDoorSeed);
  EXPECT_FALSE(freeSlot(g, 4, shippedSettings(), 400, rng, 50));
  EXPECT_EQ(g.players, before.players);
  EXPECT_EQ(g.map, before.map);
  EXPECT_EQ(g.names, before.names);
  EXPECT_FALSE(freeSlot(g, 0, shippedSettings(), 40, rng, 50));
  EXPECT_FALSE(freeSlot(g, 11, shippedSettings(), 40, rng, 50));
}

// The new base keeps the spacing from every standing base, lower and higher slots alike, and
// one tank and one base of the slot are on the map afterwards.
TEST(FreeSlot, TheNewBaseKeepsItsDistanceFromEveryStandingBase) {
  for (uint32_t seed : {1u, 2u, 3u, 77u}) {
    SCOPED_TRACE(seed);
    GameState g = threeCommanders();
    Random rng(seed);
    ASSERT_TRUE(freeSlot(g, 4, shippedSettings(), 40, rng, 20000));
    const PlayerRecord& p = g.players[4];
    for (int k = 1; k <= kPlayerSlots; ++k) {
      if (k == 4) continue;
      const int dx = int{p.baseX} - g.players[k].baseX, dy = int{p.baseY} - g.players[k].baseY;
      EXPECT_GE(dx * dx + dy * dy, 40 * 40 - 40) << k;  // rounded distance of at least 40
    }
    int tanks = 0, bases = 0;
    for (uint8_t c : g.map.cells) {
      tanks += c == 4;
      bases += c == 14;
    }
    EXPECT_EQ(tanks, 1);
    EXPECT_EQ(bases, 1);
    EXPECT_EQ(p.accountId, 0);
    EXPECT_EQ(p.score, 0);
  }
}

}  // namespace
}  // namespace krm::test
