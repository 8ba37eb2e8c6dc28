/*
 * Checks the number generator by its exact seeds and results, by the range and spread of its
 * draws, and by how a clock reading becomes a seed. Two generators with equal seeds serve as each
 * other's reference, since a draw depends on nothing but the seed and the bound.
 */
#include "state/random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/fake_clock.h"

namespace krm {
namespace {

// b skips the two refused calls, so the equal draws at the end show that those calls used up no
// step of the sequence.
TEST(RandomTest, NonPositiveBoundGivesZeroAndLeavesTheSequence) {
  Random a(12345);
  Random b(12345);
  EXPECT_EQ(a.random(0), 0);
  EXPECT_EQ(a.random(-7), 0);
  EXPECT_EQ(a.seed(), 12345u);
  EXPECT_EQ(a.random(1000), b.random(1000));
}

TEST(RandomTest, FollowsTheLinearCongruentialSequence) {
  // From seed 0: the seeds are 1, 134775814, 134775814 * 134775813 + 1 mod 2^32 = 3698175007;
  // random(n) is the seed times n, shifted right by 32.
  Random r(0);
  EXPECT_EQ(r.random(100), 0);  // 1 * 100 >> 32
  EXPECT_EQ(r.seed(), 1u);
  EXPECT_EQ(r.random(100), 3);  // 13477581400 >> 32
  EXPECT_EQ(r.seed(), 134775814u);
  EXPECT_EQ(r.random(100), 86);  // 369817500700 >> 32
  EXPECT_EQ(r.seed(), 3698175007u);
}

TEST(RandomTest, LargeBoundsStayInRange) {
  Random r(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    const int v = r.random(2147483647);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 2147483647);
  }
}

TEST(RandomTest, SpreadsEvenlyOverItsRange) {
  Random r(Random::kDoorSeed);
  std::array<int, 10> counts{};
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) {
    const int v = r.random(10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    ++counts[v];
  }
  // Each digit is expected 100000 / 10 = 10000 times; the limits are ten percent either way, 9000
  // and 11000, both excluded.
  for (int c : counts) {
    EXPECT_GT(c, draws / 10 * 9 / 10);
    EXPECT_LT(c, draws / 10 * 11 / 10);
  }
}

// Each part of the time takes one byte, the hour highest: 12, 34, 56 and 78 are 0x0C, 0x22, 0x38
// and 0x4E, giving 0x0C22384E.
TEST(RandomTest, ReseedPacksTheTimeOfDay) {
  struct Case {
    int hour, minute, second, hundredths;
    uint32_t seed;
  };
  const std::vector<Case> cases = {
      {12, 34, 56, 78, 0x0C22384Eu},
      {0, 0, 0, 0, 0u},
      {23, 59, 59, 99, 0x173B3B63u},
  };
  for (const Case& c : cases) {
    test::FakeClock clock;
    clock.setTime(c.hour, c.minute, c.second, c.hundredths);
    Random r(999);
    reseedFromClock(r, clock);
    EXPECT_EQ(r.seed(), c.seed);
  }
}

TEST(RandomTest, ReseedsWithinOneHundredthGiveTheSameSequence) {
  test::FakeClock clock;
  clock.setTime(9, 15, 30, 42);
  Random a(1), b(2);
  reseedFromClock(a, clock);
  reseedFromClock(b, clock);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.random(200), b.random(200));
  // One hundredth of a second moves the lowest byte from 42 to 43, which is enough for another
  // seed.
  clock.advance(0.01);
  reseedFromClock(b, clock);
  EXPECT_NE(a.seed(), b.seed());
}

}  // namespace
}  // namespace krm
