// Number and text formatting shared by every screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krm {

std::string formatNumber(double value);
std::string formatReal(double value, int decimals);
std::string intText(long long n);
std::string durationText(double seconds);
std::string upperCase(std::string_view text);
std::string padLeft(std::string_view text, int width);
std::string padRight(std::string_view text, int width);

// Which whole numbers a text may hold: the number entries and the settings also take "$" and
// hexadecimal digits; the command line takes decimal digits only.
enum class NumberForm { kDecimalOrHex, kDecimal };

// A whole number in the door's strict form: leading blanks, then an optional sign and decimal
// digits, or "$" and hexadecimal digits, and nothing after. Values beyond 32 bits saturate.
std::optional<long long> parseWholeNumber(std::string_view text,
                                          NumberForm form = NumberForm::kDecimalOrHex);

// The outcome of reading a text as a whole number. When the text is not one, errorPosition is
// the 1-based position of the first character that spoils it (length + 1 when the text ends
// too early, as "", "-" or "$" do).
struct NumberScan {
  bool ok = false;
  long long value = 0;  // saturated to the signed 32-bit range
  size_t errorPosition = 0;
};
NumberScan scanWholeNumber(std::string_view text, NumberForm form = NumberForm::kDecimalOrHex);

// The same, kept in 16 bits as the door's number fields are (low 16 bits, two's complement).
std::optional<int16_t> parseInt16(std::string_view text,
                                  NumberForm form = NumberForm::kDecimalOrHex);

// A real number: leading blanks, an optional sign, digits with an optional decimal point and
// an optional exponent, and nothing after. Values too large for a double are no number.
std::optional<double> parseReal(std::string_view text);

// The number at the start of the text; 0 when there is none.
int16_t textToInt(std::string_view text);

}  // namespace krm
