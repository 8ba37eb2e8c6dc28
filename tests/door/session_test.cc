/*
 * Checks how the door's command line becomes session state, and how that state and the clock give
 * the time left. A test passes words to readCommandLine, reads door.session, moves the fake clock
 * and compares the exact text on the scripted terminal. The time tests need a successful
 * readCommandLine first, because it stores the start time and the allowance that secondsLeft and
 * showTimeLeft work from. Numbers that can't be read don't refuse the visit; they fall back to a
 * value, and the tables pin down which.
 */
#include "door/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/output.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

namespace krm {
namespace {

using Args = std::vector<std::string>;

// Members are built in the order they are declared, so term and clock must stay above door, which
// is constructed from them.
struct SessionFixture : ::testing::Test {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door{term, clock};
};

using ReadCommandLine = SessionFixture;

// The order is account, width, minutes, terminal type, name. The name is the fifth word, so four
// words are one too few.
TEST_F(ReadCommandLine, FourParametersAreMissingOne) {
  EXPECT_FALSE(readCommandLine(door, {"1003", "80", "60", "ansi"}));
  EXPECT_EQ(term.output(), "Missing parameter!\r\n");
}

TEST_F(ReadCommandLine, NoParametersAtAll) {
  EXPECT_FALSE(readCommandLine(door, {}));
  EXPECT_EQ(term.output(), "Missing parameter!\r\n");
}

TEST_F(ReadCommandLine, MissingParameterReachesTheCallerEvenAfterASessionEnded) {
  // The message bypasses the session: nothing of it is set up yet.
  door.session.sessionOver = true;
  // A finished session silences showTimeLeft, as a later test shows, so seeing this text proves
  // that it takes another way out.
  EXPECT_FALSE(readCommandLine(door, {"1", "2"}));
  EXPECT_EQ(term.output(), "Missing parameter!\r\n");
}

TEST_F(ReadCommandLine, FiveParametersStartTheSession) {
  // The clock is set before the call because the start time is taken during it: 14:30:15 and 25
  // hundredths give 52215.25 seconds since midnight.
  clock.setTime(14, 30, 15, 25);
  ASSERT_TRUE(readCommandLine(door, {"1003", "80", "60", "ansi", "ALICE"}));
  EXPECT_EQ(door.session.callerAccount, 1003);
  EXPECT_EQ(door.session.callerName, "ALICE");
  EXPECT_EQ(door.session.screenWidth, 80);
  EXPECT_DOUBLE_EQ(door.session.secondsAllowed, 3600);
  EXPECT_TRUE(door.session.ansiEnabled);
  EXPECT_FALSE(door.session.sessionOver);
  EXPECT_FALSE(door.session.timeShown);
  EXPECT_DOUBLE_EQ(door.session.sessionStart, 14 * 3600 + 30 * 60 + 15.25);
  EXPECT_EQ(term.output(), "");
}

// The words follow four fixed parameters, so the first one here is the fifth on the command line.
struct NameCase {
  Args words;
  const char* name;
};

class CallerNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CallerNameTest, JoinsTheWordsWithUnderscores) {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  Args args = {"1", "80", "10", "ansi"};
  args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
  ASSERT_TRUE(readCommandLine(door, args));
  EXPECT_EQ(door.session.callerName, GetParam().name);
}

// Up to three words are joined; four or more give an empty name, yet the command line is still
// accepted. The result is cut to 25 characters, underscores included: 20 letters, "_" and "UVWX"
// make 25, so "YZ12" is lost.
INSTANTIATE_TEST_SUITE_P(
    Names, CallerNameTest,
    ::testing::Values(NameCase{{"JOHN", "Q", "PUBLIC"}, "JOHN_Q_PUBLIC"},
                      NameCase{{"JOHN", "PUBLIC"}, "JOHN_PUBLIC"},
                      NameCase{{"JOHN", "Q", "PUBLIC", "JR"}, ""},
                      NameCase{{"A", "B", "C", "D", "E"}, ""},
                      // cut in the middle of a word
                      NameCase{{"ABCDEFGHIJKLMNOPQRST", "UVWXYZ12"}, "ABCDEFGHIJKLMNOPQRST_UVWX"},
                      // cut right after the "_"
                      NameCase{{"ABCDEFGHIJKLMNOPQRSTUVWX", "YZ"}, "ABCDEFGHIJKLMNOPQRSTUVWX_"},
                      // a first word of 25 leaves no room for anything else
                      NameCase{{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "Q", "R"},
                               "ABCDEFGHIJKLMNOPQRSTUVWXY"}));

struct NumberParamCase {
  const char* text;
  int value;
};

class AccountParamTest : public ::testing::TestWithParam<NumberParamCase> {};

// Text that is no whole number gives account 0 instead of a failure, so the call must still return
// true.
TEST_P(AccountParamTest, ReadAsAWholeNumberIn16Bits) {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  ASSERT_TRUE(readCommandLine(door, {GetParam().text, "80", "10", "x", "NAME"}));
  EXPECT_EQ(door.session.callerAccount, GetParam().value);
}

// Leading blanks and a single sign are allowed, but any trailing character voids the number.
// Values wrap to signed 16 bits: 70000 - 65536 = 4464, and 32768 becomes -32768.
INSTANTIATE_TEST_SUITE_P(Accounts, AccountParamTest,
                         ::testing::Values(NumberParamCase{"1003", 1003},
                                           NumberParamCase{"  -5", -5}, NumberParamCase{"+7", 7},
                                           NumberParamCase{"abc", 0}, NumberParamCase{"12x", 0},
                                           NumberParamCase{"", 0}, NumberParamCase{"70000", 4464},
                                           NumberParamCase{"32768", -32768},
                                           // digits only: a "$" number is no account
                                           NumberParamCase{"$65", 0}, NumberParamCase{"-$10", 0},
                                           NumberParamCase{"$FFFF", 0}, NumberParamCase{"+-5", 0},
                                           NumberParamCase{"0x65", 0}, NumberParamCase{"1e2", 0}));

class WidthParamTest : public ::testing::TestWithParam<NumberParamCase> {};

TEST_P(WidthParamTest, KeepsTheLow8Bits) {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  ASSERT_TRUE(readCommandLine(door, {"1", GetParam().text, "10", "x", "NAME"}));
  EXPECT_EQ(door.session.screenWidth, GetParam().value);
}

// The cut to 8 bits comes before the check for unusable widths: 300 - 256 = 44 is kept, while 257
// becomes 1 and then 80. Unreadable text counts as 0, so it ends at 80 too.
INSTANTIATE_TEST_SUITE_P(Widths, WidthParamTest,
                         ::testing::Values(NumberParamCase{"80", 80}, NumberParamCase{"40", 40},
                                           NumberParamCase{"2", 2}, NumberParamCase{"300", 44},
                                           NumberParamCase{"-1", 255},
                                           // widths that could not show a single column become 80
                                           NumberParamCase{"0", 80}, NumberParamCase{"1", 80},
                                           NumberParamCase{"256", 80}, NumberParamCase{"257", 80},
                                           NumberParamCase{"wide", 80}, NumberParamCase{"$28", 80},
                                           NumberParamCase{"+$28", 80}));

struct MinutesCase {
  const char* text;
  double seconds;
};

class MinutesParamTest : public ::testing::TestWithParam<MinutesCase> {};

TEST_P(MinutesParamTest, MinutesBecomeSecondsAllowed) {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  ASSERT_TRUE(readCommandLine(door, {"1", "80", GetParam().text, "x", "NAME"}));
  EXPECT_DOUBLE_EQ(door.session.secondsAllowed, GetParam().seconds);
}

// Minutes may have a fraction, so 1.5 gives 90 seconds. Trailing text voids the number, and a
// negative value is kept, not raised to zero.
INSTANTIATE_TEST_SUITE_P(Minutes, MinutesParamTest,
                         ::testing::Values(MinutesCase{"60", 3600}, MinutesCase{"1.5", 90},
                                           MinutesCase{"  2", 120}, MinutesCase{"0", 0},
                                           MinutesCase{"abc", 0}, MinutesCase{"5min", 0},
                                           MinutesCase{"-1", -60}));

struct TerminalTypeCase {
  const char* text;
  bool ansi;
};

class TerminalTypeTest : public ::testing::TestWithParam<TerminalTypeCase> {};

TEST_P(TerminalTypeTest, OnlyLowerCaseAnsiTurnsColoursOn) {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  ASSERT_TRUE(readCommandLine(door, {"1", "80", "10", GetParam().text, "NAME"}));
  EXPECT_EQ(door.session.ansiEnabled, GetParam().ansi);
  // The flag is also checked through its effect: with colours on, the line end carries an escape
  // between its CR and LF.
  writeLine(door, "Yes");
  EXPECT_EQ(term.output(), GetParam().ansi ? "Yes\r\x1b[31m\n" : "Yes\r\n");
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypeTest,
                         ::testing::Values(TerminalTypeCase{"ansi", true},
                                           TerminalTypeCase{"ANSI", false},
                                           TerminalTypeCase{"Ansi", false},
                                           TerminalTypeCase{"ansi ", false},
                                           TerminalTypeCase{"ascii", false}));

struct SessionClock : SessionFixture {
  // ASSERT_TRUE needs a function returning void, and its failure leaves only start, not the
  // calling test. The type "x" keeps colour escapes out of the expected output.
  void start(const char* minutes) {
    ASSERT_TRUE(readCommandLine(door, {"1", "80", minutes, "x", "NAME"}));
  }
};

TEST_F(SessionClock, ClockSecondsIncludesHundredths) {
  clock.setTime(1, 2, 3, 45);
  EXPECT_DOUBLE_EQ(clockSeconds(door), 3723.45);
}

TEST_F(SessionClock, SecondsLeftCountsDown) {
  clock.setTime(12, 0, 0);
  start("10");
  EXPECT_DOUBLE_EQ(secondsLeft(door), 600);
  clock.advance(100.5);
  EXPECT_NEAR(secondsLeft(door), 499.5, 1e-9);
}

// The start is 86340 and the clock then reads 60, so the start moves back a day to -60: 120
// seconds used, 480 left. Asking again must not take off a second day, or the caller would lose
// 86400 seconds.
TEST_F(SessionClock, MidnightMovesTheStartBackOnce) {
  clock.setTime(23, 59, 0);
  start("10");
  clock.advance(120);  // 00:01:00
  EXPECT_NEAR(secondsLeft(door), 480, 1e-9);
  EXPECT_NEAR(secondsLeft(door), 480, 1e-9);
  EXPECT_NEAR(door.session.sessionStart, 23 * 3600 + 59 * 60 - 86400, 1e-9);
  clock.advance(60);
  EXPECT_NEAR(secondsLeft(door), 420, 1e-9);
}

// The first call only sets timeShown; the line appears from the second call on.
TEST_F(SessionClock, FirstShowTimeLeftSendsNothing) {
  start("10");
  showTimeLeft(door);
  EXPECT_TRUE(door.session.timeShown);
  EXPECT_EQ(term.output(), "");
  showTimeLeft(door);
  EXPECT_EQ(term.output(), "Time left=00:10:00\r\n");
  EXPECT_FALSE(door.session.sessionOver);
}

struct TimeLeftCase {
  double allowed;  // seconds
  double used;     // seconds passed since the start
  const char* shown;
  bool expired;
};

class ShowTimeLeftTest : public ::testing::TestWithParam<TimeLeftCase> {};

TEST_P(ShowTimeLeftTest, ShowsTheRemainderAndEndsTheSessionBelowZero) {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  ASSERT_TRUE(readCommandLine(door, {"1", "80", "10", "x", "NAME"}));
  // Setting the allowance directly gives exact seconds without going through the minutes
  // parameter.
  door.session.secondsAllowed = GetParam().allowed;
  // This uses up the silent first call, so that the one after the clock moves prints its line.
  showTimeLeft(door);
  term.takeOutput();
  clock.advance(GetParam().used);
  showTimeLeft(door);
  std::string expected = std::string("Time left=") + GetParam().shown + "\r\n";
  if (GetParam().expired) expected += "\r\nTime expired.\r\n";
  EXPECT_EQ(term.takeOutput(), expected);
  EXPECT_EQ(door.session.sessionOver, GetParam().expired);
}

// Fractions are dropped towards zero: 59.9 shows as 59 and -5.3 as -5. At -75 seconds the minutes
// carry the sign, giving "00:-1:15". Expiry looks at the unrounded value, so -0.01 ends the
// session though it shows as zero, while exactly 0 does not.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, ShowTimeLeftTest,
                         ::testing::Values(TimeLeftCase{3725, 0, "01:02:05", false},
                                           TimeLeftCase{60, 0.1, "00:00:59", false},
                                           TimeLeftCase{360000, 0, "100:00:00", false},
                                           TimeLeftCase{60, 65.3, "00:00:-5", true},
                                           TimeLeftCase{60, 135, "00:-1:15", true},
                                           TimeLeftCase{60, 60, "00:00:00", false},
                                           TimeLeftCase{60, 60.01, "00:00:00", true}));

