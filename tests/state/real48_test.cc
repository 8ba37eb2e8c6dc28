#include "state/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace krm {
namespace {

using Bytes = std::array<uint8_t, 6>;

// The first byte is the power of two plus 129, the last holds the sign in its top bit and the
// highest fraction bits below it. 10.0 is 1.25 * 2^3: 3 + 129 = 132 = 0x84, and 0.25 * 128 = 32 =
// 0x20.
struct Example {
  double value;
  Bytes bytes;
};

// The worked examples of the strike file's number format.
const std::vector<Example> kExamples = {
    {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},    {10.0, {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},
    {1000.0, {0x8A, 0x00, 0x00, 0x00, 0x00, 0x7A}}, {-9.8, {0x84, 0xCD, 0xCC, 0xCC, 0xCC, 0x9C}},
    {0.5, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},    {-2.0, {0x82, 0x00, 0x00, 0x00, 0x00, 0x80}},
};

TEST(Real48Test, EncodesTheWorkedExamples) {
  for (const Example& e : kExamples) {
    EXPECT_EQ(Real48::fromDouble(e.value).bytes, e.bytes) << e.value;
  }
}

TEST(Real48Test, DecodesTheWorkedExamples) {
  for (const Example& e : kExamples) {
    Real48 r;
    r.bytes = e.bytes;
    // -9.8 is not exact in 40 bits; the rest are.
    EXPECT_NEAR(r.toDouble(), e.value, std::fabs(e.value) * std::ldexp(1.0, -39)) << e.value;
  }
}

// Zero has a single form, so the sign of -0.0 is lost, and a value that is not a number cannot be
// told from zero afterwards.
TEST(Real48Test, ZeroAndNotANumberAreSixZeroBytes) {
  const Bytes zeros{};
  EXPECT_EQ(Real48::fromDouble(0.0).bytes, zeros);
  EXPECT_EQ(Real48::fromDouble(-0.0).bytes, zeros);
  EXPECT_EQ(Real48::fromDouble(std::numeric_limits<double>::quiet_NaN()).bytes, zeros);
  EXPECT_EQ(Real48{}.toDouble(), 0.0);
}

// Even the sign bit in the last byte is ignored once the exponent byte is 0.
TEST(Real48Test, ExponentZeroIsZeroWhateverTheOtherBytes) {
  Real48 r;
  r.bytes = {0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  EXPECT_EQ(r.toDouble(), 0.0);
}

// The leading 1 is implied and 39 fraction bits are stored, so 1 + 2^-39 still fits. The powers
// 126 and -128 use the exponent bytes 255 and 1, the two ends of the range.
TEST(Real48Test, ValuesWithFortyBitMantissasRoundTripExactly) {
  const std::vector<double> values = {
      1.0,
      -1.0,
      3.0,
      1234.5,
      -0.125,
      65535.0,
      1e6,
      8137.0625,
      std::ldexp(1.0, 126),
      std::ldexp(1.0, -128),
      std::ldexp(1.0 + std::ldexp(1.0, -39), 3),
      -std::ldexp(2.0 - std::ldexp(1.0, -39), 126),
  };
  for (double v : values) {
    EXPECT_EQ(Real48::fromDouble(v).toDouble(), v) << v;
  }
}

TEST(Real48Test, OtherValuesRoundToTheNearestFortyBitMantissa) {
  for (double v : {0.1, -9.8, 3.14159265358979, 299792.458, 1.0 / 3.0, -7e-20, 6.02e23}) {
    const double back = Real48::fromDouble(v).toDouble();
    // Nearest rounding is off by at most half a unit in the 40th bit.
    EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -40)) << v;
    // Rounding works on the magnitude, so the sign must come through unchanged.
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
  }
}

TEST(Real48Test, RoundsHalfwayMantissasToEven) {
  // 1 + 2^-40 lies halfway between 1 and the next value 1 + 2^-39.
  EXPECT_EQ(Real48::fromDouble(1.0 + std::ldexp(1.0, -40)).toDouble(), 1.0);
  // 1 + 3 * 2^-40 lies halfway between 1 + 2^-39 (odd) and 1 + 2^-38 (even).
  EXPECT_EQ(Real48::fromDouble(1.0 + 3 * std::ldexp(1.0, -40)).toDouble(),
            1.0 + std::ldexp(1.0, -38));
  // Just above the halfway point rounds up.
  EXPECT_EQ(Real48::fromDouble(1.0 + std::ldexp(1.0, -40) + std::ldexp(1.0, -52)).toDouble(),
            1.0 + std::ldexp(1.0, -39));
}

// Between 1 and 2 the stored values are 2^-39 apart, so 2 - 2^-45 rounds up to 2. The carry
// empties the fraction and lifts the exponent byte from 0x81 to 0x82.
TEST(Real48Test, RoundingUpIntoTheNextPowerOfTwoRaisesTheExponent) {
  const Real48 r = Real48::fromDouble(2.0 - std::ldexp(1.0, -45));
  EXPECT_EQ(r.bytes, (Bytes{0x82, 0, 0, 0, 0, 0}));
}

// 2^127 would need the exponent byte 127 + 129 = 256, so it is the first power of two that no
// longer fits. The largest value is (2 - 2^-39) * 2^126, just under it.
TEST(Real48Test, MagnitudesBeyondTheRangeSaturate) {
  const Bytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes negativeLargest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Real48::fromDouble(1e39).bytes, largest);
  EXPECT_EQ(Real48::fromDouble(std::ldexp(1.0, 127)).bytes, largest);
  EXPECT_EQ(Real48::fromDouble(std::numeric_limits<double>::infinity()).bytes, largest);
  EXPECT_EQ(Real48::fromDouble(-1e300).bytes, negativeLargest);
  EXPECT_EQ(Real48::fromDouble(-std::numeric_limits<double>::infinity()).bytes, negativeLargest);
  EXPECT_LT(Real48{largest}.toDouble(), std::ldexp(1.0, 127));
  EXPECT_GT(Real48{largest}.toDouble(), 1.7e38);
}

// The smallest magnitude is 2^-128. 1.5 * 2^-129 is three quarters of it and goes up; 2^-131 is an
// eighth of it and goes to zero.
TEST(Real48Test, MagnitudesBelowTheSmallestGoToTheNearerOfZeroAndTheSmallest) {
  const Bytes smallest{0x01, 0, 0, 0, 0, 0};
  EXPECT_EQ(Real48::fromDouble(std::ldexp(1.0, -128)).bytes, smallest);
  EXPECT_EQ(Real48::fromDouble(std::ldexp(1.5, -129)).bytes, smallest);
  EXPECT_EQ(Real48::fromDouble(std::ldexp(1.0, -131)).bytes, Bytes{});
  EXPECT_EQ(Real48::fromDouble(1e-300).bytes, Bytes{});
  EXPECT_EQ(Real48::fromDouble(std::numeric_limits<double>::denorm_min()).bytes, Bytes{});
}

}  // namespace
}  // namespace krm
