// The login's line entry: raw bytes from the caller in, the bytes to echo out.
//
// Printable ASCII is taken up to the entry's limit (beyond it keys are dropped); Backspace
// (8) and DEL (127) erase the last character, Ctrl-U and Ctrl-X the whole entry; CR or LF
// ends it (an LF, or a NUL, right after a CR is the same line end, as telnet sends it).
// Every other control byte, every byte above 126 and every escape sequence (ESC [ ... final,
// ESC O x, ESC x) is dropped unseen, so nothing the caller sends is echoed raw. A masked entry
// echoes a star per character. The state of an escape sequence and of a CR carries over from
// one entry to the next. A key is taken when it changes the entry or ends it; every other byte
// (a dropped one, a key beyond the limit, an erase of an empty entry) is not, and does not
// count as the caller's activity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace krm::login {

class LineInput {
 public:
  // Begins a new entry of at most maxLength characters.
  void start(size_t maxLength, bool masked);
  // Takes one byte and returns what to echo for it.
  std::string feed(uint8_t byte);
  bool done() const { return done_; }
  // True when the last byte fed was taken.
  bool taken() const { return taken_; }
  // A CR or LF that comes first in the next entry is the end of a line already answered (a
  // one-key answer sent with its Enter) and is dropped.
  void dropLineEnd() { dropLineEnd_ = true; }
  const std::string& text() const { return text_; }

 private:
  enum class Escape { kNone, kStart, kCsi, kSs3 };
  Escape escape_ = Escape::kNone;
  bool afterCr_ = false;
  bool masked_ = false;
  bool done_ = false;
  bool taken_ = false;
  bool dropLineEnd_ = false;
  size_t maxLength_ = 0;
  std::string text_;
};

}  // namespace krm::login
