#include "base/clock.h"

#include <time.h>

namespace krm {

TimeOfDay SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second (tm_sec 60) would push the time of day to 86400; the day is 86399.99 long.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  t.dayOfMonth = local.tm_mday;
  return t;
}

double secondsOfDay(const TimeOfDay& t) {
  return 3600.0 * t.hour + 60.0 * t.minute + t.second + t.hundredths / 100.0;
}

}  // namespace krm
