// The caller's link on Linux: standard input and output of the process.
//
// When standard input is a terminal it is switched to raw mode (no echo, no line buffering,
// no signal keys, no output processing) for the life of the object, and restored on every
// way out, including the termination signals. SIGHUP and SIGTERM mark the link as lost.
// SIGPIPE is ignored for the whole process, so that a caller who is gone shows up as a failed
// send instead of killing the door before it saves.
#pragma once

#include <string_view>

#include "door/terminal.h"

namespace krm {

class FdTerminal final : public Terminal {
 public:
  // How long output gathered before a hang-up signal may take to go out after it.
  static constexpr int kGatheredWaitMs = 200;

  FdTerminal(int inFd, int outFd);
  ~FdTerminal() override;
  FdTerminal(const FdTerminal&) = delete;
  FdTerminal& operator=(const FdTerminal&) = delete;

  bool send(std::string_view bytes) override;
  // After a hang-up signal the output is written as far as it takes bytes within
  // kGatheredWait; after an output error or the end of the input, nothing is.
  bool sendGathered(std::string_view bytes) override;
  int readByte() override;
  int readByteWithin(double seconds) override;
  bool byteWaiting() override;
  bool linkLost() const override;

 private:
  int in_;
  int out_;
  bool lost_ = false;
  int rawSlot_ = -1;  // where the terminal settings to restore are kept; -1 when not raw
};

// Installs the SIGHUP/SIGTERM handlers that make every FdTerminal report a lost link: a
// blocked readByte returns -1, and every later call returns -1 at once.
void installHangupHandlers();

}  // namespace krm
