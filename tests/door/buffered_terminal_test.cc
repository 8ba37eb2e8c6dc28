#include "door/buffered_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "door/door_fixture.h"
#include "door/text_display.h"
#include "support/game_dir.h"

namespace krm {
namespace {

using namespace std::chrono_literals;
using test::GameDir;
using test::StagedTerminal;

// A link that keeps every send apart, answers byteWaiting from a flag and counts the asking.
class RecordingLink final : public Terminal {
 public:
  bool send(std::string_view bytes) override {
    // A refused send is not recorded in sends, and it sets lost, which nothing here clears again.
    if (failSends) {
      lost = true;
      return false;
    }
    sends.emplace_back(bytes);
    return true;
  }
  int readByte() override {
    // Notes how many sends had gone out before this read, which lets a test prove that output came
    // before the key. The note is taken even when no key is left and the read fails.
    readsAtSendCount.push_back(sends.size());
    if (keys.empty()) {
      lost = true;
      return -1;
    }
    const char k = keys.front();
    keys.pop_front();
    // Through unsigned char, so that a key above 127 cannot come back negative where char is
    // signed and pass for the -1 of a lost link.
    return static_cast<unsigned char>(k);
  }
  bool byteWaiting() override {
    ++polls;
    // keysWaiting hides queued keys from polls only; readByte hands them out regardless.
    return !keys.empty() && keysWaiting;
  }
  bool linkLost() const override { return lost; }

  std::string all() const {
    std::string s;
    for (const std::string& b : sends) s += b;
    return s;
  }

