/*
 * Cuts text into lines, either byte by byte with state kept between calls or whole through
 * forEachTextLine.
 */
#include "base/text_lines.h"

namespace krm {

TextLineSplitter::Step TextLineSplitter::take(char c) {
  if (afterCr_) {
    // The flag outlives the call, so a CR LF split between two pieces ends only one line.
    afterCr_ = false;
    if (c == '\n') return Step::more;
  }
  if (c == kEndOfText) return Step::end;
  if (c == '\r') {
    done_.swap(current_);
    current_.clear();
    inLine_ = false;
    afterCr_ = true;
    return Step::line;
  }
  // Set even when the byte is dropped, so finish still reports a line if maxLength_ is 0.
  inLine_ = true;
  if (current_.size() < maxLength_) current_ += c;
  return Step::more;
}

bool TextLineSplitter::finish() {
  if (!inLine_) return false;
  done_.swap(current_);
  current_.clear();
  inLine_ = false;
  return true;
}

std::vector<std::string> splitTextLines(std::string_view bytes, size_t maxLength) {
  std::vector<std::string> lines;
  forEachTextLine(bytes, maxLength, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

}  // namespace krm
