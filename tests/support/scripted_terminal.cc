/*
 * Plays a terminal from memory: sent bytes collect in output_, and reads take scripted keys from
 * the front of the queue. Running out of keys, or a send told to fail, marks the connection lost.
 */
#include "support/scripted_terminal.h"

namespace krm::test {

bool ScriptedTerminal::send(std::string_view bytes) {
  if (failSends) {
    lost_ = true;
    return false;
  }
  output_.append(bytes);
  return true;
}

int ScriptedTerminal::readByte() {
  if (keys_.empty()) {
    lost_ = true;
    return -1;
  }
  // Through unsigned char, byte 0xFF reads as 255 and not as the -1 that means no key.
  unsigned char c = static_cast<unsigned char>(keys_.front());
  keys_.pop_front();
  return c;
}

bool ScriptedTerminal::byteWaiting() {
  return !hideWaitingKeys && !keys_.empty();
}

std::string ScriptedTerminal::takeOutput() {
  std::string part = output_.substr(taken_);
  taken_ = output_.size();
  return part;
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "<ESC>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else if (c == '\r') {
      out += "<CR>";
    } else if (c < 32 || c >= 127) {
      out += "<" + std::to_string(c) + ">";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace krm::test
