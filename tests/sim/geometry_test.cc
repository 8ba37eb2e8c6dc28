/*
 * Checks the arena's geometry: directions, distances, moves, wall limits, shell range and the
 * rounding and trigonometry beneath them. Angles are whole degrees with 0 to the east, growing
 * counterclockwise, while rows grow to the south, so going north lowers y. Most cases are tables
 * of inputs with worked results. Functions that need a tank's heading, position or turret
 * elevation read it from the world, so those tests seat a player and change the record or the
 * settings before each call.
 */
#include "sim/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/test_world.h"

namespace krm {
namespace {

using test::TestWorld;

struct CompassCase {
  int16_t angle;
  std::string text;
};

// The four main directions hold for one exact degree each and end in a space; the diagonals are
// exact too and have none. Anything outside 0 to 359 gives an empty text, and that includes 360.
TEST(CompassText, MainAndQuarterWords) {
  const std::vector<CompassCase> cases = {
      {0, "East "},
      {1, "East Northeast"},
      {30, "East Northeast"},
      {44, "East Northeast"},
      {45, "Northeast"},
      {46, "North Northeast"},
      {60, "North Northeast"},
      {89, "North Northeast"},
      {90, "North "},
      {91, "North Northwest"},
      {134, "North Northwest"},
      {135, "Northwest"},
      {136, "West Northwest"},
      {180, "West "},
      {200, "West Southwest"},
      {224, "West Southwest"},
      {225, "Southwest"},
      {226, "South Southwest"},
      {270, "South "},
      {271, "South Southeast"},
      {314, "South Southeast"},
      {315, "Southeast"},
      {316, "East Southeast"},
      {359, "East Southeast"},
      {360, ""},
      {-1, ""},
      {-90, ""},
      {32767, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compassText(c.angle), c.text) << "angle " << c.angle;
  }
}

TEST(Distance, IsEuclideanAndSymmetric) {
  EXPECT_DOUBLE_EQ(distance(1, 1, 4, 5), 5.0);
  EXPECT_DOUBLE_EQ(distance(4, 5, 1, 1), 5.0);
  EXPECT_DOUBLE_EQ(distance(7, 7, 7, 7), 0.0);
  // The difference itself, 4294967295, does not fit in 32 signed bits, so the subtraction has to
  // be done in a wider type as well.
  EXPECT_DOUBLE_EQ(distance(1, 1, 200, 200), std::sqrt(2.0 * 199 * 199));
  // Arguments from anywhere in 32 bits must not overflow the squares.
  EXPECT_DOUBLE_EQ(distance(INT32_MIN, 0, INT32_MAX, 0), 4294967295.0);
}

struct BearingCase {
  uint8_t fromX, fromY, toX, toY;
  int16_t expected;
};

// The acute angle is cut to whole degrees first and then placed in its quadrant. For 3 columns and
// 4 rows it is 53.13, cut to 53, which gives 53, 180 - 53 = 127, 180 + 53 = 233 and 360 - 53 =
// 307. Cutting the final angle instead would turn 126.87 into 126. A target in the same cell gives
// 0.
TEST(Bearing, FromTheCentreAndTheEdges) {
  const std::vector<BearingCase> cases = {
      {100, 100, 150, 100, 0},
      {100, 100, 100, 50, 90},
      {100, 100, 50, 100, 180},
      {100, 100, 100, 150, 270},
      {100, 100, 100, 100, 0},
      {100, 100, 103, 96, 53},
      {100, 100, 97, 96, 127},
      {100, 100, 97, 104, 233},
      {100, 100, 103, 104, 307},
      {100, 100, 104, 97, 36},
      {100, 100, 103, 97, 45},
      {100, 100, 97, 97, 135},
      {100, 100, 97, 103, 225},
      {100, 100, 103, 103, 315},
      // A south-east target whose angle truncates to 0 comes out as 360.
      {1, 100, 200, 101, 360},
      // Long exact diagonals too.
      {1, 200, 200, 1, 45},
      {200, 200, 1, 1, 135},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bearing(c.fromX, c.fromY, c.toX, c.toY), c.expected)
        << "(" << int(c.fromX) << "," << int(c.fromY) << ") to (" << int(c.toX) << "," << int(c.toY)
        << ")";
  }
}

struct RelativeCase {
  int16_t heading;
  uint8_t toX, toY;  // from (100, 100)
  int16_t expected;
};

TEST(RelativeBearing, AgainstTheCurrentHeading) {
  TestWorld w;
  w.seat(1, 1001, "ALICE", 100, 100);
  // Bearing 10 from (100, 100): 0.17 rise per column, for example (160, 89) -> atan(11/60).
  ASSERT_EQ(bearing(100, 100, 160, 89), 10);
  // The mirror image of the target above, one at 10 and one at 350 degrees; the table below rests
  // on both, so a wrong bearing stops the test here.
  ASSERT_EQ(bearing(100, 100, 160, 111), 350);
  // The result is bearing minus heading, brought back into 0 to 359: 10 - 350 = -340 becomes 20,
  // and 350 - 10 stays 340.
  const std::vector<RelativeCase> cases = {
      {90, 100, 50, 0},  {350, 160, 89, 20},  {10, 160, 111, 340},
      {0, 50, 100, 180}, {270, 100, 50, 180}, {0, 160, 111, 350},
  };
  for (const auto& c : cases) {
    w.state.players[1].heading = c.heading;
    EXPECT_EQ(relativeBearing(w.ctx, 100, 100, c.toX, c.toY), c.expected)
        << "heading " << c.heading;
  }
  // No direction exists to one's own cell, and -1 cannot be confused with a real result, whereas
  // bearing itself returns 0 there.
  EXPECT_EQ(relativeBearing(w.ctx, 100, 100, 100, 100), -1);
}

// The offsets are magnitudes; the angle decides their signs and whether each one applies.
struct TravelCase {
  int16_t dx, dy, angle;
  int16_t newX, newY;  // from a tank at (100, 100)
};

// Between the axes both offsets apply in full whatever the exact angle, so 1 and 89 degrees land
// on the same cell. On an axis only one applies. Angles outside 0 to 359 leave the position alone.
// The last row reaches column 250, as travel does not hold the tank inside the arena.
TEST(Travel, OffsetsBySector) {
  TestWorld w;
  w.seat(2, 1002, "BOB", 100, 100);
  const std::vector<TravelCase> cases = {
      {3, 5, 0, 103, 100},     {3, 5, 45, 103, 95},   {3, 5, 90, 100, 95},   {3, 5, 135, 97, 95},
      {3, 5, 180, 97, 100},    {3, 5, 200, 97, 105},  {3, 5, 270, 100, 105}, {3, 5, 300, 103, 105},
      {3, 5, 1, 103, 95},      {3, 5, 89, 103, 95},   {3, 5, 91, 97, 95},    {3, 5, 179, 97, 95},
      {3, 5, 181, 97, 105},    {3, 5, 269, 97, 105},  {3, 5, 271, 103, 105}, {3, 5, 359, 103, 105},
      {3, 5, 360, 100, 100},   {3, 5, 400, 100, 100}, {3, 5, -10, 100, 100}, {0, 0, 45, 100, 100},
      {150, 150, 0, 250, 100},
  };
  for (const auto& c : cases) {
    const Cell to = travel(w.ctx, 2, c.dx, c.dy, c.angle);
    EXPECT_EQ(to.x, c.newX) << "angle " << c.angle;
    EXPECT_EQ(to.y, c.newY) << "angle " << c.angle;
  }
}

TEST(Travel, HugeOffsetsStopAtTheEdgeOfTheWorkPosition) {
  TestWorld w;
  w.seat(1, 1001, "ALICE", 200, 1);
  // Column 200 + 32767 = 32967 is too large for int16_t and stops at 32767, while row 1 - 32767 =
  // -32766 still fits.
  const Cell to = travel(w.ctx, 1, 32767, 32767, 45);
  EXPECT_EQ(to.x, 32767);  // not wrapped round to a negative column
  EXPECT_EQ(to.y, 1 - 32767);
  // A wrapped, negative column would have been pulled to the west wall at 1 instead of the east
  // wall at 200.
  EXPECT_EQ(clampToArena(to), (Cell{200, 1}));
}

struct ClampCase {
  int16_t x, y;
  int16_t cx, cy;
  bool corrected;
};

// Both coordinates are limited to 1 to 200 independently. There is no separate flag for a wall
// hit: the caller compares the result with the cell it passed in.
TEST(ClampToArena, CorrectsAndReportsWallHits) {
  const std::vector<ClampCase> cases = {
      {0, 50, 1, 50, true},     {201, 201, 200, 200, true}, {200, 1, 200, 1, false},
      {1, 200, 1, 200, false},  {100, 0, 100, 1, true},     {100, 205, 100, 200, true},
      {-300, -300, 1, 1, true}, {205, 100, 200, 100, true}, {55, 66, 55, 66, false},
  };
  for (const auto& c : cases) {
    const Cell cell{c.x, c.y};
    const Cell inside = clampToArena(cell);
    EXPECT_EQ(inside != cell, c.corrected) << c.x << "," << c.y;
    EXPECT_EQ(inside.x, c.cx);
    EXPECT_EQ(inside.y, c.cy);
  }
}

struct RangeCase {
  int16_t muzzleSpeedFactor;  // the muzzle speed is 6.6666667 m/s for each
  int16_t elevation;
  double metres;
};

// The range is muzzle speed * cos(elevation) * flight time * 2. With factor 30 and elevation 0 the
// time is still 1.0 seconds, so a flat shot covers 200.000001 * 2 metres; factor 0 gives no range
// at all.
TEST(ShellRange, WorkedRanges) {
  TestWorld w;
  w.seat(1, 1001, "ALICE", 100, 100);
  const double s45 = std::sqrt(0.5);
  const std::vector<RangeCase> cases = {
      // Flight times 29.5, 4.0, 10.5 and 1.0 seconds.
      {60, 45, 400.000002 * s45 * 29.5 * 2},
      {60, 5, 400.000002 * std::cos(5 * std::numbers::pi / 180) * 4.0 * 2},
      {30, 30, 200.000001 * std::cos(std::numbers::pi / 6) * 10.5 * 2},
      {30, 0, 400.000002},
      {0, 45, 0},
  };
  for (const auto& c : cases) {
    w.settings[Setting::muzzleSpeedFactor] = c.muzzleSpeedFactor;
    w.state.players[1].turretElevation = c.elevation;
    EXPECT_NEAR(shellRange(w.ctx), c.metres, 1e-6)
        << "factor " << c.muzzleSpeedFactor << " elevation " << c.elevation;
  }
  w.settings[Setting::muzzleSpeedFactor] = 60;
  w.state.players[1].turretElevation = 45;
  // The same settings against plain numbers, which would expose an error shared by the formula in
  // the table: 282.8427 * 29.5 * 2 = 16687.7.
  EXPECT_NEAR(shellRange(w.ctx), 16687.7, 0.05);
  w.state.players[1].turretElevation = 5;
  EXPECT_NEAR(shellRange(w.ctx), 3187.8, 0.05);
  w.settings[Setting::muzzleSpeedFactor] = 30;
  w.state.players[1].turretElevation = 30;
  EXPECT_NEAR(shellRange(w.ctx), 3637.3, 0.05);
}

// Leaves the factor as the world set it up, so the conversion to muzzle speed and its use in
// shellRange are compared without assuming a particular setting.
TEST(ShellRange, ShippedMuzzleSpeedAtStartUp) {
  TestWorld w;
  w.seat(1, 1001, "ALICE", 100, 100);
  EXPECT_DOUBLE_EQ(muzzleSpeedFor(w.settings), w.settings[Setting::muzzleSpeedFactor] * 6.6666667);
  w.state.players[1].turretElevation = 0;
  EXPECT_DOUBLE_EQ(shellRange(w.ctx), 2 * muzzleSpeedFor(w.settings));
}

// Rounding halves to even would give 2 for 2.5, and adding 0.5 before a floor would give -2 for
// -2.5. NaN has no integer value, so 0 is fixed as its result.
TEST(RoundHalfAway, HalvesGoAwayFromZero) {
  const std::vector<std::pair<double, long long>> cases = {
      {0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-2.5, -3}, {0.49, 0}, {-0.49, 0}, {7.0, 7},
  };
  for (const auto& [v, r] : cases) EXPECT_EQ(roundHalfAway(v), r) << v;
  EXPECT_EQ(roundHalfAway(std::nan("")), 0);
}

// The course offsets must round the same in every quadrant: a course of 120 degrees has the
// same half-kilometre offset as one of 60 degrees.
TEST(DegreeTrig, ExactAtMultiplesOfThirtyAndSymmetric) {
  // Compared with EXPECT_EQ, without tolerance. The rows for -60 and 420 show that angles outside
  // one turn are accepted.
  const std::vector<std::pair<int, double>> cosines = {
      {0, 1},   {60, 0.5},  {90, 0},  {120, -0.5}, {180, -1},  {240, -0.5},
      {270, 0}, {300, 0.5}, {360, 1}, {-60, 0.5},  {420, 0.5},
  };
  for (const auto& [a, v] : cosines) EXPECT_EQ(cosDegrees(a), v) << a;
  const std::vector<std::pair<int, double>> sines = {
      {0, 0}, {30, 0.5}, {90, 1}, {150, 0.5}, {180, 0}, {210, -0.5}, {270, -1}, {330, -0.5},
  };
  for (const auto& [a, v] : sines) EXPECT_EQ(std::fabs(sinDegrees(a) - v), 0.0) << a;
  for (int a = 0; a < 360; ++a) {
    EXPECT_NEAR(cosDegrees(a), std::cos(a * std::numbers::pi / 180), 1e-12) << a;
    EXPECT_NEAR(sinDegrees(a), std::sin(a * std::numbers::pi / 180), 1e-12) << a;
    // Here the mirrored angles must agree to the last bit, unlike the 1e-12 allowed against
    // std::cos. For a above 180 the argument 180 - a is negative, down to -179.
    EXPECT_EQ(std::fabs(cosDegrees(a)), std::fabs(cosDegrees(180 - a))) << a;
  }
  // Plain std::cos for 120 degrees comes out slightly nearer to zero than -0.5, which would round
  // to 0 instead of 1.
  EXPECT_EQ(roundHalfAway(std::fabs(cosDegrees(120) * 1.0)), 1);
}

}  // namespace
}  // namespace krm
