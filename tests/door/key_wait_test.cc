// The limits every prompt watches: idleness and, from the first menu on, the time limit.
#include "door/key_wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "door/input.h"
#include "door/notice.h"
#include "door/output.h"
#include "door/session.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"
#include "support/timed_caller.h"

namespace krm {
namespace {

struct Fixture {
  Fixture(double idleSeconds, double minutes) {
    door.idleLimitSeconds = idleSeconds;
    readCommandLine(door, {"7", "80", std::to_string(minutes), "tty", "Rex"});
  }
  test::FakeClock clock;
  test::TimedCaller term{clock};
  Door door{term, clock};
};

const std::string kWarning =
    "\r\nAre you still there? Press a key within 60 seconds, or the door closes.\r\n";
const std::string kClosing =
    "\r\nNo key for 5 minutes: the door closes now. Your orders are saved.\r\n";

TEST(IdleLimit, SilentCallerIsWarnedAMinuteBeforeAndLetGoAfterFiveMinutes) {
  // One case per kind of prompt that waits for the caller.
  struct Prompt {
    const char* name;
    void (*ask)(Door&);
    const char* before;  // what the prompt shows before it waits
  };
  const Prompt prompts[] = {
      {"menu choice", [](Door& d) { readChoice(d, "QX"); }, ""},
      {"yes/no", [](Door& d) { askYesNo(d); }, ""},
      {"pause", [](Door& d) { pausePrompt(d); }, "[PAUSE]"},
      {"line entry",
       [](Door& d) {
         std::string t;
         readLine(d, t, 20, false);
       },
       ""},
  };
  for (const Prompt& p : prompts) {
    SCOPED_TRACE(p.name);
    Fixture f(300, 60);
    p.ask(f.door);
    EXPECT_TRUE(f.door.session.sessionOver);
    EXPECT_EQ(f.door.session.ended, SessionEnd::kIdle);
    EXPECT_DOUBLE_EQ(f.term.waited, 300);
    EXPECT_EQ(test::visible(f.term.output),
              test::visible(std::string(p.before) + kWarning + kClosing));
  }
}

TEST(IdleLimit, EveryKeyStartsTheCountAgain) {
  Fixture f(300, 60);
  // Keys the question ignores at 250 s (after the warning) and 290 s after that: no wait
  // reaches the limit.
  f.term.key('x', 250);
  f.term.key('x', 290);
  f.term.key('Y', 10);
  EXPECT_TRUE(askYesNo(f.door));
  EXPECT_FALSE(f.door.session.sessionOver);
  // The warning came in both long waits.
  EXPECT_EQ(test::visible(f.term.output), test::visible(kWarning + kWarning + "Yes\r\n"));
}

TEST(IdleLimit, ALineEntryShowsWhatWasTypedAgainAfterTheWarning) {
  Fixture f(300, 60);
  f.term.key('a', 1);
  f.term.key('b', 1);
  f.term.key('c', 250);
  f.term.key('\r', 1);
  std::string text;
  readLine(f.door, text, 20, false);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(test::visible(f.term.output), test::visible("ab" + kWarning + "abc"));
}

TEST(IdleLimit, KeyJustBeforeTheWarningShowsNone) {
  Fixture f(300, 60);
  f.term.key('Y', 239.9);
  EXPECT_TRUE(askYesNo(f.door));
  EXPECT_EQ(f.term.output, "Yes\r\n");
}

TEST(IdleLimit, ShortLimitWarnsAQuarterBeforeAndZeroTurnsItOff) {
  {
    Fixture f(3, 60);
    pausePrompt(f.door);
    EXPECT_EQ(f.door.session.ended, SessionEnd::kIdle);
    EXPECT_DOUBLE_EQ(f.term.waited, 3);
    EXPECT_NE(f.term.output.find("within 1 second,"), std::string::npos) << f.term.output;
    EXPECT_NE(f.term.output.find("No key for 3 seconds"), std::string::npos) << f.term.output;
  }
  {
    Fixture f(0, 60);
    f.term.key('Y', 5000);
    EXPECT_TRUE(askYesNo(f.door));
    EXPECT_FALSE(f.door.session.sessionOver);
    EXPECT_EQ(f.term.output, "Yes\r\n");
  }
}

TEST(IdleLimit, AcrossMidnightTheWaitStillCounts) {
  Fixture f(300, 600);
  f.clock.setTime(23, 58, 0);
  pausePrompt(f.door);
  EXPECT_EQ(f.door.session.ended, SessionEnd::kIdle);
  EXPECT_DOUBLE_EQ(f.term.waited, 300);
}

TEST(TimeLimit, BeforeTheFirstMenuOnlyIdlenessEndsAWait) {
  Fixture f(300, 1);  // one minute, but no menu yet
  f.term.key('Y', 200);
  EXPECT_TRUE(askYesNo(f.door));
  EXPECT_FALSE(f.door.session.sessionOver);
}

TEST(TimeLimit, APromptInsideACommandEndsTheVisitWhenTheTimeIsUsedUp) {
  Fixture f(300, 3);     // three minutes
  showTimeLeft(f.door);  // the first menu
  f.term.output.clear();
  f.term.key('5', 190);  // the caller's key would come after the three minutes
  std::string text;
  readLine(f.door, text, 3, true);
  EXPECT_EQ(text, "");
  EXPECT_EQ(f.door.session.ended, SessionEnd::kTimeUsedUp);
  // The warning two minutes before, then the end at 3:00.01, not at the idle limit.
  EXPECT_EQ(test::visible(f.term.output),
            test::visible("\r\nYour time is nearly used up, sir: 2 minutes left.\r\n"
                          "\r\nTime expired.\r\n"));
  EXPECT_NEAR(f.term.waited, 180.01, 0.02);
  // The menu that follows shows nothing, and so no negative time.
  showTimeLeft(f.door);
  EXPECT_EQ(f.term.output.find("Time left="), std::string::npos);
}

TEST(TimeLimit, AKeyTypedAheadIsStillTaken) {
  Fixture f(300, 1);
  showTimeLeft(f.door);
  f.clock.advance(120);  // the time ran out during a long command
  f.term.key('Y', 0);
  EXPECT_TRUE(askYesNo(f.door));
  // The next prompt that has to wait ends the visit.
  pausePrompt(f.door);
  EXPECT_EQ(f.door.session.ended, SessionEnd::kTimeUsedUp);
}

TEST(TimeLimit, NoWarningForAVisitThatStartsWithLessThanTwoMinutes) {
  Fixture f(300, 1.5);
  showTimeLeft(f.door);
  pausePrompt(f.door);
  EXPECT_EQ(test::visible(f.term.output), test::visible("[PAUSE]\r\nTime expired.\r\n"));
}

TEST(LinkWithoutTimedWaits, KeysComeAsBeforeAndNoLimitFires) {
  // A link that cannot wait for a limited time just waits; the visit runs as it always did.
  test::ScriptedTerminal term("Y");
  test::FakeClock clock;
  Door door(term, clock);
  readCommandLine(door, {"7", "80", "60", "tty", "Rex"});
  showTimeLeft(door);
  clock.advance(7200);
  EXPECT_TRUE(askYesNo(door));
  EXPECT_EQ(term.output(), "Yes\r\n");
}

struct WrapCase {
  const char* text;
  int width;
  std::vector<std::string> lines;
};

class WrapNoticeTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapNoticeTest, BreaksAtBlanksBeforeTheLastColumn) {
  EXPECT_EQ(wrapNotice(GetParam().text, GetParam().width), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Widths, WrapNoticeTest,
                         ::testing::Values(WrapCase{"one two three", 80, {"one two three"}},
                                           WrapCase{"one two three", 8, {"one two", "three"}},
                                           WrapCase{"one two three", 7, {"one", "two", "three"}},
                                           WrapCase{"abcdefghij k", 5, {"abcd", "efgh", "ij k"}},
                                           WrapCase{"  spaced   out  ", 40, {"spaced out"}},
                                           WrapCase{"", 40, {""}},
                                           WrapCase{"ab cd", 2, {"a", "b", "c", "d"}}));

}  // namespace
}  // namespace krm
