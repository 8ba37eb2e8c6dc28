/*
 * Checks the exact bytes the output routines send: colour escapes, line ends, the length limit and
 * the silence after the end of a session. Tests compare term.output, all bytes joined, or
 * term.sends, with one entry per send. Two session flags steer the results: ansiEnabled adds the
 * escapes, and sessionOver stops sending. A failed send sets sessionOver by itself.
 */
#include "door/output.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_fixture.h"
#include "support/scripted_terminal.h"

namespace krm {
namespace {

using test::StagedDoor;
using test::visible;

const std::string kEsc = "\x1b";

TEST(WriteLine, AnsiPutsTheColourZeroEscapeBeforeTheLineFeed) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  writeLine(d.door, "Yes");
  EXPECT_EQ(visible(d.term.output), visible("Yes\r" + kEsc + "[31m\n"));
}

TEST(WriteLine, PlainWithoutAnsi) {
  StagedDoor d;
  writeLine(d.door, "Yes");
  EXPECT_EQ(d.term.output, "Yes\r\n");
}

// The escape goes in before each line feed, wherever it stands in the text. A lone line feed gets
// no carriage return added.
TEST(Write, EveryLineFeedOfTheTextGetsTheEscape) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  write(d.door, "a\nb\n");
  EXPECT_EQ(visible(d.term.output), visible("a" + kEsc + "[31m\nb" + kEsc + "[31m\n"));
}

TEST(Write, TheWholeTextGoesOutInOneSend) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  write(d.door, "one\r\ntwo\r\nthree");
  ASSERT_EQ(d.term.sends.size(), 1u);
  EXPECT_EQ(d.term.sends[0], d.term.output);
}

TEST(Write, EmptyTextSendsNothing) {
  StagedDoor d;
  write(d.door, "");
  EXPECT_TRUE(d.term.sends.empty());
}

struct CutCase {
  size_t length;
  const char* ending;  // what of the line end survives the 160-byte cut
};

class WriteLineCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(WriteLineCutTest, TheLineEndIsLostPastTheCut) {
  StagedDoor d;
  std::string text(GetParam().length, 'x');
  writeLine(d.door, text);
  std::string expected = std::string(std::min<size_t>(GetParam().length, 160), 'x');
  expected += GetParam().ending;
  EXPECT_EQ(d.term.output, expected);
}

// Text and line end share the 160 bytes: 158 + 2 just fits, 159 leaves room for the carriage
// return only, and from 160 on the line end is gone, so later output continues on the same line.
INSTANTIATE_TEST_SUITE_P(Lengths, WriteLineCutTest,
                         ::testing::Values(CutCase{158, "\r\n"}, CutCase{159, "\r"},
                                           CutCase{160, ""}, CutCase{200, ""}));

// The text is cut before the escapes go in. 80 line ends fill the 160 bytes exactly, yet 80 * 7 =
// 560 bytes are sent.
TEST(Write, CutsTheTextNotTheEscapes) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  std::string text;
  for (int i = 0; i < 80; ++i) text += "\r\n";
  text += "lost";
  write(d.door, text);
  // All 80 line feeds survive with their escape; the text after byte 160 does not.
  std::string expected;
  for (int i = 0; i < 80; ++i) expected += "\r" + kEsc + "[31m\n";
  EXPECT_EQ(d.term.output, expected);
}

class ColourCodeTest : public ::testing::TestWithParam<int> {};

TEST_P(ColourCodeTest, EscapeIsNPlus31) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  int n = GetParam();
  std::string expected = kEsc + "[" + std::to_string(n + 31) + "m";
  EXPECT_EQ(colourCode(d.door, n), expected);
  setColour(d.door, n);
  EXPECT_EQ(d.term.output, expected);
}

TEST_P(ColourCodeTest, NothingWithoutAnsi) {
  StagedDoor d;
  EXPECT_EQ(colourCode(d.door, GetParam()), "");
  setColour(d.door, GetParam());
  EXPECT_TRUE(d.term.sends.empty());
}

// Range leaves out its upper end, so the colours run from 0 to 7.
INSTANTIATE_TEST_SUITE_P(Colours, ColourCodeTest, ::testing::Range(0, 8));

// Spells the bytes out, independent of the n + 31 sum that the parameterised test computes for
// itself.
TEST(ColourCode, TableOfTheBytes) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  EXPECT_EQ(colourCode(d.door, 0), "\x1b[31m");
  EXPECT_EQ(colourCode(d.door, 3), "\x1b[34m");
  EXPECT_EQ(colourCode(d.door, 7), "\x1b[38m");
}

TEST(ClearScreen, SendsAFormFeed) {
  StagedDoor d;
  clearScreen(d.door);
  EXPECT_EQ(d.term.output, "\f");
}

TEST(SessionOver, EveryOutputOperationIsSilent) {
  StagedDoor d;
  d.door.session.ansiEnabled = true;
  d.door.session.sessionOver = true;
  write(d.door, "text");
  writeLine(d.door, "line");
  newLine(d.door);
  setColour(d.door, 2);
  clearScreen(d.door);
  EXPECT_TRUE(d.term.sends.empty());
  // colourCode only builds a string and sends nothing, so it depends on ansiEnabled and still
  // answers after the session is over.
  EXPECT_EQ(colourCode(d.door, 2), "\x1b[33m");
}

TEST(LostLink, AFailedSendEndsTheSessionAndLaterOutputIsNotTried) {
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  writeLine(door, "before");
  term.failSends = true;
  writeLine(door, "during");
  EXPECT_TRUE(door.session.sessionOver);
  // Sending works again from here, so only the sessionOver flag can keep "after" from going out.
  term.failSends = false;
  writeLine(door, "after");
  EXPECT_EQ(term.output(), "before\r\n");
}

}  // namespace
}  // namespace krm
