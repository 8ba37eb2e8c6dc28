/*
 * Turns the caller's raw bytes into an edited line, one byte per feed() call, and returns the echo
 * for each. start() clears the entry but not the escape and line-end state, so a sequence split
 * between two entries is still recognised. feed() settles that carried state first, then line
 * ends, then text and erasing.
 */
#include "login/line_input.h"

namespace krm::login {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlU = 21;
constexpr uint8_t kCtrlX = 24;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kDelete = 127;
constexpr const char* kErase = "\b \b";

}  // namespace

void LineInput::start(size_t maxLength, bool masked) {
  maxLength_ = maxLength;
  masked_ = masked;
  done_ = false;
  text_.clear();
}

std::string LineInput::feed(uint8_t byte) {
  // Both flags hold for one byte only: they are copied and cleared here, so whatever byte comes
  // next uses them up.
  const bool afterCr = afterCr_;
  afterCr_ = false;
  taken_ = false;
  const bool dropLineEnd = dropLineEnd_;
  dropLineEnd_ = false;
  switch (escape_) {
    case Escape::kStart:
      escape_ = byte == '[' ? Escape::kCsi : byte == 'O' ? Escape::kSs3 : Escape::kNone;
      return "";
    case Escape::kCsi:
      // Parameter and intermediate bytes go on; a final byte (or anything else) ends it.
      if (byte < 0x20 || byte > 0x3F) escape_ = Escape::kNone;
      return "";
    case Escape::kSs3:
      escape_ = Escape::kNone;
      return "";
    case Escape::kNone:
      break;
  }
  if (done_) return "";
  if (byte == kEscape) {
    escape_ = Escape::kStart;
    return "";
  }
  if (byte == kEnter || byte == kLineFeed || byte == 0) {
    if (afterCr && byte != kEnter) return "";
    if (byte == 0) return "";
    // Set before the drop below, so that when a leading CR is dropped, the LF after it goes too.
    afterCr_ = byte == kEnter;
    if (dropLineEnd) return "";
    done_ = true;
    taken_ = true;
    return "\r\n";
  }
  if (byte >= 32 && byte <= 126) {
    if (text_.size() >= maxLength_) return "";
    text_ += static_cast<char>(byte);
    taken_ = true;
    return masked_ ? "*" : std::string(1, static_cast<char>(byte));
  }
  std::string echo;
  if (byte == kBackspace || byte == kDelete) {
    if (!text_.empty()) {
      text_.pop_back();
      echo = kErase;
    }
  } else if (byte == kCtrlU || byte == kCtrlX) {
    // One erase is echoed per character, so three typed characters send "\b \b" three times.
    for (; !text_.empty(); text_.pop_back()) echo += kErase;
  }
  taken_ = !echo.empty();
  return echo;
}

}  // namespace krm::login
