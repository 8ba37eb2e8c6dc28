/*
 * Checks the visit log from the text of one line up to the file on disk. The stamp and line tests
 * call localTimeStamp and logLine directly with fixed input, while the log tests run a VisitLog in
 * a temporary game directory and then look at the file or at the collected reports. TZ belongs to
 * the whole process, so a TimeZone object has to be alive around any call whose local stamp is
 * compared as text.
 */
#include "state/visit_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/game_dir.h"

namespace krm {
namespace {

// Sets TZ for the test and puts the old one back.
class TimeZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  // tzset makes the C library take up the new zone.
  explicit TimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string old_;
  // Tells a TZ that was set to nothing from one that was not set; old_ is empty in both cases, but
  // the destructor must restore them differently.
  bool had_ = false;
};

TEST(VisitLogStamp, LocalTimeWithItsOffset) {
  const std::time_t t = 1798142656;  // 2026-12-24T20:04:16Z
  // POSIX TZ strings count hours west of Greenwich as positive, so CET-1 is written +01:00 and
  // EST5 is -05:00. The half-hour zone also carries the date over: 20:04 plus 5:30 is 01:34 on the
  // 25th.
  const std::pair<const char*, const char*> cases[] = {
      {"UTC0", "2026-12-24T20:04:16+00:00"},
      {"CET-1", "2026-12-24T21:04:16+01:00"},
      {"EST5", "2026-12-24T15:04:16-05:00"},
      {"IST-5:30", "2026-12-25T01:34:16+05:30"},
  };
  for (auto [tz, expected] : cases) {
    TimeZone zone(tz);
    EXPECT_EQ(localTimeStamp(t), expected) << tz;
  }
}

TEST(VisitLogLine, OneLineWhateverTheName) {
  const std::string stamp = "2026-12-24T20:04:16+00:00";
  EXPECT_EQ(logLine(stamp, {3, 77, "Rex"}, "visit start"),
            stamp + " node 3 account 77 \"Rex\": visit start\n");
  // Node 0 is printed as a dash, while a negative account number and an empty name are kept as
  // they are.
  EXPECT_EQ(logLine(stamp, {0, -5, ""}, "visit end: quit"),
            stamp + " node - account -5 \"\": visit end: quit\n");
  // Control bytes, quotes and backslashes cannot break the line or its quoting.
  EXPECT_EQ(logLine(stamp, {1, 7, "a\nb\"c\\d\x1b"}, "x"),
            stamp + " node 1 account 7 \"a\\x0Ab\\x22c\\x5Cd\\x1B\": x\n");
  // A newline in the event turns into a space, unlike one in the name, which is shown as \x0A.
  EXPECT_EQ(logLine(stamp, {1, 7, "R"}, "visit end: run-time error: a\nb"),
            stamp + " node 1 account 7 \"R\": visit end: run-time error: a b\n");
}

// C1 controls, raw or in UTF-8, would drive a sysop's terminal from the log as C0 ones would.
TEST(VisitLogLine, EightBitControlsAreShownNotSent) {
  const std::string stamp = "2026-12-24T20:04:16+00:00";
  const std::string head = stamp + " node 1 account 7 ";
  struct Case {
    const char* what;
    std::string name;
    std::string event;
    std::string line;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\x9B31m" in
  // one piece would be a single escape that is too large. The bounds tested are 0x80 and 0x9F, so
  // 0xA0 passes through, alone or after 0xC2.
  const Case cases[] = {
      {"raw CSI",
       "\x9B"
       "31m",
       "x", "\"\\x9B31m\": x"},
      {"raw C1 bounds", "\x80\x9F", "x", "\"\\x80\\x9F\": x"},
      {"UTF-8 CSI",
       "a\xC2\x9B"
       "2J",
       "x", "\"a\\xC2\\x9B2J\": x"},
      {"UTF-8 NEL", "\xC2\x85", "x", "\"\\xC2\\x85\": x"},
      {"UTF-8 C1 bounds", "\xC2\x80\xC2\x9F", "x", "\"\\xC2\\x80\\xC2\\x9F\": x"},
      // Printable letters above 127 stay as they are, in UTF-8 and in code page 437.
      {"UTF-8 letters", "\xC2\xA0\xC3\xA9", "x", "\"\xC2\xA0\xC3\xA9\": x"},
      {"code page 437 letters", "\x82\xA0", "x", "\"\\x82\xA0\": x"},
      {"a lone lead byte", "\xC2", "x", "\"\xC2\": x"},
      {"in the event", "R", "join: slot 2 as \"\x9B\xC2\x85\x1B\"",
       "\"R\": join: slot 2 as \"\\x9B\\xC2\\x85\\x1B\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logLine(stamp, {1, 7, c.name}, c.event), head + c.line + "\n") << c.what;
  }
}

TEST(VisitLog, AppendsToWhatIsThereAndSurvivesATruncation) {
  test::GameDir dir;
  dir.write(kVisitLogFile, "older line\n");
  {
    TimeZone zone("UTC0");
    VisitLog log(dir.path(), [] { return std::time_t{0}; });
    log.append({2, 9, "Ed"}, "visit start");
    // A rotation with copytruncate empties the file between two lines.
    dir.write(kVisitLogFile, "");
    // This line has to start at the beginning of the emptied file. A log that went on at its
    // earlier offset would leave a gap of zero bytes before it, and the exact comparison below
    // would fail.
    log.append({2, 9, "Ed"}, "visit end: quit");
    EXPECT_FALSE(log.failed());
  }
  EXPECT_EQ(dir.read(kVisitLogFile),
            "1970-01-01T00:00:00+00:00 node 2 account 9 \"Ed\": visit end: quit\n");
  // This log runs on the real clock and in the restored zone, so only the number of lines is
  // checked: the one kept from before and the new one.
  VisitLog again(dir.path());
  again.append({}, "x");
  const std::string text = dir.read(kVisitLogFile);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(VisitLog, AFailedWriteIsSkippedAndReportedOnce) {
  test::GameDir dir;
  std::vector<std::string> reports;
  // The directory is never created, so neither append can write its line.
  VisitLog log(dir / "no-such-directory", {}, [&](const std::string& r) { reports.push_back(r); });
  log.append({1, 1, "A"}, "visit start");
  log.append({1, 1, "A"}, "visit end: quit");
  EXPECT_TRUE(log.failed());
  EXPECT_TRUE(reports.empty()) << "reported at the end, not at every line";
  log.reportFailure();
  log.reportFailure();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("krm.log"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("No such file or directory"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0].find('\n'), std::string::npos);
}

TEST(VisitLog, AReportThatThrowsNeverBreaksTheVisit) {
  test::GameDir dir;
  VisitLog log(dir / "missing", {}, [](const std::string&) { throw std::runtime_error("full"); });
  // The append must fail first, or reportFailure would have nothing to report and the throwing
  // callback would not be reached.
  log.append({}, "x");
  EXPECT_NO_THROW(log.reportFailure());
}

}  // namespace
}  // namespace krm
