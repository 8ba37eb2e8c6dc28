/*
 * Pins down how booked strikes turn into tank damage, destroyed bases, score and log text. The
 * table tests pass distances straight to bandDamage and blastDamage; the fixture tests seat
 * players, book strikes by slot, run a resolver on the shared TestWorld and read levels, scores,
 * map and log back. resolveBaseMissiles leaves the strike table empty, so a turn that needs both
 * resolvers has to run resolveStrikes first. One map cell counts as one kilometre.
 */
#include "sim/strikes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/turn_screen.h"
#include "sim/systems.h"
#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm {
namespace {

using test::setAllLevels;
using test::TestWorld;

// Every band gets its own recognisable damage kind: 101..110 for shells, 121..130 for missiles.
void markBands(Settings& s) {
  // The ten shell bands sit at settings 18 to 27 and the ten missile bands at 28 to 37, so a kind
  // read from the wrong table or the wrong band gives a different number. Missile kinds are the
  // shell kinds plus 20.
  for (int j = 0; j < 10; ++j) {
    s[18 + j] = static_cast<int16_t>(101 + j);
    s[28 + j] = static_cast<int16_t>(121 + j);
  }
}

struct BandCase {
  int radius;
  int m;          // whole kilometres from the strike point
  int shellKind;  // expected damage kind, 0 for none
};

// The band is 100 * m / radius, rounded, and its tens digit picks the setting: 2 km of radius 3 is
// 66.7, rounds to 67 and takes entry 6, kind 107. Band 100 shares the last entry with band 90,
// hence 110 for both 9 and 10 km at radius 10. Above 100 there is no damage.
TEST(BandDamage, ShellBandsForRadiusTwoAndThree) {
  Settings s;
  markBands(s);
  const std::vector<BandCase> cases = {
      {2, 0, 101},                 // band 0
      {2, 1, 106},                 // band 50
      {2, 2, 110},                 // band 100
      {2, 3, 0},                   // band 150
      {3, 0, 101},   {3, 1, 104},  // band 33
      {3, 2, 107},                 // band 67
      {3, 3, 110},                 // band 100
      {3, 4, 0},                   // band 133
      {8, 1, 102},                 // band 12.5 rounds to 13
      {200, 1, 101},               // band 0.5 rounds to 1
      {10, 10, 110}, {10, 11, 0}, {10, 9, 110}, {10, 8, 109},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bandDamage(s, c.m, c.radius, Setting::shellDamage00), c.shellKind)
        << "radius " << c.radius << " m " << c.m;
    // A miss must stay 0 in both tables, so the offset of 20 is added to real kinds alone.
    const int missileKind = c.shellKind == 0 ? 0 : c.shellKind + 20;
    EXPECT_EQ(bandDamage(s, c.m, c.radius, Setting::missileDamage00), missileKind)
        << "radius " << c.radius << " m " << c.m;
  }
}

// With a radius of zero or less the percentage cannot be formed by division. Distance 0 still
// takes the first band, and any other distance tried here misses.
TEST(BandDamage, RadiusBelowOneReachesOnlyItsOwnCell) {
  Settings s;
  markBands(s);
  for (int radius : {0, -1, -32768}) {
    EXPECT_EQ(bandDamage(s, 0, radius, Setting::shellDamage00), 101) << radius;
    EXPECT_EQ(bandDamage(s, 1, radius, Setting::shellDamage00), 0) << radius;
    EXPECT_EQ(bandDamage(s, 283, radius, Setting::missileDamage00), 0) << radius;
  }
}

TEST(BandDamage, OnlyTheLowByteOfASettingCounts) {
  Settings s;
  // 0x0107 must count as 7 and 0x0100 as 0, although the whole setting is not zero. At radius 10,
  // 1 km is band 10 and so reads the second entry, s[19].
  s[18] = 0x0107;
  s[19] = 0x0100;
  EXPECT_EQ(bandDamage(s, 0, 10, Setting::shellDamage00), 7);
  EXPECT_EQ(bandDamage(s, 1, 10, Setting::shellDamage00), 0);
}

struct BlastCase {
  // Exact distance, not whole kilometres, because the rings have edges between cells.
  double d;
  int hits;
};

