#include "bench/prompt_answers.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace krm::bench {

namespace {

struct Prompt {
  std::string_view text;
  char key;
};

// The menu prompt is "Choice > " or, in expert mode, a key list ending in "] > ".
constexpr std::array<Prompt, 4> kPrompts = {{
    {"[PAUSE]", ' '},
    {"Choice > ", 'Q'},
    {"] > ", 'Q'},
    {"(Y/N)", 'Y'},
}};

// A course order asks for the speed within a range that depends on the tank (its speed, its
// engine): it is answered with the lowest speed of the range, which is always taken.
constexpr std::string_view kSpeedPrompt = "Enter new speed (";
constexpr std::string_view kSpeedPromptEnd = "Aborts) >";

constexpr size_t kTailKept = 64;  // longer than every prompt

}  // namespace

std::string PromptAnswers::answer(std::string_view output) {
  const size_t oldTail = tail_.size();
  tail_.append(output);
  // A prompt counts when it ends in the new output: one wholly inside the old tail was
  // answered before. The door waits after each prompt, so one output rarely holds two.
  std::vector<std::pair<size_t, char>> found;
  for (const Prompt& p : kPrompts) {
    const size_t from = oldTail >= p.text.size() ? oldTail - p.text.size() + 1 : 0;
    for (size_t pos = tail_.find(p.text, from); pos != std::string::npos;
         pos = tail_.find(p.text, pos + 1)) {
      found.emplace_back(pos, p.key);
    }
  }
  // The speed prompt, once its end is out: its lowest speed, then Enter ('S' stands for it).
  const size_t speedFrom =
      oldTail >= kSpeedPromptEnd.size() ? oldTail - kSpeedPromptEnd.size() + 1 : 0;
  for (size_t end = tail_.find(kSpeedPromptEnd, speedFrom); end != std::string::npos;
       end = tail_.find(kSpeedPromptEnd, end + 1)) {
    const size_t start = tail_.rfind(kSpeedPrompt, end);
    if (start != std::string::npos) found.emplace_back(start, 'S');
  }
  std::sort(found.begin(), found.end());
  std::string keys;
  for (const auto& f : found) {
    if (f.second == 'Q' && nextOrder_ < orders_.size()) {
      keys += orders_[nextOrder_++];
    } else if (f.second == 'S') {
      const size_t digits = f.first + kSpeedPrompt.size();
      const size_t end = tail_.find_first_not_of("0123456789", digits);
      keys += tail_.substr(digits, end - digits) + "\r";
    } else {
      keys += f.second;
    }
  }
  if (tail_.size() > kTailKept) tail_.erase(0, tail_.size() - kTailKept);
  return keys;
}

std::vector<std::string> parseOrders(std::string_view text) {
  std::vector<std::string> orders;
  std::string order;
  for (const char c : text) {
    if (c == ' ') {
      if (!order.empty()) orders.push_back(std::exchange(order, {}));
    } else {
      order += c == '~' ? '\r' : c;
    }
  }
  if (!order.empty()) orders.push_back(order);
  return orders;
}

bool PromptTerminal::send(std::string_view bytes) {
  ++sends_;
  bytes_ += bytes.size();
  keys_ += answers_.answer(bytes);
  return true;
}

int PromptTerminal::readByte() {
  if (next_ < keys_.size()) return static_cast<unsigned char>(keys_[next_++]);
  lost_ = true;  // nothing was asked that this caller would answer: a hang-up
  return -1;
}

}  // namespace krm::bench
