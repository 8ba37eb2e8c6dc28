#include "door/buffered_terminal.h"

namespace krm {

bool BufferedTerminal::send(std::string_view bytes) {
  if (link_.linkLost()) {
    pending_.clear();
    return false;
  }
  pending_.append(bytes);
  if (pending_.size() >= kFlushSize) return flush();
  return true;
}

int BufferedTerminal::readByte() {
  flush();
  quiet_ = false;
  return link_.readByte();
}

bool BufferedTerminal::byteWaiting() {
  const auto now = std::chrono::steady_clock::now();
  if (quiet_ && now - quietSince_ < quietFor_) return false;
  quiet_ = !link_.byteWaiting();
  quietSince_ = now;
  return !quiet_;
}

bool BufferedTerminal::flush() {
  if (pending_.empty()) return !link_.linkLost();
  const bool sent = link_.send(pending_);
  pending_.clear();
  return sent;
}

}  // namespace krm
