// A clock that stands still until the test moves it.
#pragma once

#include "base/clock.h"

namespace krm::test {

class FakeClock final : public Clock {
 public:
  FakeClock() {
    t_.hour = 12;
    t_.dayOfMonth = 15;
  }
  // Each reading moves the clock on by autoAdvance seconds, for a visit whose time runs out.
  TimeOfDay now() const override {
    TimeOfDay t = t_;
    if (autoAdvance > 0) const_cast<FakeClock*>(this)->advance(autoAdvance);
    return t;
  }
  double autoAdvance = 0;

  void setTime(int hour, int minute, int second, int hundredths = 0) {
    t_.hour = hour;
    t_.minute = minute;
    t_.second = second;
    t_.hundredths = hundredths;
  }
  void setDay(int day) { t_.dayOfMonth = day; }
  // Moves the time of day on; wraps at midnight into the next day of the month.
  void advance(double seconds);

 private:
  TimeOfDay t_;
};

}  // namespace krm::test
