#include "door/notice.h"

#include <algorithm>

#include "door/output.h"

namespace krm {

std::vector<std::string> wrapNotice(std::string_view text, int width) {
  const size_t most = static_cast<size_t>(std::max(1, width - 1));
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(i, end - i);
    i = end;
    while (!word.empty()) {
      // Room left after the joining blank: at width 10 a line holds 9, so after "abcd" a word of 4
      // still fits. The size test keeps the unsigned subtraction from wrapping round on a full
      // line.
      const size_t room =
          line.empty() ? most : (line.size() + 1 < most ? most - line.size() - 1 : 0);
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
        continue;
      }
      line = word.substr(0, most);  // a word longer than a line is cut
      word.remove_prefix(most);
      lines.push_back(line);
      line.clear();
    }
  }
  // Empty or all-blank text still gives one empty line, so the result has at least one element.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

void writeNotice(Door& door, std::string_view text) {
  for (const std::string& line : wrapNotice(text, screenColumns(door.session.screenWidth))) {
    writeLine(door, line);
  }
  // A notice tells of a wait or of the end: the caller reads it before either.
  door.term.flush();
}

}  // namespace krm