TEST_F(SessionClock, NoTimeAtAllEndsTheFirstShowWithTimeExpired) {
  start("0");
  // Exactly zero seconds left is not yet expired, so the clock must move a little.
  clock.advance(0.01);
  showTimeLeft(door);
  // The time left line waits for the second call; the expiry lines do not.
  EXPECT_EQ(term.output(), "\r\nTime expired.\r\n");
  EXPECT_TRUE(door.session.sessionOver);
}

TEST_F(SessionClock, ExpiredSessionStillCountsButSendsNothing) {
  start("1");
  // With the silent first call used up here, the empty output below can only come from
  // sessionOver.
  showTimeLeft(door);
  door.session.sessionOver = true;
  showTimeLeft(door);
  EXPECT_EQ(term.output(), "");
  EXPECT_TRUE(door.session.sessionOver);
}

// From 23:50 to 00:10 is 20 minutes, which leaves 10 of the 30.
TEST_F(SessionClock, VisitAcrossMidnightKeepsItsTime) {
  clock.setTime(23, 50, 0);
  start("30");
  showTimeLeft(door);
  clock.advance(20 * 60);  // 00:10:00
  showTimeLeft(door);
  EXPECT_EQ(term.output(), "Time left=00:10:00\r\n");
  EXPECT_FALSE(door.session.sessionOver);
}

}  // namespace
}  // namespace krm
