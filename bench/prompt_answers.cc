#include "bench/prompt_answers.h"

#include <array>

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

constexpr size_t kTailKept = 16;  // longer than every prompt

}  // namespace

std::string PromptAnswers::answer(std::string_view output) {
  const size_t oldTail = tail_.size();
  std::string window = tail_;
  window.append(output);
  std::string keys;
  // Prompts whose first byte lies in the old tail were not wholly seen before, so each match
  // that ends in the new output is counted once, in the order of the output.
  for (size_t pos = 0; pos < window.size(); ++pos) {
    for (const Prompt& p : kPrompts) {
      if (window.compare(pos, p.text.size(), p.text) == 0 && pos + p.text.size() > oldTail) {
        keys += p.key;
      }
    }
  }
  tail_ = window.size() > kTailKept ? window.substr(window.size() - kTailKept) : window;
  return keys;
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
