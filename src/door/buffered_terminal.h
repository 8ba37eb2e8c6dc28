// The caller's link with its output gathered into lines and its key polls spaced out.
//
// What is sent is kept and handed on in one piece at every line end, before the program next
// reads a key, once 4 KB have gathered, and at the end; after the link has said that no key is
// waiting, it says so again without asking for kQuietInterval. The caller cannot tell either
// from a link with some latency: every line is out as soon as it is complete (so "+++ Saving
// +++" is out before the save begins), every byte is out before the door waits for the caller,
// a key typed can only answer output that is already out, and a key is at most kQuietInterval
// late to be noticed. After a key is read the next poll asks the link again, so keys typed
// ahead are still taken one after the other.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "door/terminal.h"

namespace krm {

class BufferedTerminal final : public Terminal {
 public:
  // What gathers before it is handed on without a line end or a key read.
  static constexpr size_t kFlushSize = 4096;
  // How long a "no key waiting" stands; far below what a person at a keyboard can notice.
  static constexpr std::chrono::milliseconds kQuietInterval{5};

  explicit BufferedTerminal(Terminal& link,
                            std::chrono::steady_clock::duration quiet = kQuietInterval)
      : link_(link), quietFor_(quiet) {}
  ~BufferedTerminal() override { flush(); }
  BufferedTerminal(const BufferedTerminal&) = delete;
  BufferedTerminal& operator=(const BufferedTerminal&) = delete;

  // Keeps the bytes, and hands them on with the rest when they hold a line end. False once the
  // link is known to be gone; a failure to hand on shows as a lost link from then on.
  bool send(std::string_view bytes) override;
  // Hands on everything gathered first, then waits for the key.
  int readByte() override;
  bool byteWaiting() override;
  bool linkLost() const override { return link_.linkLost(); }

  // Hands on what has gathered; false when the link is gone.
  bool flush();
  size_t pending() const { return pending_.size(); }

 private:
  Terminal& link_;
  std::chrono::steady_clock::duration quietFor_;
  std::string pending_;
  bool quiet_ = false;  // the link said no key was waiting at quietSince_
  std::chrono::steady_clock::time_point quietSince_{};
};

}  // namespace krm
