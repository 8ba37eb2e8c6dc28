/*
 * Checks how key presses become answers, lines and menu choices, what is echoed on the way, and
 * how each prompt ends once the caller is gone. A test builds its own StagedDoor, queues bytes on
 * d.term, calls a routine, then compares the result, the output and often the number of keys left
 * unread. Reading past the end of the script counts as a lost link and sets sessionOver, so the
 * rows for normal entries must include the key that finishes them.
 */
#include "door/input.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_fixture.h"
#include "door/output.h"
#include "support/scripted_terminal.h"

namespace krm {
namespace {

using test::StagedDoor;
using test::visible;

TEST(ReadKey, ReturnsEachByteWithoutEcho) {
  StagedDoor d;
  d.term.keys("a\xff\x00", {});
  // Queued separately because a zero byte inside a literal ends the text when it is read as a C
  // string.
  d.term.key('\0');
  EXPECT_EQ(readKey(d.door), 'a');
  // The byte must arrive as 255; passed through a signed char it would compare as -1.
  EXPECT_EQ(readKey(d.door), 0xff);
  EXPECT_EQ(readKey(d.door), 0);
  EXPECT_EQ(d.term.output, "");
  EXPECT_FALSE(d.door.session.sessionOver);
}

// 13 is the key that finishes a line entry, so a loop reading keys comes to its end after a lost
// link instead of waiting on.
TEST(ReadKey, LostLinkEndsTheSessionWithEnter) {
  StagedDoor d;
  EXPECT_EQ(readKey(d.door), 13);
  EXPECT_TRUE(d.door.session.sessionOver);
}

TEST(KeyWaiting, ReportsTypedKeysAndNothingAfterTheLinkIsLost) {
  StagedDoor d;
  EXPECT_FALSE(keyWaiting(d.door));
  d.term.key('x');
  EXPECT_TRUE(keyWaiting(d.door));
  readKey(d.door);
  readKey(d.door);  // the link goes
  // Queued after the loss so that sessionOver, not an empty queue, must be what makes keyWaiting
  // answer false.
  d.term.key('y');
  EXPECT_FALSE(keyWaiting(d.door));
}

TEST(PausePrompt, ShowsWaitsAndErases) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  d.term.keys("xy");
  pausePrompt(d.door);
  std::string erase;
  // One round for each of the seven characters of [PAUSE]: step back, overwrite with a blank, step
  // back again. The colour escapes take up no column and need no erasing.
  for (int i = 0; i < 7; ++i) erase += "\b \b";
  EXPECT_EQ(visible(d.term.output), visible("\x1b[34m[PAUSE]\x1b[31m" + erase));
  EXPECT_EQ(d.term.keysLeft(), 1u);
}

TEST(PausePrompt, NothingOnceTheSessionIsOver) {
  StagedDoor d;
  d.term.key('x');
  d.door.session.sessionOver = true;
  pausePrompt(d.door);
  EXPECT_EQ(d.term.output, "");
  EXPECT_EQ(d.term.keysLeft(), 1u);
}

struct YesNoCase {
  const char* keys;
  bool answer;
  const char* echo;
  size_t keysLeft;
};

class AskYesNoTest : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(AskYesNoTest, OnlyYSaysYes) {
  StagedDoor d;
  d.term.keys(GetParam().keys);
  EXPECT_EQ(askYesNo(d.door), GetParam().answer);
  EXPECT_EQ(d.term.output, GetParam().echo);
  EXPECT_EQ(d.term.keysLeft(), GetParam().keysLeft);
  EXPECT_FALSE(d.door.session.sessionOver);
}

// Only Y, N and Enter answer, in either case for the letters; other keys are passed over without
// an echo, so "x1 \x1bY" shows just Yes. A line feed is not Enter: "\nqn" is answered by the n. A
// key after the answer stays queued for the next prompt.
INSTANTIATE_TEST_SUITE_P(
    Keys, AskYesNoTest,
    ::testing::Values(YesNoCase{"y", true, "Yes\r\n", 0}, YesNoCase{"Y", true, "Yes\r\n", 0},
                      YesNoCase{"n", false, "No\r\n", 0}, YesNoCase{"N", false, "No\r\n", 0},
                      YesNoCase{"\r", false, "No\r\n", 0},
                      YesNoCase{"x1 \x1bY", true, "Yes\r\n", 0},
                      YesNoCase{"\nqn", false, "No\r\n", 0}, YesNoCase{"yn", true, "Yes\r\n", 1}));

TEST(AskYesNo, AnsiSelectsColourOneFirst) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  d.term.key('Y');
  EXPECT_TRUE(askYesNo(d.door));
  // Colour 1 is escape 32. The 31 before the line feed comes from the line end and puts colour 0
  // back for whatever follows.
  EXPECT_EQ(visible(d.term.output), visible("\x1b[32mYes\r\x1b[31m\n"));
}

