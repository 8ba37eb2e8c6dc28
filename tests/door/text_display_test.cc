/*
 * Checks how showTextFile turns the bytes of a file into what the caller sees: wrapping, line
 * ends, colour codes, pauses and keys typed meanwhile. Display::show writes the bytes to a file,
 * sets the width, runs the display to its end and returns the terminal's output, which is compared
 * byte for byte or searched. Since show returns only when the display is done, keys, send limits
 * and session flags must be set before it. Unless the session ends first, the display closes with
 * a line end of its own, which is why many expected texts end in two.
 */
#include "door/text_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_fixture.h"
#include "base/io_error.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"

namespace krm {
namespace {

using test::GameDir;
using test::StagedDoor;
using test::visible;

const std::string kLf = "\r\x1b[31m\n";  // a line end on an ANSI screen

struct Display : ::testing::Test {
  GameDir dir;
  StagedDoor d;

  // Returns the terminal's whole output, not just what this call added, so a test that shows two
  // files clears it in between. The width is stored in 8 bits, which makes 255 the widest screen
  // possible here.
  std::string show(const std::string& bytes, int width = 80) {
    dir.write("screen.tnk", bytes);
    d.door.session.screenWidth = static_cast<uint8_t>(width);
    showTextFile(d.door, (dir / "screen.tnk").string());
    return d.term.output;
  }
};

std::string lines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// The search moves on by one character after a hit, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct WrapCase {
  const char* name;
  const char* line;
  int width;
  std::vector<std::string> screenLines;
};

// Display already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class WrapTest : public Display, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, BreaksWithinTheWidth) {
  std::string expected;
  for (const std::string& l : GetParam().screenLines) expected += l + "\r\n";
  expected += "\r\n";  // the display's own last line end
  EXPECT_EQ(visible(show(std::string(GetParam().line) + "\r\n", GetParam().width)),
            visible(expected));
}