  std::vector<std::string> sends;
  std::deque<char> keys;
  bool keysWaiting = true;
  bool failSends = false;
  bool lost = false;
  int polls = 0;
  std::vector<size_t> readsAtSendCount;
};

TEST(BufferedTerminalOutput, GathersSendsUntilAKeyIsRead) {
  RecordingLink link;
  link.keys = {'k'};
  BufferedTerminal term(link);
  EXPECT_TRUE(term.send("one "));
  EXPECT_TRUE(term.send("two "));
  EXPECT_TRUE(term.send("[PAUSE]"));
  EXPECT_TRUE(link.sends.empty());
  EXPECT_EQ(term.readByte(), 'k');
  ASSERT_EQ(link.sends.size(), 1u);
  EXPECT_EQ(link.sends[0], "one two [PAUSE]");
  // The prompt was out before the key was read.
  EXPECT_EQ(link.readsAtSendCount, std::vector<size_t>{1});
}

TEST(BufferedTerminalOutput, ReadWithNothingGatheredSendsNothing) {
  RecordingLink link;
  link.keys = {'a', 'b'};
  BufferedTerminal term(link);
  EXPECT_EQ(term.readByte(), 'a');
  EXPECT_EQ(term.readByte(), 'b');
  EXPECT_TRUE(link.sends.empty());
}

TEST(BufferedTerminalOutput, AFullBufferGoesOutWithoutWaitingForAKey) {
  RecordingLink link;
  BufferedTerminal term(link);
  const std::string line(100, 'x');
  size_t sent = 0;
  // Adds 100 bytes a turn until the first send shows up. The ASSERT_LE bounds the loop: with a
  // kFlushSize of 1000, say, the send would have to come with 1100 bytes in at the latest.
  while (link.sends.empty()) {
    ASSERT_TRUE(term.send(line));
    sent += line.size();
    ASSERT_LE(sent, BufferedTerminal::kFlushSize + line.size());
  }
  EXPECT_GE(sent, BufferedTerminal::kFlushSize);
  // The line that filled the buffer goes out in the same send as the rest, neither split nor left
  // pending.
  EXPECT_EQ(link.sends[0].size(), sent);
  EXPECT_EQ(term.pending(), 0u);
}

TEST(BufferedTerminalOutput, ALineEndHandsTheLineOnAtOnce) {
  RecordingLink link;
  BufferedTerminal term(link);
  term.send("\x1b[37m");
  term.send("+++ Saving +++");
  EXPECT_TRUE(link.sends.empty());
  term.send("\r\n");
  ASSERT_EQ(link.sends.size(), 1u);
  EXPECT_EQ(link.sends[0], "\x1b[37m+++ Saving +++\r\n");
  EXPECT_EQ(term.pending(), 0u);
}

TEST(BufferedTerminalOutput, TheRestGoesOutAtTheEnd) {
  RecordingLink link;
  {
    // The inner block ends this terminal while the link is still there to take the rest.
    BufferedTerminal term(link);
    term.send("Are you sure? ");
    term.send("(Y/N) ");
    EXPECT_TRUE(link.sends.empty());
  }
  ASSERT_EQ(link.sends.size(), 1u);
  EXPECT_EQ(link.sends[0], "Are you sure? (Y/N) ");
}

TEST(BufferedTerminalOutput, AFailedHandOnShowsAsALostLink) {
  RecordingLink link;
  BufferedTerminal term(link);
  // This send only gathers, so it reports true; the failure can show only when flush hands the
  // bytes to the link.
  EXPECT_TRUE(term.send("gathered"));
  link.failSends = true;
  EXPECT_FALSE(term.flush());
  EXPECT_TRUE(term.linkLost());
  EXPECT_FALSE(term.send("more"));
  // Neither the bytes whose hand-on failed nor the ones refused afterwards may stay behind.
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_EQ(term.readByte(), -1);
}

TEST(BufferedTerminalOutput, NothingIsKeptOnceTheLinkIsGone) {
  RecordingLink link;
  link.lost = true;
  BufferedTerminal term(link);
  EXPECT_FALSE(term.send("bytes for nobody"));
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_FALSE(term.flush());
}

// A screen's lines, prompt included, go out in one send just before the key is read; a second
// screen after the key is a send of its own.
TEST(BufferedTerminalScreens, AScreenGoesOutWholeJustBeforeTheKeyIsRead) {
  RecordingLink link;
  link.keys = {'k', 'q'};
  BufferedTerminal term(link, 1h, BufferedTerminal::HandOn::kBeforeWaits);
  EXPECT_TRUE(term.send("\x1b[37mline one\r\n"));
  EXPECT_TRUE(term.send("line two\r\n"));
  EXPECT_TRUE(term.send("[PAUSE]"));
  EXPECT_TRUE(link.sends.empty());
  EXPECT_EQ(term.readByte(), 'k');
  EXPECT_TRUE(term.send("next screen\r\nChoice > "));
  EXPECT_EQ(term.readByteWithin(1.0), 'q');
  EXPECT_EQ(link.sends, (std::vector<std::string>{"\x1b[37mline one\r\nline two\r\n[PAUSE]",
                                                  "next screen\r\nChoice > "}));
  EXPECT_EQ(link.readsAtSendCount, (std::vector<size_t>{1, 2}));
}

// What is gathered goes out when the program asks (before it waits for something other than a
// key), when it ends, and in pieces when a screen is larger than the gathering holds.
TEST(BufferedTerminalScreens, FlushTheEndAndAHugeScreenHandItOn) {
  RecordingLink link;
  {
    BufferedTerminal term(link, 1h, BufferedTerminal::HandOn::kBeforeWaits);
    term.send("waiting for the battlefield...\r\n");
    EXPECT_TRUE(link.sends.empty());
    Terminal& asTerminal = term;
    EXPECT_TRUE(asTerminal.flush());
    ASSERT_EQ(link.sends.size(), 1u);
    const std::string line(100, 'x');
    std::string screen;
    while (link.sends.size() == 1) {
      screen += line + "\r\n";
      ASSERT_TRUE(term.send(line + "\r\n"));
      ASSERT_LE(screen.size(), BufferedTerminal::kScreenSize + line.size() + 2);
    }
    EXPECT_GE(screen.size(), BufferedTerminal::kScreenSize);
    term.send("bye\r\n");
  }
  ASSERT_EQ(link.sends.size(), 3u);
  EXPECT_EQ(link.sends[2], "bye\r\n");
}

// Output gathered while the link was up goes out even when the link is found lost before it
// was handed on (a hang-up signal leaves the output open); what comes after is dropped.
TEST(BufferedTerminalScreens, WhatWasGatheredBeforeTheLinkWasLostIsHandedOn) {
  struct HangingUpLink final : public Terminal {
    bool send(std::string_view) override { return false; }
    bool sendGathered(std::string_view bytes) override {
      gathered.emplace_back(bytes);
      return true;
    }
    int readByte() override { return -1; }
    bool byteWaiting() override { return false; }
    bool linkLost() const override { return lost; }
    std::vector<std::string> gathered;
    bool lost = false;
  };
  HangingUpLink link;
  BufferedTerminal term(link, 1h, BufferedTerminal::HandOn::kBeforeWaits);
  EXPECT_TRUE(term.send("New course set, sir!\r\n"));
  link.lost = true;
  EXPECT_FALSE(term.send("+++ Saving +++\r\n"));
  EXPECT_EQ(link.gathered, std::vector<std::string>{"New course set, sir!\r\n"});
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_FALSE(term.flush());
  EXPECT_EQ(link.gathered.size(), 1u);
}

TEST(BufferedTerminalPolls, NoKeyStandsForTheQuietInterval) {
  RecordingLink link;
  link.keys = {'k'};
  link.keysWaiting = false;
  // The hour cannot run out during the test, so the hundred polls below must all be answered from
  // the first "no", although a key has turned up since.
  BufferedTerminal term(link, 1h);
  EXPECT_FALSE(term.byteWaiting());
  link.keysWaiting = true;
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(term.byteWaiting());
  EXPECT_EQ(link.polls, 1);
}

TEST(BufferedTerminalPolls, AnExpiredIntervalAsksTheLinkAgain) {
  RecordingLink link;
  link.keys = {'k'};
  link.keysWaiting = false;
  // An interval of zero has run out by the next poll, so both polls reach the link.
  BufferedTerminal term(link, 0s);
  EXPECT_FALSE(term.byteWaiting());
  link.keysWaiting = true;
  EXPECT_TRUE(term.byteWaiting());
  EXPECT_EQ(link.polls, 2);
}

TEST(BufferedTerminalPolls, AWaitingKeyIsReportedEveryTime) {
  RecordingLink link;
  link.keys = {'k'};
  BufferedTerminal term(link, 1h);
  // Only a "no" is remembered. A "yes" is asked for afresh, hence two polls in spite of the hour.
  EXPECT_TRUE(term.byteWaiting());
  EXPECT_TRUE(term.byteWaiting());
  EXPECT_EQ(link.polls, 2);
}

// Keys typed ahead are taken one after the other: a read ends the quiet interval.
TEST(BufferedTerminalPolls, AReadMakesTheNextPollAskTheLink) {
  RecordingLink link;
  link.keys = {'x', 'q'};
  link.keysWaiting = false;
  BufferedTerminal term(link, 1h);
  EXPECT_FALSE(term.byteWaiting());
  link.keysWaiting = true;
  EXPECT_EQ(term.readByte(), 'x');
  EXPECT_TRUE(term.byteWaiting());
  EXPECT_EQ(term.readByte(), 'q');
  EXPECT_FALSE(term.byteWaiting());
  // The link was asked for the first no, for the yes after 'x' was read and for the no after 'q'
  // emptied the queue. If a read did not end the interval, the count would stay at 1.
  EXPECT_EQ(link.polls, 3);
}

std::string screenLines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) {
    s += "\x03" + std::to_string(i % 8) + "Screen line " + std::to_string(i) +
         " of the long text, with words enough to wrap at forty columns.\r\n";
  }
  return s;
}

