// The operator's console of the reset program: keys from one link, the screen on another.
//
// A door's caller is one link, and the end of its input ends all output with it. The
// operator's answer may come from a script (echo Y | krm-init), whose input ends right after
// the one key; the screen must still show what became of the reset.
#pragma once

#include <string_view>

#include "door/terminal.h"

namespace krm {

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal(Terminal& keys, Terminal& screen) : keys_(keys), screen_(screen) {}

  bool send(std::string_view bytes) override { return screen_.send(bytes); }
  int readByte() override { return keys_.readByte(); }
  bool byteWaiting() override { return keys_.byteWaiting(); }
  bool linkLost() const override { return keys_.linkLost() || screen_.linkLost(); }

 private:
  Terminal& keys_;
  Terminal& screen_;
};

}  // namespace krm
