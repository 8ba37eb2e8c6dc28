// Small terminals and a door over them for the door's own tests.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "door/session.h"
#include "door/terminal.h"
#include "support/fake_clock.h"

namespace krm::test {

// A caller whose keys show up at chosen moments: a key counts as waiting only once the output
// contains its marker text, and reading it moves the clock on by its delay. Each send call is
// kept apart, and sends fail once the output reaches a limit: a caller hanging up, and the end
// of a runaway loop.
class StagedTerminal final : public Terminal {
 public:
  explicit StagedTerminal(FakeClock& clock) : clock_(clock) {}

  void key(char k, std::string_view waitingAfter = {}, double delaySeconds = 0) {
    keys_.push_back({k, std::string(waitingAfter), delaySeconds});
  }
  void keys(std::string_view ks, std::string_view waitingAfter = {}) {
    for (char k : ks) key(k, waitingAfter);
  }

  bool send(std::string_view bytes) override {
    if (output.size() >= sendLimit) {
      lost_ = true;
      ++failedSends;
      return false;
    }
    sends.emplace_back(bytes);
    output.append(bytes);
    return true;
  }
  int readByte() override {
    if (keys_.empty()) {
      lost_ = true;
      return -1;
    }
    Staged s = keys_.front();
    keys_.pop_front();
    clock_.advance(s.delay);
    readAtOutputSize.push_back(output.size());
    return static_cast<unsigned char>(s.key);
  }
  bool byteWaiting() override {
    return !keys_.empty() &&
           (keys_.front().after.empty() || output.find(keys_.front().after) != std::string::npos);
  }
  bool linkLost() const override { return lost_; }

  size_t keysLeft() const { return keys_.size(); }

  size_t sendLimit = 1 << 20;  // sends fail once this much has been sent
  size_t failedSends = 0;
  std::string output;
  std::vector<std::string> sends;
  std::vector<size_t> readAtOutputSize;  // the output size at the moment each key was read

 private:
  struct Staged {
    char key;
    std::string after;
    double delay;
  };
  FakeClock& clock_;
  std::deque<Staged> keys_;
  bool lost_ = false;
};

// A door on a staged caller, with the session set up as a 80-column caller with 60 minutes.
struct StagedDoor {
  StagedDoor() {
    door.session.screenWidth = 80;
    door.session.secondsAllowed = 3600;
    door.session.sessionStart = secondsOfDay(clock.now());
  }
  FakeClock clock;
  StagedTerminal term{clock};
  Door door{term, clock};
};

}  // namespace krm::test
