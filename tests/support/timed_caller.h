// A caller at a keyboard on a fake clock, for tests of the door's waits.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "door/terminal.h"
#include "support/fake_clock.h"

namespace krm::test {

// A caller at a keyboard on a fake clock: each key comes a given number of seconds after the
// door started waiting for it; a wait for a limited time that ends before the key moves the
// clock on by that time and comes back empty.
class TimedCaller final : public Terminal {
 public:
  explicit TimedCaller(FakeClock& clock) : clock_(clock) {}
  void key(char k, double afterSeconds) { keys_.push_back({k, afterSeconds}); }

  bool send(std::string_view bytes) override {
    output.append(bytes);
    return true;
  }
  int readByte() override { return readByteWithin(1e9); }
  int readByteWithin(double seconds) override {
    if (keys_.empty()) {
      clock_.advance(seconds);
      waited += seconds;
      return seconds >= 1e9 ? -1 : kNoByteYet;
    }
    Key& k = keys_.front();
    if (k.after > seconds) {
      clock_.advance(seconds);
      waited += seconds;
      k.after -= seconds;
      return kNoByteYet;
    }
    clock_.advance(k.after);
    waited += k.after;
    char c = k.key;
    keys_.pop_front();
    return static_cast<unsigned char>(c);
  }
  bool byteWaiting() override { return !keys_.empty() && keys_.front().after <= 0; }
  bool linkLost() const override { return false; }

  std::string output;
  double waited = 0;  // seconds the door waited in all

 private:
  struct Key {
    char key;
    double after;
  };
  FakeClock& clock_;
  std::deque<Key> keys_;
};

}  // namespace krm::test
