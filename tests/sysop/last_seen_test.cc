// When krm.log last saw each account.
#include "sysop/last_seen.h"

#include <gtest/gtest.h>

namespace krm::sysop {
namespace {

// The offset is subtracted to reach UTC: midnight at -04:30 is 04:30 UTC, so 16200 seconds. A
// stamp with no offset yields nullopt instead of being taken as UTC.
TEST(LastSeen, StampsWithTheirOffsetFromUtc) {
  struct Case {
    const char* stamp;
    std::optional<std::time_t> want;
  };
  for (const Case& c :
       {Case{"1970-01-01T00:00:00+00:00", 0}, Case{"1970-01-01T01:00:00+01:00", 0},
        Case{"1970-01-01T00:00:00-04:30", 16200}, Case{"2026-12-24T20:04:16+00:00", 1798142656},
        Case{"2026-12-24T20:04:16", std::nullopt}, Case{"2026-13-24T20:04:16+00:00", std::nullopt},
        Case{"2026-12-24 20:04:16+00:00", std::nullopt},
        Case{"2026-12-24T2x:04:16+00:00", std::nullopt}}) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(parseLogStamp(c.stamp), c.want);
  }
}

// Latest means the greatest time, not the last line: account 77 keeps 100 although a line stamped
// 50 follows.
TEST(LastSeen, TheLatestLineOfEachAccountCounts) {
  // The quoted name on account 12's line contains "account 99 ", which must not be read as the
  // account field.
  const auto seen = lastSeenByAccount(
      "1970-01-01T00:01:40+00:00 node 3 account 77 \"Rex\": visit start\n"
      "1970-01-01T00:00:50+00:00 node - account 77 \"Rex\": visit end: quit\n"
      "1970-01-01T00:03:20+00:00 node 1 account 12 \"A account 99 \": visit start\n"
      "1970-01-01T00:05:00+00:00 node 0 account 0 \"krm-sysop maint\": daily turn run\n"
      "garbage account 5 line\n"
      "1970-01-01T00:06:40+00:00 node 1 account x \"bad\": visit start");
  // Comparing the whole map also catches stray entries, such as 0, 5 or 99.
  EXPECT_EQ(seen, (std::map<long long, std::time_t>{{12, 200}, {77, 100}}));
}

}  // namespace
}  // namespace krm::sysop
