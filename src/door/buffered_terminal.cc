#include "door/buffered_terminal.h"

#include <time.h>

namespace krm {

bool BufferedTerminal::send(std::string_view bytes) {
  if (link_.linkLost()) {
    handOnGathered();
    return false;
  }
  pending_.append(bytes);
  if (handOn_ == HandOn::kBeforeWaits) return pending_.size() < kScreenSize || flush();
  const bool lineEnd =
      bytes.size() == 1 ? bytes.front() == '\n' : bytes.find('\n') != std::string_view::npos;
  // A finished line goes out at once: the program may be about to work for a while (a save
  // with its fsyncs) or to end, and a BBS's telnet server may drop what it has not relayed
  // when the program ends.
  if (lineEnd || pending_.size() >= kFlushSize) return flush();
  return true;
}

int BufferedTerminal::readByte() {
  flush();
  quiet_ = false;
  return link_.readByte();
}

int BufferedTerminal::readByteWithin(double seconds) {
  flush();
  quiet_ = false;
  return link_.readByteWithin(seconds);
}

namespace {

// The monotonic clock at the grain of the kernel's tick: asked once for every byte of a text
// screen, it must cost next to nothing, and a few milliseconds of grain do not matter here.
std::chrono::steady_clock::time_point coarseNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(t.tv_sec) +
                                               std::chrono::nanoseconds(t.tv_nsec));
}

}  // namespace

bool BufferedTerminal::quietNow() {
  return quiet_ && coarseNow() - quietSince_ < quietFor_;
}

bool BufferedTerminal::byteWaiting() {
  const auto now = coarseNow();
  if (quiet_ && now - quietSince_ < quietFor_) return false;
  quiet_ = !link_.byteWaiting();
  quietSince_ = now;
  return !quiet_;
}

bool BufferedTerminal::flush() {
  if (pending_.empty()) return !link_.linkLost();
  if (link_.linkLost()) {
    handOnGathered();
    return false;
  }
  const bool sent = link_.send(pending_);
  pending_.clear();
  return sent;
}

void BufferedTerminal::handOnGathered() {
  if (pending_.empty()) return;
  link_.sendGathered(pending_);
  pending_.clear();
}

}  // namespace krm
