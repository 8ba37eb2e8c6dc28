// Number and text formatting shared by every screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/whole_number.h"

namespace krm {

std::string formatNumber(double value);
std::string formatReal(double value, int decimals);
std::string intText(long long n);
std::string durationText(double seconds);
std::string upperCase(std::string_view text);
std::string padLeft(std::string_view text, int width);
std::string padRight(std::string_view text, int width);

// The same, kept in 16 bits as the door's number fields are (low 16 bits, two's complement).
std::optional<int16_t> parseInt16(std::string_view text);

// A real number: leading blanks, an optional sign, digits with an optional decimal point and
// an optional exponent, and nothing after. Values too large for a double are no number.
std::optional<double> parseReal(std::string_view text);

// The number at the start of the text; 0 when there is none.
int16_t textToInt(std::string_view text);

}  // namespace krm
