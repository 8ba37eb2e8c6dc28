/*
 * Checks the conversion of a time of day to seconds since midnight against fixed values, and the
 * system clock against the C library's local time.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace krm {
namespace {

struct SecondsCase {
  TimeOfDay t;
  double seconds;
};

class SecondsOfDayTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsOfDayTest, CountsFromMidnightWithHundredths) {
  EXPECT_DOUBLE_EQ(secondsOfDay(GetParam().t), GetParam().seconds);
}

// 1:02:03.45 is 3600 + 120 + 3 + 0.45 = 3723.45, and the last hundredth of the day still lies
// below 86400.
INSTANTIATE_TEST_SUITE_P(Times, SecondsOfDayTest,
                         ::testing::Values(SecondsCase{{0, 0, 0, 0, 1}, 0},
                                           SecondsCase{{0, 0, 0, 1, 1}, 0.01},
                                           SecondsCase{{1, 2, 3, 45, 1}, 3723.45},
                                           SecondsCase{{12, 0, 0, 0, 1}, 43200},
                                           SecondsCase{{23, 59, 59, 99, 1}, 86399.99}));

TEST(SystemClock, AgreesWithTheLocalTime) {
  SystemClock clock;
  // Retried when a minute boundary falls between the two readings.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TimeOfDay t = clock.now();
    if (t.minute != local.tm_min) continue;
    EXPECT_EQ(t.hour, local.tm_hour);
    EXPECT_EQ(t.dayOfMonth, local.tm_mday);
    // The second may move on between the two readings, so it is only held to its range, not
    // compared with local.
    EXPECT_GE(t.second, 0);
    EXPECT_LE(t.second, 59);
    EXPECT_GE(t.hundredths, 0);
    EXPECT_LE(t.hundredths, 99);
    double s = secondsOfDay(t);
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 86400);
    return;
  }
  FAIL() << "the minute kept changing between readings";
}

TEST(SystemClock, HundredthsMove) {
  SystemClock clock;
  double first = secondsOfDay(clock.now());
  double later = first;
  // Waits up to 1000 pauses of 2 ms, about two seconds. A clock that moved in whole seconds would
  // also change in that time, but by 1.0 or more, which the last check refuses.
  for (int i = 0; i < 1000 && later == first; ++i) {
    timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
    later = secondsOfDay(clock.now());
  }
  EXPECT_NE(later, first);
  // Below one second apart (or across midnight): the hundredths come from the real time.
  EXPECT_TRUE(later - first < 1.0 || later < first);
}

}  // namespace
}  // namespace krm
