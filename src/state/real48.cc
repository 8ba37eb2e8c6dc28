#include "state/real48.h"

#include <cmath>

namespace krm {

namespace {

constexpr int kBias = 129;
constexpr uint64_t kFractionBits = 39;
constexpr uint64_t kHidden = uint64_t{1} << kFractionBits;  // the leading 1 of the mantissa
constexpr uint64_t kFractionMask = kHidden - 1;
constexpr uint64_t kSignBit = uint64_t{1} << 39;

Real48 pack(int exponent, uint64_t fraction, bool negative) {
  Real48 r;
  uint64_t field = (fraction & kFractionMask) | (negative ? kSignBit : 0);
  r.bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) r.bytes[1 + i] = static_cast<uint8_t>(field >> (8 * i));
  return r;
}

}  // namespace

Real48 Real48::fromDouble(double value) {
  if (std::isnan(value) || value == 0) return Real48{};
  const bool negative = std::signbit(value);
  if (std::isinf(value)) return pack(255, kFractionMask, negative);

  int binaryExponent = 0;
  const double fraction = std::frexp(std::fabs(value), &binaryExponent);  // [0.5, 1)
  // |value| = (2 * fraction) * 2^(binaryExponent - 1), and 2 * fraction lies in [1, 2).
  int exponent = binaryExponent - 1 + kBias;
  // The 40-bit mantissa with its hidden bit; the scaling is exact, so only the rounding of the
  // lowest 13 bits of a double's mantissa happens here (to nearest, ties to even).
  uint64_t mantissa = static_cast<uint64_t>(std::nearbyint(std::ldexp(fraction, 40)));
  if (mantissa == (kHidden << 1)) {  // rounded up into the next power of two
    mantissa = kHidden;
    ++exponent;
  }
  if (exponent > 255) return pack(255, kFractionMask, negative);
  if (exponent < 1) {
    // Below the smallest non-zero magnitude 2^-128: the nearer of 0 and 2^-128.
    return std::fabs(value) >= std::ldexp(1.0, -kBias) ? pack(1, 0, negative) : Real48{};
  }
  return pack(exponent, mantissa - kHidden, negative);
}

double Real48::toDouble() const {
  if (bytes[0] == 0) return 0;
  uint64_t field = 0;
  for (int i = 0; i < 5; ++i) field |= uint64_t{bytes[1 + i]} << (8 * i);
  const double magnitude =
      std::ldexp(static_cast<double>(kHidden | (field & kFractionMask)), bytes[0] - kBias - 39);
  return (field & kSignBit) ? -magnitude : magnitude;
}

}  // namespace krm
