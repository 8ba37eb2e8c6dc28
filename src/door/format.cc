#include "door/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace krm {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Cuts a real towards zero into a whole number without the undefined behaviour of an
// out-of-range conversion: huge values saturate, NaN gives 0.
long long truncToWhole(double x) {
  if (std::isnan(x)) return 0;
  // Just under 2^63 (about 9.223e18), so the casts below stay in range.
  constexpr double kLimit = 9.2e18;
  if (x >= kLimit) return static_cast<long long>(kLimit);
  if (x <= -kLimit) return -static_cast<long long>(kLimit);
  return static_cast<long long>(std::trunc(x));
}

// Times are shown with two-digit fields; a field that ran negative keeps only its last two
// characters, which is how the remainder of an expired visit looks on screen.
std::string twoDigits(const std::string& s) {
  if (s.size() > 2) return s.substr(s.size() - 2);
  if (s.size() == 1) return "0" + s;
  return s;
}

}  // namespace

std::string formatNumber(double value) {
  double x = std::trunc(value);
  if (x == 0) x = 0;  // -0.5 has the whole part 0, not "-0"
  char buf[400];
  std::string s;
  // A whole number that a 64-bit integer holds is written exactly by it (most of what the
  // screens show); beyond that, and for what is no number, the C library's own digits.
  if (std::fabs(x) < 0x1p63) {
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
    s.assign(buf, res.ptr);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f", x);
    s = buf;
  }
  if (s.size() > 4) {
    size_t k = s.size();
    while (k > 3) {
      k -= 3;
      if (!(s[0] == '-' && k == 1)) s.insert(k, ",");
    }
  }
  return s;
}

// Rounds half away from zero on the shortest decimal text that reads back as the same double.
std::string formatReal(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 60) decimals = 60;  // nobody reads more; keeps the text bounded
  if (!std::isfinite(value)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%f", value);
    return buf;
  }
  // Round the decimal digits the value is written with, not its binary neighbour: 12.345 km
  // must show as 12.35 even though the nearest double lies a hair below it.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  std::string digits(buf, res.ec == std::errc() ? res.ptr : buf);
  if (digits.empty()) digits = "0";
  std::string whole = digits;
  std::string frac;
  if (size_t dot = digits.find('.'); dot != std::string::npos) {
    whole = digits.substr(0, dot);
    frac = digits.substr(dot + 1);
  }
  bool roundUp = frac.size() > static_cast<size_t>(decimals) && frac[decimals] >= '5';
  // Cuts surplus digits or fills up with zeros, so the last `decimals` characters of `all` are the
  // fraction.
  frac.resize(decimals, '0');
  std::string all = whole + frac;
  // The carry runs through the nines: 9.996 with 2 decimals gives 999, then 000, then 1000, shown
  // as 10.00.
  if (roundUp) {
    size_t i = all.size();
    while (i > 0 && all[i - 1] == '9') all[--i] = '0';
    if (i == 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[i - 1];
    }
  }
  // Counted from the right, because a carry may have added a digit in front.
  std::string wholePart = all.substr(0, all.size() - decimals);
  std::string text = decimals > 0 ? wholePart + "." + all.substr(all.size() - decimals) : wholePart;
  // A value rounded to nothing gets no minus: -0.001 with 2 decimals is 0.00.
  bool allZero = all.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !allZero) text = "-" + text;
  return text;
}

std::string intText(long long n) {
  return std::to_string(n);
}

// Hours are not cut to two digits: 3725 gives 01:02:05, 360000 gives 100:00:00, and -75 gives
// 00:-1:15.
std::string durationText(double t) {
  double minutesWhole = std::trunc(t / 60);
  double hoursWhole = std::trunc(t / 3600);
  std::string seconds = twoDigits(intText(truncToWhole(t - minutesWhole * 60)));
  std::string minutes = twoDigits(intText(truncToWhole(minutesWhole - hoursWhole * 60)));
  std::string hours = intText(truncToWhole(t / 3600));
  if (hours.size() == 1) hours = "0" + hours;
  return hours + ":" + minutes + ":" + seconds;
}

// Only a to z change; other bytes stay as they are, whatever the locale.
std::string upperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string padLeft(std::string_view text, int width) {
  std::string s(text);
  // Text already wide enough is never cut. The width is tested for being positive first, since a
  // negative one would turn huge in the cast.
  if (width > 0 && s.size() < static_cast<size_t>(width)) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string padRight(std::string_view text, int width) {
  std::string s(text);
  if (width > 0 && s.size() < static_cast<size_t>(width)) s.append(width - s.size(), ' ');
  return s;
}

std::optional<int16_t> parseInt16(std::string_view text, NumberForm form) {
  std::optional<long long> v = parseWholeNumber(text, form);
  if (!v) return std::nullopt;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(*v) & 0xFFFF));
}

std::optional<double> parseReal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // Accepts "5." and ".5", but not a lone point or sign.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // The syntax is checked by hand because strtod alone would also take "inf", hexadecimal or
  // trailing text. It needs a terminated string, which a view does not promise.
  std::string number(text.substr(start));
  double v = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

int16_t textToInt(std::string_view text) {
  NumberScan first = scanWholeNumber(text);
  if (first.ok) return static_cast<int16_t>(static_cast<uint16_t>(first.value & 0xFFFF));
  // The error position counts from 1: an error at 3 in "12abc" leaves "12" to parse.
  std::optional<int16_t> second = parseInt16(text.substr(0, first.errorPosition - 1));
  return second.value_or(0);
}

}  // namespace krm
