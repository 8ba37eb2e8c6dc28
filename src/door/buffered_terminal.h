// The caller's link with its output gathered and its key polls spaced out.
//
// What is sent is kept and handed on in one piece before the program next reads a key, when it
// asks (flush: a notice that it waits for the game, a leg of a long turn, a save about to wait
// for the disk), once the gathering is full, and at the end. How much gathers in between is the
// HandOn:
//   kEachLine    every line end hands on as well: each line is out as soon as it is complete,
//                whatever the program does next;
//   kBeforeWaits a whole screen, up to its prompt, goes out as one piece; the program says when
//                it is about to wait for something else than a key.
// After the link has said that no key is waiting, it says so again without asking for
// kQuietInterval. The caller cannot tell either from a link with some latency: every byte is
// out before the door waits for the caller, a key typed can only answer output that is already
// out, and a key is at most kQuietInterval (and a tick of the kernel's coarse clock, a few
// milliseconds) late to be noticed. After a key is read the next poll asks the link again, so
// keys typed ahead are still taken one after the other. Output gathered
// while the link was up goes out even when the link is found lost before it was handed on
// (Terminal::sendGathered); output sent after that is dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "door/terminal.h"

namespace krm {

class BufferedTerminal final : public Terminal {
 public:
  enum class HandOn { kEachLine, kBeforeWaits };
  // What gathers before it is handed on without a line end or a key read.
  static constexpr size_t kFlushSize = 4096;
  // What a screen gathers before it is handed on without a key read: more than any screen of
  // the door, and no more than a pipe takes at once.
  static constexpr size_t kScreenSize = 65536;
  // How long a "no key waiting" stands; far below what a person at a keyboard can notice.
  static constexpr std::chrono::milliseconds kQuietInterval{5};

  explicit BufferedTerminal(Terminal& link,
                            std::chrono::steady_clock::duration quiet = kQuietInterval,
                            HandOn handOn = HandOn::kEachLine)
      : link_(link), quietFor_(quiet), handOn_(handOn) {}
  ~BufferedTerminal() override { flush(); }
  BufferedTerminal(const BufferedTerminal&) = delete;
  BufferedTerminal& operator=(const BufferedTerminal&) = delete;

  // Keeps the bytes, and hands them on with the rest when they hold a line end (kEachLine) or
  // the gathering is full. False once the link is known to be gone; a failure to hand on shows
  // as a lost link from then on.
  bool send(std::string_view bytes) override;
  // Hands on everything gathered first, then waits for the key.
  int readByte() override;
  int readByteWithin(double seconds) override;
  bool byteWaiting() override;
  bool quietNow() override;
  bool linkLost() const override { return link_.linkLost(); }

  // Hands on what has gathered; false when the link is gone.
  bool flush() override;
  size_t pending() const { return pending_.size(); }

 private:
  Terminal& link_;
  // The link was found lost: what was gathered before goes out as it still can.
  void handOnGathered();

  std::chrono::steady_clock::duration quietFor_;
  HandOn handOn_;
  std::string pending_;
  bool quiet_ = false;  // the link said no key was waiting at quietSince_
  std::chrono::steady_clock::time_point quietSince_{};
};

}  // namespace krm
