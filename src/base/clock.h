// The local clock: time of day with hundredths, and today's date.
#pragma once

namespace krm {

struct TimeOfDay {
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59
  int hundredths = 0;  // 0..99
  int dayOfMonth = 1;  // 1..31
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay now() const = 0;
};

// The system's local time.
class SystemClock final : public Clock {
 public:
  TimeOfDay now() const override;
};

// Seconds since midnight, 0 <= value < 86400, with hundredths.
double secondsOfDay(const TimeOfDay& t);

}  // namespace krm
