// The six-byte real of the strike file.
//
// Byte 0 is the exponent e with bias 129 (e = 0 means 0); bytes 1..5 are a 40-bit little-endian
// field whose bits 0..38 are the fraction f and bit 39 the sign. Value = (-1)^s * 2^(e-129) *
// (1 + f / 2^39). The raw bytes are kept so that a load and a save give them back unchanged.
#pragma once

#include <array>
#include <cstdint>

namespace krm {

struct Real48 {
  std::array<uint8_t, 6> bytes{};

  static Real48 fromDouble(double value);
  double toDouble() const;
  bool operator==(const Real48&) const = default;
};

}  // namespace krm
