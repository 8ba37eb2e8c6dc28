// The one reading of text files into lines, as DOS reads them: a line ends at CR, an LF right
// after its CR belongs to it, Ctrl-Z ends the text, and a last line without its CR still
// counts. Each line keeps at most maxLength characters; the rest of a longer line is dropped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace krm {

constexpr char kEndOfText = 26;  // Ctrl-Z

// Takes the bytes of a text one at a time, from a whole file or from pieces of one.
class TextLineSplitter {
 public:
  explicit TextLineSplitter(size_t maxLength) : maxLength_(maxLength) {}

  enum class Step { more, line, end };
  // One byte: Step::line when it completed a line (now in line()), Step::end at Ctrl-Z
  // (a last line without its CR is then in line() when hasLastLine() was true before).
  Step take(char c);
  // At the end of the bytes (or at Ctrl-Z): true when a last line without its CR is left; it is
  // then in line().
  bool finish();
  // The line just completed; valid until the next take.
  const std::string& line() const { return done_; }

 private:
  size_t maxLength_;
  std::string current_;
  std::string done_;
  bool inLine_ = false;   // a byte of the current line has been seen
  bool afterCr_ = false;  // the last byte ended a line; an LF now belongs to it
};

// How forEachTextLine stopped.
enum class TextWalkEnd { kEndOfBytes, kEndOfText, kStopped };

// Hands each line of bytes, cut to maxLength, to fn(std::string_view) as a view into bytes, in
// order, without copying; stops early when fn returns false (kStopped). At the end of the bytes
// a last line without its CR is handed on too, and kEndOfBytes is returned whatever fn said:
// when bytes are only the start of a text, that line may go on in the rest.
template <class Fn>
TextWalkEnd forEachTextLine(std::string_view bytes, size_t maxLength, Fn&& fn) {
  size_t pos = 0;
  bool afterCr = false;
  while (pos < bytes.size()) {
    if (afterCr && bytes[pos] == '\n' && ++pos == bytes.size()) break;
    afterCr = false;
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != kEndOfText) ++end;
    if (end == bytes.size()) {
      fn(bytes.substr(pos, std::min(maxLength, bytes.size() - pos)));
      break;
    }
    if (bytes[end] == kEndOfText) {
      if (end > pos && !fn(bytes.substr(pos, std::min(maxLength, end - pos)))) {
        return TextWalkEnd::kStopped;
      }
      return TextWalkEnd::kEndOfText;
    }
    const bool more = fn(bytes.substr(pos, std::min(maxLength, end - pos)));
    pos = end + 1;
    afterCr = true;
    if (!more) return TextWalkEnd::kStopped;
  }
  return TextWalkEnd::kEndOfBytes;
}

// Every line of a whole text.
std::vector<std::string> splitTextLines(std::string_view bytes, size_t maxLength);

}  // namespace krm