// Shows the screen on the terminal as a caller at 40 columns with colour sees it.
void showScreen(Terminal& t, test::FakeClock& clock, const std::string& path) {
  Door door(t, clock);
  door.session.screenWidth = 40;
  door.session.ansiEnabled = true;
  showTextFile(door, path);
}

// What the caller sees of a text screen is the same byte for byte, in one send per screen
// line (and one per pause prompt) instead of one per byte, and at each pause everything up to
// the prompt is out before the key is read.
TEST(BufferedTerminalDisplay, TextScreenArrivesWholeOneScreenLineASend) {
  GameDir dir;
  dir.write("screen.tnk", screenLines(50));
  const std::string path = (dir / "screen.tnk").string();

  // Keys that answer the two pauses of fifty lines and are never waiting before.
  test::FakeClock directClock;
  StagedTerminal direct(directClock);
  // readByte does not look at the marker, so the pauses still get their blanks, while byteWaiting
  // keeps answering no and nothing stops the screen early.
  direct.keys("  ", "not in the output");
  showScreen(direct, directClock, path);

  test::FakeClock stagedClock;
  StagedTerminal staged(stagedClock);
  staged.keys("  ", "not in the output");
  {
    BufferedTerminal gathered(staged, 1h);
    showScreen(gathered, stagedClock, path);
  }

  EXPECT_EQ(staged.output, direct.output);
  // Equal output sizes at each read mean that the buffer held back no part of a prompt when its
  // key was taken.
  EXPECT_EQ(staged.readAtOutputSize, direct.readAtOutputSize);
  ASSERT_EQ(direct.readAtOutputSize.size(), 2u);
  // Shows that the bare link really gets the screen in small pieces, without which the bound on
  // the staged sends would prove little.
  EXPECT_GT(direct.sends.size(), 2000u);
  size_t lineEnds = 0;
  for (char c : staged.output) lineEnds += c == '\n' ? 1 : 0;
  EXPECT_LE(staged.sends.size(), lineEnds + direct.readAtOutputSize.size());
  for (const std::string& send : staged.sends) {
    EXPECT_LE(std::count(send.begin(), send.end(), '\n'), 1) << "one screen line per send";
  }
}