// A screen line holds one column less than the width, 19 here. It breaks after the last blank
// within those columns, and that blank is not shown. In HalfWidthRule the blank is in column 4, so
// breaking there would give up 15 of 19 columns; the line is cut hard instead. In
// NotAfterACodeByte, 10 a's and 9 b's fill the line because the code and its blank take no column.
INSTANTIATE_TEST_SUITE_P(
    Width20, WrapTest,
    ::testing::Values(
        WrapCase{"AfterBlanks",
                 "The quick brown fox jumps over the lazy dog",
                 20,
                 {"The quick brown", "fox jumps over the", "lazy dog"}},
        WrapCase{"NoBreakInReach",
                 "Antidisestablishmentarianism is long",
                 20,
                 {"Antidisestablishmen", "tarianism is long"}},
        WrapCase{"HalfWidthRule",
                 "abc defghijklmnopqrstuvwxyz",
                 20,
                 {"abc defghijklmnopqr", "stuvwxyz"}},
        WrapCase{"JustFits", "nineteen characters", 20, {"nineteen characters"}},
        WrapCase{"OneOver", "twenty characters!!", 20, {"twenty characters!!"}},
        WrapCase{"TwentyColumns", "twenty  characters!!", 20, {"twenty  characters!", "!"}},
        // a blank that is the code byte of a colour code is no place for a break
        WrapCase{
            "NotAfterACodeByte", "aaaaaaaaaa\x03 bbbbbbbbbbbb", 20, {"aaaaaaaaaabbbbbbbbb", "bbb"}},
        // a backspace gives a column back
        WrapCase{"BackspaceTakesAColumnBack",
                 "ab\b\bcdefghijklmnopqrstu",
                 20,
                 {"ab\b\bcdefghijklmnopqrstu"}},
        // on three columns even one column given away is half the width: hard breaks only
        WrapCase{"NarrowScreenBreaksHard", "ab cd", 3, {"ab", " c", "d"}},
        WrapCase{"TwoColumns", "abc", 2, {"a", "b", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The width is set straight into the session, past the correction in readCommandLine, so the
// display has to cope with it by itself. Eighty columns hold 79 letters, which leaves 21 for the
// second line.
TEST_F(Display, WidthZeroIsReadAsEighty) {
  std::string word(100, 'w');
  std::string out = show(word + "\r\n", 0);
  EXPECT_EQ(out, std::string(79, 'w') + "\r\n" + std::string(21, 'w') + "\r\n\r\n");
}

// A line fills one column less than the width, so a width of 1 would leave no column at all.
TEST_F(Display, WidthOneIsReadAsEighty) {
  std::string out = show("short line\r\n", 1);
  EXPECT_EQ(out, "short line\r\n\r\n");
}

TEST_F(Display, EmptyFileGivesOneLineEnd) {
  EXPECT_EQ(show(""), "\r\n");
}

TEST_F(Display, EmptyLineGivesAnEmptyScreenLine) {
  EXPECT_EQ(show("one\r\n\r\ntwo\r\n"), "one\r\n\r\ntwo\r\n\r\n");
}

// The unfinished last line gets a line end like the others, and the display's own follows it.
TEST_F(Display, LastLineWithoutLineEnd) {
  EXPECT_EQ(show("one\r\ntwo"), "one\r\ntwo\r\n\r\n");
}

// The CR at the very end closes "two" and does not open another, empty line.
TEST_F(Display, CarriageReturnAloneEndsALine) {
  EXPECT_EQ(show("one\rtwo\r"), "one\r\ntwo\r\n\r\n");
}

// Byte 0x1A ends the text at the start of a line or in the middle of one; a line already begun
// still gets its line end.
TEST_F(Display, CtrlZEndsTheText) {
  EXPECT_EQ(show("one\r\n\x1atwo\r\n"), "one\r\n\r\n");
  d.term.output.clear();
  EXPECT_EQ(show("one\x1atwo\r\n"), "one\r\n\r\n");
}

// The 9 and 10 letters around the line feed add up to 19 columns, just enough for a 20-column
// screen. If the line feed took a column, the line would wrap.
TEST_F(Display, LoneLineFeedIsSentWithTheColourEscapeAndTakesNoColumn) {
  d.door.session.ansiEnabled = true;
  std::string out = show("abcdefghi\njklmnopqrs\r\n", 20);
  EXPECT_EQ(visible(out),
            visible("abcdefghi" + std::string("\x1b[31m\n") + "jklmnopqrs" + kLf + kLf));
}

TEST_F(Display, LineEndMarkerEndsTheLineAndIsNotShown) {
  EXPECT_EQ(show("one\x01\r\ntwo\r\n"), "one\r\ntwo\r\n\r\n");
}

// The 0x03 has no code byte after it on its line. The line end is then not sent, and a blank joins
// the next file line on.
TEST_F(Display, LineEndingInAColourCodeContinuesAfterABlank) {
  EXPECT_EQ(show("first\x03\r\nsecond\r\n"), "first second\r\n\r\n");
}

// A line that fills all 160 characters loses its line end and is joined to the next by a blank.
// Width 255 keeps wrapping out of the result.
TEST_F(Display, LineOf160CharactersRunsIntoTheNext) {
  std::string full(160, 'x');
  EXPECT_EQ(show(full + "\r\nnext\r\n", 255), full + " next\r\n\r\n");
}

// One character below the limit, the line end is kept.
TEST_F(Display, LineOf159CharactersKeepsItsLineEnd) {
  std::string line(159, 'x');
  EXPECT_EQ(show(line + "\r\nnext\r\n", 255), line + "\r\nnext\r\n\r\n");
}

// The seven characters past 160 are skipped up to the line end, so they don't turn up as a line of
// their own.
TEST_F(Display, OnlyTheFirst160CharactersOfALineAreUsed) {
  std::string line = std::string(160, 'x') + "dropped";
  EXPECT_EQ(show(line + "\r\nnext\r\n", 255), std::string(160, 'x') + " next\r\n\r\n");
}

TEST_F(Display, ContinuedScreenLineCanRunPastTheWidth) {
  std::string full(160, 'x');
  std::string out = show(full + "\r\n" + std::string(30, 'y') + "\r\n", 100);
  // 160 x: 99 and 61 columns; the y line is wrapped from column 0 again after the blank.
  EXPECT_EQ(out, std::string(99, 'x') + "\r\n" + std::string(61, 'x') + " " + std::string(30, 'y') +
                     "\r\n\r\n");
}

struct ColourCase {
  const char* name;
  const char* line;
  bool ansi;
  const char* shown;
};

class ColourCodeDisplayTest : public Display, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourCodeDisplayTest, CodesAreNeverShown) {
  d.door.session.ansiEnabled = GetParam().ansi;
  // This end is expected twice below: once for the line and once for the close of the display.
  std::string end = GetParam().ansi ? kLf : "\r\n";
  EXPECT_EQ(visible(show(std::string(GetParam().line) + "\r\n")),
            visible(GetParam().shown + end + end));
}

// A digit n gives colour 31 + n, so 0 gives 31 and 7 gives 38. A 9 or a letter is swallowed with
// its 0x03 and sends nothing. The literals are split after \x03 because a hex escape takes in
// every hex digit that follows: "\x031" would be a single character.
INSTANTIATE_TEST_SUITE_P(Codes, ColourCodeDisplayTest,
                         ::testing::Values(ColourCase{"AnsiOn",
                                                      "Red \x03"
                                                      "1alert",
                                                      true, "Red \x1b[32malert"},
                                           ColourCase{"AnsiOff",
                                                      "Red \x03"
                                                      "1alert",
                                                      false, "Red alert"},
                                           ColourCase{"Seven",
                                                      "\x03"
                                                      "7x",
                                                      true, "\x1b[38mx"},
                                           ColourCase{"Zero",
                                                      "\x03"
                                                      "0x",
                                                      true, "\x1b[31mx"},
                                           ColourCase{"DigitNine",
                                                      "ab\x03"
                                                      "9cd",
                                                      true, "abcd"},
                                           ColourCase{"Letter", "ab\x03Xcd", true, "abcd"},
                                           ColourCase{"TwoCodes",
                                                      "\x03"
                                                      "2a\x03"
                                                      "5b",
                                                      true, "\x1b[33ma\x1b[36mb"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Display, CodeBytesTakeNoColumns) {
  // 19 letters with two colour codes still fit on a 20-column line.
  std::string out = show(
      "abcdefghi\x03"
      "1jklmnopqr\x03"
      "2s\r\n",
      20);
  // Counting the four code bytes would make 23 columns and force a break.
  EXPECT_EQ(out, "abcdefghijklmnopqrs\r\n\r\n");
}

struct PageCase {
  int fileLines;
  size_t pauses;
};

class PagingTest : public Display, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PagingTest, PausesBeforeEvery23rdFileLine) {
  d.term.keys(std::string(GetParam().pauses, 'k'), "never waiting");
  std::string out = show(lines(GetParam().fileLines));
  EXPECT_EQ(countOf(out, "[PAUSE]"), GetParam().pauses);
  EXPECT_EQ(d.term.keysLeft(), 0u);
  EXPECT_FALSE(d.door.session.sessionOver);
  EXPECT_NE(out.find("line " + std::to_string(GetParam().fileLines) + "\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Counts, PagingTest,
                         ::testing::Values(PageCase{22, 0}, PageCase{23, 1}, PageCase{45, 1},
                                           PageCase{46, 2}, PageCase{69, 3}));

TEST_F(Display, FirstPauseComesBeforeLine23) {
  d.term.keys("kk", "never waiting");
  std::string out = show(lines(46));
  size_t pause = out.find("[PAUSE]");
  ASSERT_NE(pause, std::string::npos);
  EXPECT_LT(out.find("line 22\r\n"), pause);
  EXPECT_GT(out.find("line 23\r\n"), pause);
  size_t second = out.find("[PAUSE]", pause + 1);
  EXPECT_LT(out.find("line 45\r\n"), second);
  EXPECT_GT(out.find("line 46\r\n"), second);
}

// Each file line has 101 characters and needs at least three rows of 39 columns. That makes 66
// rows or more without a pause, because only file lines are counted.
TEST_F(Display, WrappedLinesCountAsOneFileLine) {
  std::string file;
  for (int i = 0; i < 22; ++i) file += std::string(50, 'a') + " " + std::string(50, 'b') + "\r\n";
  std::string out = show(file, 40);
  EXPECT_EQ(countOf(out, "[PAUSE]"), 0u);
  EXPECT_GT(countOf(out, "\r\n"), 44u);
}

TEST_F(Display, CallerGoneAtThePauseStopsTheDisplay) {
  std::string out = show(lines(30));
  EXPECT_EQ(countOf(out, "[PAUSE]"), 1u);
  EXPECT_TRUE(d.door.session.sessionOver);
  EXPECT_EQ(out.find("line 23"), std::string::npos);
}

class AbortKeyTest : public Display, public ::testing::WithParamInterface<char> {};

TEST_P(AbortKeyTest, StopsTheDisplay) {
  d.term.key(GetParam(), "line 2\r\n");
  d.term.key('z');  // typed after the abort: left for whoever reads next
  std::string out = show(lines(5));
  EXPECT_NE(out.find("line 2\r\n"), std::string::npos);
  EXPECT_EQ(out.find("line 3"), std::string::npos);
  EXPECT_EQ(d.term.keysLeft(), 1u);
  // An abort ends this display only; the visit goes on.
  EXPECT_FALSE(d.door.session.sessionOver);
}

// A blank, Ctrl-C, Ctrl-K, Ctrl-N and Ctrl-X.
INSTANTIATE_TEST_SUITE_P(Keys, AbortKeyTest,
                         ::testing::Values(' ', '\x03', '\x0b', '\x0e', '\x18'));

// The key is ready after "abc", but "d" still goes out before the display stops. One line end
// closes the cut line and the other closes the display.
TEST_F(Display, AbortInTheMiddleOfALineSendsTheByteAtHandAndALineEnd) {
  d.term.key(' ', "abc");
  std::string out = show("abcdefgh\r\nmore\r\n");
  EXPECT_EQ(out, "abcd\r\n\r\n");
}

// The three keys are read and dropped while the text runs on, so they are not left over for the
// next prompt.
TEST_F(Display, OtherKeysAreSwallowed) {
  d.term.keys("xq\r", "line 2\r\n");
  std::string out = show(lines(5));
  EXPECT_EQ(out, lines(5) + "\r\n");
  EXPECT_EQ(d.term.keysLeft(), 0u);
}

class PauseKeyTest : public Display, public ::testing::WithParamInterface<char> {};

TEST_P(PauseKeyTest, HoldsUntilTheNextKeyWhichDoesNotAbort) {
  d.term.key(GetParam(), "line 2\r\n");
  d.term.key(' ', "never waiting");  // ends the pause; a blank here is no abort
  std::string out = show(lines(5));
  EXPECT_EQ(out, lines(5) + "\r\n");
  // Two reads are expected: the pause key and the key that ends the pause.
  ASSERT_EQ(d.term.readAtOutputSize.size(), 2u);
  // Nothing was sent between the pause key and the key that ended the pause.
  EXPECT_EQ(d.term.readAtOutputSize[0], d.term.readAtOutputSize[1]);
}

// Byte 0x13 is Ctrl-S, the usual key to hold terminal output; P works in either case.
INSTANTIATE_TEST_SUITE_P(Keys, PauseKeyTest, ::testing::Values('\x13', 'P', 'p'));

// Not even the closing line end is tried once the session is over.
TEST_F(Display, SessionOverShowsNothing) {
  d.door.session.sessionOver = true;
  EXPECT_EQ(show(lines(3)), "");
  EXPECT_TRUE(d.term.sends.empty());
}

TEST_F(Display, CallerHangingUpDuringTheDisplayStopsIt) {
  // The terminal accepts exactly the 16 bytes of the first two lines, so the send after them
  // fails.
  d.term.sendLimit = lines(2).size();
  std::string out = show(lines(30));
  EXPECT_TRUE(d.door.session.sessionOver);
  EXPECT_EQ(out, lines(2));
  // One failed send ends the session; nothing more is tried.
  EXPECT_EQ(d.term.failedSends, 1u);
}

// A missing file is told to the caller as text, without an exception, and the closing line end
// still follows.
TEST_F(Display, MissingFile) {
  showTextFile(d.door, (dir / "absent.tnk").string());
  EXPECT_EQ(d.term.output, "File not found.\r\n\r\n");
}

// On Linux a directory can be opened for reading and fails only when read. It must be told apart
// from the read error below, which throws.
TEST_F(Display, DirectoryIsNoScreen) {
  showTextFile(d.door, dir.path().string());
  EXPECT_EQ(d.term.output, "File not found.\r\n\r\n");
}

TEST_F(Display, ReadErrorAfterOpeningIsAnInputOutputError) {
  // Reading the start of the process's own memory map fails with EIO on Linux.
  EXPECT_THROW(showTextFile(d.door, "/proc/self/mem"), IoError);
}

// Bytes above 0x7F and escapes from the file itself go out as they are, even with colours off; the
// flag governs just the escapes that the door adds.
TEST_F(Display, BytesPassThroughUnchanged) {
  std::string odd = "\x7f\xb0\xb1\xdb\x1b[0m";
  EXPECT_EQ(show(odd + "\r\n"), odd + "\r\n\r\n");
}

}  // namespace
}  // namespace krm
