// A terminal for tests: keys come from a script, every byte sent is kept.
//
// When the script runs out the link counts as lost, as a hang-up would, so a test that gives
// too few keys ends its visit instead of hanging.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "door/terminal.h"

namespace krm::test {

class ScriptedTerminal final : public Terminal {
 public:
  explicit ScriptedTerminal(std::string_view keys = {}) { type(keys); }

  void type(std::string_view keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }

  bool send(std::string_view bytes) override;
  int readByte() override;
  bool byteWaiting() override;
  bool linkLost() const override { return lost_; }

  // Everything sent so far, and the part sent since the last call of takeOutput.
  const std::string& output() const { return output_; }
  std::string takeOutput();
  size_t keysLeft() const { return keys_.size(); }

  // When set, byteWaiting reports no key (keys are still there for readByte): a caller who
  // types only when asked, which keeps typed keys away from the text display's key poll.
  bool hideWaitingKeys = false;
  // When set, send fails from then on, like a link whose other end is gone.
  bool failSends = false;

 private:
  std::deque<char> keys_;
  std::string output_;
  size_t taken_ = 0;
  bool lost_ = false;
};

// The same text with ESC shown as "<ESC>" and control bytes as <n>, for readable failures.
std::string visible(std::string_view bytes);

}  // namespace krm::test
