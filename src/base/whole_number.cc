/*
 * Reads a whole number in one pass over the text: blanks, a sign, then decimal or hexadecimal
 * digits. The digit count and the position where reading stopped decide whether it succeeded, and
 * the optional form merely drops the error position.
 */
#include "base/whole_number.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace krm {

namespace {

constexpr long long kMax32 = std::numeric_limits<int32_t>::max();
constexpr long long kMin32 = std::numeric_limits<int32_t>::min();

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

NumberScan scanWholeNumber(std::string_view text) {
  NumberScan scan;
  size_t i = 0;
  auto fail = [&](size_t at) {
    scan.ok = false;
    scan.value = 0;
    scan.errorPosition = at + 1;
    return scan;
  };
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The magnitude stops growing just past the 32-bit range, so long texts of digits cannot
  // overflow; the sign and the saturation are applied at the end.
  constexpr long long kCap = kMax32 + 2;
  long long magnitude = 0;
  size_t digits = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    while (i < text.size() && hexValue(text[i]) >= 0) {
      // The cap is tiny beside a long long, so one more multiplication by 16 cannot overflow.
      magnitude = std::min(kCap, magnitude * 16 + hexValue(text[i]));
      ++i;
      ++digits;
    }
  } else {
    while (i < text.size() && isDigit(text[i])) {
      magnitude = std::min(kCap, magnitude * 10 + (text[i] - '0'));
      ++i;
      ++digits;
    }
  }
  // Here i is the first character not consumed: "12x" stops at 2 and reports position 3, while "-"
  // has no digits and reports 2.
  if (digits == 0 || i < text.size()) return fail(i);
  long long v = negative ? -magnitude : magnitude;
  scan.ok = true;
  // The cap, 2147483649, lies beyond both limits, so "-2147483648" stays exact and "$FFFFFFFF"
  // becomes 2147483647 instead of wrapping to -1.
  scan.value = std::clamp(v, kMin32, kMax32);
  scan.errorPosition = 0;
  return scan;
}

std::optional<long long> parseWholeNumber(std::string_view text) {
  NumberScan scan = scanWholeNumber(text);
  if (!scan.ok) return std::nullopt;
  return scan.value;
}

}  // namespace krm
