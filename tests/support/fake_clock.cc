/*
 * Moves the fake time of day on in whole hundredths of a second.
 */
#include "support/fake_clock.h"

#include <cmath>

namespace krm::test {

void FakeClock::advance(double seconds) {
  long long total = std::llround(secondsOfDay(t_) * 100) + std::llround(seconds * 100);
  while (total >= 8640000) {
    total -= 8640000;
    // There is no month here, so day 31 wraps to 1: 31 % 31 + 1.
    t_.dayOfMonth = t_.dayOfMonth % 31 + 1;
  }
  t_.hour = static_cast<int>(total / 360000);
  t_.minute = static_cast<int>(total / 6000 % 60);
  t_.second = static_cast<int>(total / 100 % 60);
  t_.hundredths = static_cast<int>(total % 100);
}

}  // namespace krm::test
