// The caller's link, as the door sees it: a byte sink and a key source.
//
// The program binds it to its standard input and output (fd_terminal.h); tests bind it to a
// scripted key list and a byte buffer. Nothing else in the program touches the terminal.
#pragma once

#include <string_view>

namespace krm {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Hands the bytes on at once, as one unit. Returns false when the other end is gone
  // (a hang-up); the door then ends the visit rather than the program.
  virtual bool send(std::string_view bytes) = 0;

  // Waits for one byte from the caller. Returns -1 when no byte will ever come again
  // (end of input, hang-up, or a termination signal); never blocks once that is known.
  virtual int readByte() = 0;

  // Waits at most `seconds` for one byte: the byte, -1 as readByte, or kNoByteYet when none
  // came in that time. A link that cannot wait for a limited time waits as readByte does.
  static constexpr int kNoByteYet = -2;
  virtual int readByteWithin(double seconds) {
    (void)seconds;
    return readByte();
  }

  // True when a byte can be read without waiting. Never blocks.
  virtual bool byteWaiting() = 0;

  // True when byteWaiting would answer false now without asking the other end (a link that
  // spaces out its looks, in a quiet spell). A writer that checks for a key before every byte
  // may then send the bytes up to its next check in one piece: the caller sees the same. A
  // link that asks every time says false.
  virtual bool quietNow() { return false; }

  // Hands on whatever the link has gathered and not sent yet, before the program waits for
  // something that may take a while (another order, the disk). False when the link is gone.
  virtual bool flush() { return !linkLost(); }

  // Hands on bytes that were gathered while the link was up but found it lost when they were
  // due: a link whose output can still take them (a hang-up signal leaves it open) sends them,
  // without waiting long. False when they did not all go.
  virtual bool sendGathered(std::string_view bytes) { return send(bytes); }

  // True once the link is known to be gone (end of input, output error or signal).
  virtual bool linkLost() const = 0;
};

// A terminal with no caller: output vanishes and there is never a key.
class NullTerminal final : public Terminal {
 public:
  bool send(std::string_view) override { return true; }
  int readByte() override { return -1; }
  bool byteWaiting() override { return false; }
  bool linkLost() const override { return true; }
};

}  // namespace krm
