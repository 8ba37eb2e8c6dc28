/*
 * Cuts the text at each LF and sorts the trimmed lines into key and value views or malformed line
 * numbers, copying no text.
 */
#include "base/config_lines.h"

namespace krm {

namespace {

std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

ConfigText splitConfigLines(std::string_view bytes) {
  ConfigText text;
  int number = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // The CR must go before trimming, which drops only blanks and tabs and would stop at it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    // The first "=" splits the line, so "A = b=c" gives key "A" and value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      text.malformed.push_back(number);
      continue;
    }
    text.lines.push_back({number, trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1))});
  }
  return text;
}

}  // namespace krm