// Gathered by screens, a text screen is the same byte for byte, one send up to each pause
// prompt and one for the rest.
TEST(BufferedTerminalDisplay, TextScreenArrivesWholeOneSendAPage) {
  GameDir dir;
  dir.write("screen.tnk", screenLines(50));
  const std::string path = (dir / "screen.tnk").string();

  test::FakeClock directClock;
  StagedTerminal direct(directClock);
  direct.keys("  ", "not in the output");
  showScreen(direct, directClock, path);

  test::FakeClock stagedClock;
  StagedTerminal staged(stagedClock);
  staged.keys("  ", "not in the output");
  {
    BufferedTerminal gathered(staged, 1h, BufferedTerminal::HandOn::kBeforeWaits);
    showScreen(gathered, stagedClock, path);
  }

  EXPECT_EQ(staged.output, direct.output);
  EXPECT_EQ(staged.readAtOutputSize, direct.readAtOutputSize);
  ASSERT_EQ(direct.readAtOutputSize.size(), 2u);
  ASSERT_EQ(staged.sends.size(), 3u);
  EXPECT_EQ(staged.sends[0].size(), direct.readAtOutputSize[0]);
}

// In a quiet spell the display sends the bytes between colour codes in one piece; whatever a
// line holds (codes in the middle and at the end, a code before a letter, a line feed and
// backspaces inside, a line to wrap), the caller gets what the bare link, asked before every
// byte, gets: with colour and without.
TEST(BufferedTerminalDisplay, ALineOfEveryKindOfByteIsTheSameSentInPieces) {
  GameDir dir;
  // A colour code is byte 3 and the byte after it.
  auto code = [](char c) { return std::string("\x03") + c; };
  dir.write("screen.tnk", "plain" + code('2') + "green" + code('5') + " and " + code('x') +
                              "not a code\r\n" + "a line\nfeed inside, ab\b\bcd, a tab\there" +
                              code('3') + "\r\n" + code('1') + std::string(70, 'w') +
                              " then more words to wrap " + code('7') + "at forty\x01\r\n" +
                              "ends in a lone code\x03\r\n\x1a" + "after the end\r\n");
  const std::string path = (dir / "screen.tnk").string();
  for (const bool colour : {true, false}) {
    auto show = [&](Terminal& t, test::FakeClock& clock) {
      Door door(t, clock);
      door.session.screenWidth = 40;
      door.session.ansiEnabled = colour;
      showTextFile(door, path);
    };
    test::FakeClock directClock;
    StagedTerminal direct(directClock);
    show(direct, directClock);

    test::FakeClock stagedClock;
    StagedTerminal staged(stagedClock);
    {
      BufferedTerminal gathered(staged, 1h);
      show(gathered, stagedClock);
    }
    EXPECT_EQ(staged.output, direct.output) << (colour ? "with colour" : "without colour");
    EXPECT_NE(direct.output.find("not a code"), std::string::npos);
    EXPECT_EQ(direct.output.find("after the end"), std::string::npos);
  }
}

// An abort key typed before the screen starts stops it as it does on the bare link.
TEST(BufferedTerminalDisplay, AKeyTypedAheadStopsTheScreenAsBefore) {
  GameDir dir;
  dir.write("screen.tnk", screenLines(10));
  const std::string path = (dir / "screen.tnk").string();

  test::FakeClock directClock;
  StagedTerminal direct(directClock);
  // Without a marker the key counts as waiting from the first poll on.
  direct.key(' ');
  showScreen(direct, directClock, path);

  test::FakeClock stagedClock;
  StagedTerminal staged(stagedClock);
  staged.key(' ');
  {
    BufferedTerminal gathered(staged, 1h);
    showScreen(gathered, stagedClock, path);
  }
  EXPECT_EQ(staged.output, direct.output);
  EXPECT_EQ(staged.output.find("Screen line"), std::string::npos);
  // The key that stopped the screen has been taken and is not left over for a later prompt.
  EXPECT_EQ(staged.keysLeft(), 0u);
}

}  // namespace
}  // namespace krm