// The numbers beside the roots are the distance in hundredths after rounding: the root of 5 is
// 2.236, so 224, which is already past the 2 km ring and drops from 147 to 96. Likewise 20 km
// still costs 8 hits, while 20.02 km costs none.
TEST(BlastDamage, RingsOfTheDestructCharge) {
  const std::vector<BlastCase> cases = {
      {0, 147},
      {1, 147},
      {2, 147},
      {std::sqrt(5.0), 96},  // 224
      {4, 96},
      {6, 64},
      {std::sqrt(43.0), 43},  // 656
      {8, 43},
      {10, 28},
      {12, 14},
      {14, 11},
      {std::sqrt(211.0), 8},  // 1453
      {20, 8},
      {std::sqrt(401.0), 0},  // 2002
      {283, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(blastDamage(c.d), c.hits) << c.d;
}

class StrikeTest : public ::testing::Test {
 protected:
  // The account id is never zero, which makes the slot count as held. Nine systems at 100 each
  // give the level sum of 900 that the damage checks subtract from.
  PlayerRecord& seat(int slot, int x, int y) {
    PlayerRecord& p = w.seat(slot, 1000 + slot, "P" + std::to_string(slot), x, y);
    setAllLevels(p, 100);
    return p;
  }
  // Takes strike slots 1 to 40. The owner is stored as a byte without a check, which lets a test
  // book a player number that does not exist.
  void book(int k, int owner, int x, int y, uint8_t kind) {
    w.state.strikes[k].owner = static_cast<uint8_t>(owner);
    w.state.strikes[k].x = static_cast<uint8_t>(x);
    w.state.strikes[k].y = static_cast<uint8_t>(y);
    w.state.strikes[k].kind = kind;
  }
  TestWorld w;
};

// The owner is hit by its own shell and is also paid for itself: at distance 0 the pay is 10 *
// 1000 = 10000.
TEST_F(StrikeTest, ShellOnTheTanksOwnCellUsesTheFirstBand) {
  PlayerRecord& a = seat(1, 50, 50);
  w.settings[Setting::shellDamage00] = 3;
  book(7, 1, 50, 50, kStrikeShell);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(levelSum(a), 900 - 3);
  EXPECT_EQ(w.state.turn.resultLog, "P1's tank suffered light shock damage!\r\n");
  EXPECT_EQ(a.score, 10000);
}

TEST_F(StrikeTest, ZeroDamageSettingWritesNothingButPays) {
  PlayerRecord& a = seat(1, 50, 50);
  PlayerRecord& b = seat(2, 52, 50);
  w.settings[Setting::blastRadiusShell] = 3;
  // b is 2 km away at radius 3, which is band 67 and so reads this entry. Zero damage must leave
  // the log empty, yet b still earns the owner 9980.
  w.settings[Setting::shellDamage60] = 0;  // band 67
  book(1, 1, 50, 50, kStrikeShell);
  a.tankX = 150;  // far off: only b is near
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(levelSum(b), 900);
  EXPECT_EQ(w.state.turn.resultLog, "");
  // b at 2 km, a at 100 km.
  EXPECT_EQ(a.score, 10 * (1000 - 2) + 10 * (1000 - 100));
}

// Pay depends on distance and not on damage, so tanks far outside the blast count, the owner's own
// among them: 9000 + 9900 + 9500 = 28400, added to the score already held.
TEST_F(StrikeTest, ShellPaysItsOwnerForEveryTankOnTheArena) {
  PlayerRecord& owner = seat(3, 100, 200);  // 100 km from the strike point
  seat(1, 110, 100);                        // 10 km
  seat(2, 150, 100);                        // 50 km
  owner.score = 5;
  book(1, 3, 100, 100, kStrikeShell);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(owner.score, 5 + 28400);
  EXPECT_EQ(w.state.players[1].score, 0);
}

TEST_F(StrikeTest, MissileUsesItsOwnRadiusAndBands) {
  markBands(w.settings);
  // At radius 10, 5 km is band 50 and takes missile entry 5, kind 126. The owner at 11 km is past
  // the radius and unharmed, but still adds 9890 to its own score.
  w.settings[Setting::blastRadiusMissile] = 10;
  PlayerRecord& a = seat(1, 100, 105);  // 5 km: band 50
  PlayerRecord& b = seat(2, 100, 111);  // 11 km: beyond
  book(1, 2, 100, 100, kStrikeMissile);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(levelSum(a), 900 - 126);
  EXPECT_EQ(levelSum(b), 900);
  EXPECT_EQ(b.score, 10 * (1000 - 5) + 10 * (1000 - 11));
}

TEST_F(StrikeTest, ZeroRadiusHitsOnlyTheStrikeCell) {
  markBands(w.settings);
  w.settings[Setting::blastRadiusShell] = 0;
  w.settings[Setting::blastRadiusMissile] = 0;
  PlayerRecord& a = seat(1, 100, 100);
  PlayerRecord& b = seat(2, 101, 100);
  book(1, 1, 100, 100, kStrikeShell);
  book(2, 1, 100, 100, kStrikeMissile);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  // Both strikes land on a's cell, so their first bands add up: 101 for the shell and 121 for the
  // missile. The tank 1 km off loses nothing.
  EXPECT_EQ(levelSum(a), 900 - 101 - 121);
  EXPECT_EQ(levelSum(b), 900);
  EXPECT_EQ(a.score, 2 * 10000 + 2 * 9990);
}

// A destruct charge costs its owner a flat 54 wherever its tank stands, here about 99 km from the
// charge, while the others lose hits by ring. It pays no score to anyone.
TEST_F(StrikeTest, DestructBlastHitsItsOwnerAndTheTanksAround) {
  struct Ring {
    int slot, x, y, hits;
  };
  const std::vector<Ring> rings = {
      {2, 101, 100, 147},  // 1 km
      {3, 102, 101, 96},   // 2.24 km
      {4, 108, 100, 43},   // 8 km
      {5, 90, 100, 28},    // 10 km
      {6, 100, 88, 14},    // 12 km
      {7, 120, 101, 0},    // 20.02 km
  };
  PlayerRecord& owner = seat(1, 30, 30);  // far from where the charge went off
  for (const auto& r : rings) seat(r.slot, r.x, r.y);
  book(40, 1, 100, 100, kStrikeDestruct);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(levelSum(owner), 900 - 54);
  for (const auto& r : rings) {
    EXPECT_EQ(levelSum(w.state.players[r.slot]), 900 - r.hits) << "slot " << r.slot;
    EXPECT_EQ(w.state.players[r.slot].score, 0);
  }
  EXPECT_EQ(owner.score, 0);
}

TEST_F(StrikeTest, TankDestroyedByAnEarlierPairIsNoLongerATarget) {
  PlayerRecord& a = seat(1, 60, 60);
  PlayerRecord& owner = seat(2, 160, 60);  // 100 km away
  // Nine levels of 1 cannot survive 200 damage, so the first strike destroys the tank. That sets
  // tankX to 0, puts the stored ground back on the map and takes the tank out of the second
  // strike.
  setAllLevels(a, 1);
  w.settings[Setting::shellDamage00] = 200;
  book(1, 2, 60, 60, kStrikeShell);
  book(2, 2, 60, 60, kStrikeShell);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(a.tankX, 0);
  EXPECT_EQ(w.state.map.at(60, 60), a.groundUnderTank);
  // Slot 1 pays for a (its damage destroyed it) and the owner; slot 2 only for the owner.
  EXPECT_EQ(owner.score, 10000 + 9000 + 9000);
  EXPECT_EQ(w.state.turn.resultLog,
            "P1's tank suffered MASSIVE DAMAGE!\r\nP1's tank is destroyed!\r\n");
}

// Owner 0 marks a strike slot as free and account id 0 marks a player slot as unheld. The score of
// 10000 proves both: the free strike pays nothing and the ghost 1 km away adds nothing.
TEST_F(StrikeTest, FreeSlotsAndFreePlayerSlotsTakeNoPart) {
  PlayerRecord& a = seat(1, 60, 60);
  PlayerRecord& ghost = seat(2, 61, 60);
  ghost.accountId = 0;               // an unheld slot's tank is no target
  book(1, 0, 60, 60, kStrikeShell);  // free strike slot
  book(2, 1, 60, 60, kStrikeShell);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(levelSum(ghost), 900);
  EXPECT_LT(levelSum(a), 900);
  EXPECT_EQ(a.score, 10000);
}

TEST_F(StrikeTest, StrayOwnerNumberDamagesButPaysNoOne) {
  PlayerRecord& a = seat(1, 60, 60);
  book(1, 37, 60, 60, kStrikeShell);
  // An owner that matches no player leaves nobody to take the flat owner damage, so a loses the
  // 147 of the innermost ring.
  book(2, 200, 60, 60, kStrikeDestruct);
  book(3, 1, 60, 60, 9);  // an unknown kind lands nowhere
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(levelSum(a), 900 - w.settings[Setting::shellDamage00] - 147);
  EXPECT_EQ(a.score, 0);
}

TEST_F(StrikeTest, ScoreStaysAtTheTopOfItsRange) {
  PlayerRecord& a = seat(1, 60, 60);
  // One strike at distance 0 adds 10000, far more than the 100 left, so the sum has to stop at the
  // limit instead of overflowing. Later losses count down from that limit.
  a.score = std::numeric_limits<int32_t>::max() - 100;
  book(1, 1, 60, 60, kStrikeShell);
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(a.score, std::numeric_limits<int32_t>::max());
  addScore(a, -5);
  EXPECT_EQ(a.score, std::numeric_limits<int32_t>::max() - 5);
  a.score = std::numeric_limits<int32_t>::min() + 1;
  addScore(a, -10);
  EXPECT_EQ(a.score, std::numeric_limits<int32_t>::min());
}

// The marks follow the 40 strike slots, not the strikes booked: an empty table still prints 40 / 4
// = 10 of them.
TEST_F(StrikeTest, TenProgressMarksOneEveryFourthSlot) {
  resolveStrikes(w.ctx, spotsAtTanks(w.state), turnProgressOnScreen(w.door));
  EXPECT_EQ(w.term.takeOutput(), " . . . . . . . . . .");
}

class BaseMissileTest : public StrikeTest {};

// seat puts a base one cell above its tank, at y - 1. The distance must be less than the radius,
// so bases at 5 km fall and the one at exactly 10 km stands. Each destroyed base pays a flat
// 10000, whatever its distance.
TEST_F(BaseMissileTest, DestroysEveryBaseStrictlyWithinReach) {
  w.settings[Setting::blastRadiusMissile] = 10;
  PlayerRecord& owner = seat(1, 20, 20);
  PlayerRecord& b = seat(2, 103, 105);  // base (103, 104): 5 km
  PlayerRecord& c = seat(3, 96, 98);    // base (96, 97): 5 km
  PlayerRecord& d = seat(4, 110, 101);  // base (110, 100): exactly 10 km
  // The cell of a destroyed base takes the ground value kept in its player's record, so a known
  // value here shows up on the map afterwards.
  b.groundUnderTank = kGroundDark;
  book(5, 1, 100, 100, kStrikeMissile);
  resolveBaseMissiles(w.ctx);
  EXPECT_EQ(b.baseX, 0);
  EXPECT_EQ(c.baseX, 0);
  EXPECT_EQ(d.baseX, 110);
  EXPECT_EQ(w.state.map.at(103, 104), kGroundDark);
  EXPECT_EQ(w.state.map.at(110, 100), 14);
  EXPECT_EQ(owner.score, 20000);
  EXPECT_EQ(w.state.turn.resultLog, "P2's base was DESTROYED!\r\nP3's base was DESTROYED!\r\n");
}

TEST_F(BaseMissileTest, OwnBaseIsNoExceptionButGoneAndUnheldBasesAre) {
  w.settings[Setting::blastRadiusMissile] = 10;
  PlayerRecord& owner = seat(1, 100, 101);  // base (100, 100)
  PlayerRecord& gone = seat(2, 102, 101);
  // baseX 0 means the base is already gone; it must not be paid for or logged again.
  gone.baseX = 0;
  PlayerRecord& unheld = seat(3, 98, 101);
  unheld.accountId = 0;
  book(1, 1, 100, 100, kStrikeMissile);
  book(2, 1, 100, 100, kStrikeShell);  // shells never touch bases
  resolveBaseMissiles(w.ctx);
  EXPECT_EQ(owner.baseX, 0);
  EXPECT_EQ(unheld.baseX, 98);
  EXPECT_EQ(owner.score, 10000);
  EXPECT_EQ(w.state.turn.resultLog, "P1's base was DESTROYED!\r\n");
}

// The strict comparison makes 0 < 0 false, so even a direct hit spares the base. Tanks differ: at
// radius 0 a strike still hits its own cell.
TEST_F(BaseMissileTest, ZeroReachDestroysNoBase) {
  w.settings[Setting::blastRadiusMissile] = 0;
  PlayerRecord& a = seat(1, 100, 101);
  book(1, 1, a.baseX, a.baseY, kStrikeMissile);
  resolveBaseMissiles(w.ctx);
  EXPECT_EQ(a.baseX, 100);
  EXPECT_EQ(a.score, 0);
}

TEST_F(BaseMissileTest, StrikeListHoldsEverySlotAndTheTableIsCleared) {
  book(1, 2, 10, 20, kStrikeShell);
  book(2, 3, 30, 40, kStrikeMissile);
  book(40, 1, 199, 200, kStrikeDestruct);
  // A range other than the default shows that clearing resets the whole record, not just the
  // owner.
  w.state.strikes[1].range = Real48::fromDouble(3187.8);
  // Old bytes in the list show that free slots are written as zeros and not skipped.
  w.state.turn.strikeList.fill(0xEE);
  resolveBaseMissiles(w.ctx);
  // Slot k fills bytes 2 * (k - 1) and the one after it with x and y, so slot 40 ends at byte 79.
  // The kind of strike makes no difference to the list.
  std::array<uint8_t, 80> expected{};
  expected[0] = 10;
  expected[1] = 20;
  expected[2] = 30;
  expected[3] = 40;
  expected[78] = 199;
  expected[79] = 200;
  EXPECT_EQ(w.state.turn.strikeList, expected);
  for (int k = 1; k <= kStrikeSlots; ++k) EXPECT_EQ(w.state.strikes[k], ShellRecord{}) << k;
}

}  // namespace
}  // namespace krm
