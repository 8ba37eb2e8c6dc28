// The one parser of whole numbers, shared by the caller's number entry and the settings reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace krm {

// A whole number in the strict form of the door and of tankcfg.cfg: leading blanks, then an
// optional sign and decimal digits, or "$" and hexadecimal digits, and nothing after. Values beyond
// 32 bits saturate.
std::optional<long long> parseWholeNumber(std::string_view text);

// The outcome of reading a text as a whole number. When the text is not one, errorPosition is
// the 1-based position of the first character that spoils it (length + 1 when the text ends
// too early, as "", "-" or "$" do).
struct NumberScan {
  bool ok = false;
  long long value = 0;  // saturated to the signed 32-bit range
  size_t errorPosition = 0;
};
NumberScan scanWholeNumber(std::string_view text);

}  // namespace krm
