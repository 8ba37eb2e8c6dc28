// A caller who quits at once: reads the screens, presses a key at every pause, Q at the menu and
// Y when asked whether to quit (or to reset).
//
// Keys are typed only once their prompt has been sent, as a person types them. Keys typed ahead
// would be swallowed by the text display's key poll (a blank even stops a screen), and the
// visit would do less than a real one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/terminal.h"

namespace krm::bench {

// Watches the door's output and says which keys it asks for. Given orders, the menu prompts
// are answered with them, one whole order (its keys and those of its own prompts) at each,
// before the Q. The speed prompt of a course order is answered with the lowest speed that it
// offers, whatever the tank's state: an order of "C90~" steers to 90 degrees.
class PromptAnswers {
 public:
  PromptAnswers() = default;
  explicit PromptAnswers(std::vector<std::string> orders) : orders_(std::move(orders)) {}
  // The keys that the new output asks for, in order (empty when it asks for none).
  std::string answer(std::string_view output);

 private:
  std::string tail_;  // the last bytes seen, so that a prompt split over two sends is found
  std::vector<std::string> orders_;
  size_t nextOrder_ = 0;
};

// Orders as the benchmark script writes them: separated by blanks, with "~" for Enter.
std::vector<std::string> parseOrders(std::string_view text);

// A terminal for a visit inside the benchmark process: answers the prompts, counts the sends.
class PromptTerminal final : public Terminal {
 public:
  bool send(std::string_view bytes) override;
  int readByte() override;
  bool byteWaiting() override { return false; }  // no key is ever typed ahead
  bool linkLost() const override { return lost_; }

  size_t sends() const { return sends_; }
  size_t bytesSent() const { return bytes_; }

 private:
  PromptAnswers answers_;
  std::string keys_;
  size_t next_ = 0;
  size_t sends_ = 0;
  size_t bytes_ = 0;
  bool lost_ = false;
};

}  // namespace krm::bench