TEST(AskYesNo, NoOnceTheSessionIsOverWithoutReadingAKey) {
  StagedDoor d;
  d.term.key('Y');
  d.door.session.sessionOver = true;
  EXPECT_FALSE(askYesNo(d.door));
  EXPECT_EQ(d.term.keysLeft(), 1u);
  EXPECT_EQ(d.term.output, "");
}

// Neither key is an answer, so the third read finds the link gone. The answer is false, but no
// "No" is echoed because the session is already over.
TEST(AskYesNo, CallerHangsUpWhileAsked) {
  StagedDoor d;
  d.term.keys("ab");
  EXPECT_FALSE(askYesNo(d.door));
  EXPECT_TRUE(d.door.session.sessionOver);
  EXPECT_EQ(d.term.output, "");
}

struct LineCase {
  const char* keys;
  int maxLength;
  bool upper;
  const char* text;
  const char* echo;
};

class ReadLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLineTest, EditsTheLine) {
  StagedDoor d;
  d.term.keys(GetParam().keys);
  // Starts filled to show that readLine discards the old text instead of appending to it.
  std::string text = "old contents";
  readLine(d.door, text, GetParam().maxLength, GetParam().upper);
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(visible(d.term.output), visible(GetParam().echo));
  EXPECT_FALSE(d.door.session.sessionOver);
  EXPECT_EQ(d.term.keysLeft(), 0u);
}

// A key beyond maxLength is dropped without an echo, so in "abcd\b" the backspace removes the c
// and leaves ab. Ctrl-X (\x18) erases character by character, and erasing an empty line sends
// nothing. \x0e ends the entry just as Enter does, while the other control bytes in the table are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Editing, ReadLineTest,
    ::testing::Values(
        LineCase{"abc\r", 3, false, "abc", "abc"}, LineCase{"abcd\r", 3, false, "abc", "abc"},
        LineCase{"abcd\b\r", 3, false, "ab", "abc\b \b"},
        LineCase{"abc\x18\r", 3, false, "", "abc\b \b\b \b\b \b"},
        LineCase{"ab\x18xy\r", 3, false, "xy", "ab\b \b\b \bxy"},
        LineCase{"\b\x18q\r", 3, false, "q", "q"}, LineCase{"ab\bc\r", 3, false, "ac", "ab\b \bc"},
        LineCase{"12\x0e", 3, false, "12", "12"}, LineCase{"\r", 3, false, "", ""},
        LineCase{"abc\r", 3, true, "ABC", "ABC"}, LineCase{"aBz{\r", 9, true, "ABZ{", "ABZ{"},
        LineCase{"Alice\r", 20, false, "Alice", "Alice"},
        LineCase{"a\x01\t\x1b\nb\r", 9, false, "ab", "ab"},
        // DEL, what the Backspace key of most terminals sends, erases like backspace.
        LineCase{"ab\x7f\r", 3, false, "a", "ab\b \b"}, LineCase{"\x7f\x7fq\r", 3, false, "q", "q"},
        LineCase{"~ }\r", 9, false, "~ }", "~ }"}, LineCase{"ab\r", 0, false, "", ""}));

TEST(ReadLine, EmptyAtOnceOnceTheSessionIsOver) {
  StagedDoor d;
  d.term.keys("abc\r");
  d.door.session.sessionOver = true;
  std::string text = "old";
  readLine(d.door, text, 9, false);
  EXPECT_EQ(text, "");
  EXPECT_EQ(d.term.keysLeft(), 4u);
}

// The text typed before the loss is kept, so a caller has to look at sessionOver to tell a
// finished line from a broken one.
TEST(ReadLine, CallerHangsUpMidLine) {
  StagedDoor d;
  d.term.keys("ab");
  std::string text;
  readLine(d.door, text, 9, false);
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(d.door.session.sessionOver);
}

// Erasing 80 characters takes 80 * 3 = 240 bytes, more than the 160 that one write keeps, so the
// erase cannot go out as a single write.
TEST(ReadLine, LongLineErasedByCtrlXLosesNothingToTheWriteCut) {
  StagedDoor d;
  d.term.keys(std::string(80, 'm') + "\x18\r");
  std::string text;
  readLine(d.door, text, 80, false);
  EXPECT_EQ(text, "");
  std::string erase;
  for (int i = 0; i < 80; ++i) erase += "\b \b";
  EXPECT_EQ(d.term.output, std::string(80, 'm') + erase);
}

// Each key: its byte and the seconds that pass before it arrives.
struct TimedKey {
  char key;
  double delay;
};

struct IdleCase {
  const char* name;
  std::vector<TimedKey> keys;
  const char* text;
  bool over;
  size_t keysLeft;
};

class IdleLimitTest : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleLimitTest, CountsFromTheStartOfTheEntry) {
  StagedDoor d;
  for (const TimedKey& k : GetParam().keys) d.term.key(k.key, {}, k.delay);
  std::string text;
  readLine(d.door, text, 9, false);
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(d.door.session.sessionOver, GetParam().over);
  EXPECT_EQ(d.term.keysLeft(), GetParam().keysLeft);
}

// The limit is 300 seconds and must be exceeded: 300 passes, 301 does not. The late key still
// takes effect before the session ends. Delays add up over the whole entry, so 100 + 100 + 100 + 1
// is too long although no single wait was. Byte 1 starts the count again: 200 + 50 + 260 would be
// over, but only the last 260 count.
INSTANTIATE_TEST_SUITE_P(
    Timings, IdleLimitTest,
    ::testing::Values(
        IdleCase{"ExactlyThreeHundred", {{'a', 300}, {'\r', 0}}, "a", false, 0},
        IdleCase{
            "LateKeyIsTakenThenTheSessionEnds", {{'a', 301}, {'b', 0}, {'\r', 0}}, "a", true, 2},
        IdleCase{"SlowTypingStillCountsFromTheStart",
                 {{'a', 100}, {'b', 100}, {'c', 100}, {'d', 1}, {'\r', 0}},
                 "abcd",
                 true,
                 1},
        IdleCase{"ByteOneRestartsTheIdleClock",
                 {{'a', 200}, {'\x01', 50}, {'b', 260}, {'\r', 0}},
                 "ab",
                 false,
                 0},
        IdleCase{"LateBackspaceStillErases", {{'a', 10}, {'\b', 400}, {'z', 0}}, "", true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten minutes is twice the limit, but the seconds since midnight fall from 86280 to 480, so a
// plain difference is negative and stays under it.
TEST(ReadLine, EntryAcrossMidnightIsNotEndedByTheIdleLimit) {
  StagedDoor d;
  d.clock.setTime(23, 58, 0);
  d.term.key('a', {}, 10 * 60);  // arrives at 00:08
  d.term.key('\r');
  std::string text;
  readLine(d.door, text, 9, false);
  EXPECT_EQ(text, "a");
  EXPECT_FALSE(d.door.session.sessionOver);
}

struct ChoiceCase {
  const char* allowed;
  const char* keys;
  char result;
  size_t keysLeft;
};

class ReadChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ReadChoiceTest, WaitsForAnAllowedKeyAndEchoesIt) {
  StagedDoor d;
  d.term.keys(GetParam().keys);
  EXPECT_EQ(readChoice(d.door, GetParam().allowed), GetParam().result);
  EXPECT_EQ(d.term.output, std::string(1, GetParam().result) + "\r\n");
  EXPECT_EQ(d.term.keysLeft(), GetParam().keysLeft);
}

// The key is turned into upper case before the comparison, but the list is not. In "aB" the small
// a can therefore never be chosen: a typed a becomes A and is skipped, and the b then matches B.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadChoiceTest,
    ::testing::Values(ChoiceCase{"ABQ", "B", 'B', 0}, ChoiceCase{"ABQ", "q", 'Q', 0},
                      ChoiceCase{"ABQ", "xz\rA", 'A', 0}, ChoiceCase{"aB", "ab", 'B', 0},
                      ChoiceCase{"?!", "!?", '!', 1}, ChoiceCase{"\r", "x\r", '\r', 0}));

struct OverChoiceCase {
  const char* allowed;
  char result;
};

class ReadChoiceOverTest : public ::testing::TestWithParam<OverChoiceCase> {};

// B is in the list "AB", yet the result is A: on a finished session the key is read but its value
// does not count. The result is Q if the list has one, otherwise the first entry, so code acting
// on the answer cannot take it for the caller's wish.
TEST_P(ReadChoiceOverTest, OverSessionReadsOneKeyAndQuitsWhereItCan) {
  StagedDoor d;
  d.term.keys("BB");
  d.door.session.sessionOver = true;
  EXPECT_EQ(readChoice(d.door, GetParam().allowed), GetParam().result);
  EXPECT_EQ(d.term.keysLeft(), 1u);
  EXPECT_EQ(d.term.output, "");
}

TEST_P(ReadChoiceOverTest, CallerHangsUpWhileChoosing) {
  StagedDoor d;
  // Neither key is in any of the lists, so both are skipped and the next read loses the link.
  d.term.keys("#%");
  EXPECT_EQ(readChoice(d.door, GetParam().allowed), GetParam().result);
  EXPECT_TRUE(d.door.session.sessionOver);
  EXPECT_EQ(d.term.output, "");
}

INSTANTIATE_TEST_SUITE_P(Choices, ReadChoiceOverTest,
                         ::testing::Values(OverChoiceCase{"DSTPX?Q", 'Q'},
                                           OverChoiceCase{"MDERINTCQS", 'Q'},
                                           OverChoiceCase{"AB", 'A'}, OverChoiceCase{"YN", 'Y'}));

// An empty list has no Q and no first entry to fall back on, so Enter is returned instead.
TEST(ReadChoice, EmptyChoiceListOnAnOverSessionDoesNotReadPastIt) {
  StagedDoor d;
  d.door.session.sessionOver = true;
  d.term.key('x');
  EXPECT_EQ(readChoice(d.door, ""), '\r');
}

}  // namespace
}  // namespace krm
