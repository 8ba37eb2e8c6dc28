// Messages between commanders and the score table.
#include "commands/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_world.h"

namespace krm::test {
namespace {

const std::string kEol = "\r\n";
const std::string kAnsiEol = "\r\x1b[31m\n";
const std::string kAskRecipient = "Send message to who?  (Enter aborts) > ";

std::string line(const std::string& text) {
  return text + kEol;
}

// ALICE (slot 1) is the caller; BOB is in slot 2 and CAROL in slot 5.
struct MessageWorld {
  MessageWorld() {
    w.seat(1, 1001, "ALICE", 100, 100);
    w.seat(2, 1002, "BOB", 50, 50);
    w.seat(5, 1005, "CAROL", 150, 150);
  }
  // Types all the keys before the command starts and returns its output already passed through
  // visible(), so expected text must go through visible() too.
  std::string send(const std::string& keys) {
    w.term.type(keys);
    sendMessage(w.ctx);
    return visible(w.term.takeOutput());
  }
  // Entries are numbered from 1 to kMessageSlots; a recipient of 0 marks a free one.
  const MessageRecord& message(int i) const { return w.state.messages[i]; }
  TestWorld w;
};

// ---------------------------------------------------------------------------------------------
// Looking up a commander

struct LookupCase {
  const char* typed;
  int slot;
};

class FindPlayerByName : public ::testing::TestWithParam<LookupCase> {};

// The search goes by name alone and does not ask whether the slot is occupied: slots 3 and 9 are
// given just a name and are still found. Of two equal names the higher slot wins, so "carol" gives
// 7 and not 5. A result of 0 means nobody, and a blank too many makes a different name.
TEST_P(FindPlayerByName, MatchesWholeNameIgnoringCaseOnly) {
  MessageWorld m;
  m.w.state.names[3] = "Dave Jones";
  m.w.seat(7, 1007, "CAROL", 20, 20);  // the same name as slot 5
  m.w.state.names[9] = "GHOST";        // a slot left free, its name still there
  EXPECT_EQ(findPlayerByName(m.w.ctx, GetParam().typed), GetParam().slot)
      << "'" << GetParam().typed << "'";
}

INSTANTIATE_TEST_SUITE_P(Cases, FindPlayerByName,
                         ::testing::Values(LookupCase{"ALICE", 1}, LookupCase{"alice", 1},
                                           LookupCase{"aLiCe", 1}, LookupCase{"ALICE ", 0},
                                           LookupCase{" ALICE", 0}, LookupCase{"ALIC", 0},
                                           LookupCase{"dave jones", 3},
                                           LookupCase{"DAVE  JONES", 0}, LookupCase{"carol", 7},
                                           LookupCase{"ghost", 9}, LookupCase{"NOBODY", 0}));

// ---------------------------------------------------------------------------------------------
// Sending

TEST(SendMessage, StoresTheTextForTheRecipient) {
  MessageWorld m;
  EXPECT_EQ(m.send("carol\rHello there, Carol!\r"),
            visible(kEol + kAskRecipient + "carol" + kEol + kEol +
                    line("Enter message text up to 80 characters.") + "Hello there, Carol!" + kEol +
                    kEol + line("Sending message, sir.")));
  // The recipient comes first, then the sender: from slot 1 to slot 5.
  EXPECT_EQ(m.message(1), (MessageRecord{5, 1, "Hello there, Carol!"}));
  for (int i = 2; i <= kMessageSlots; ++i) EXPECT_EQ(m.message(i).recipient, 0) << i;
}

// Each line end switches to colour 31, so prompts and entries set their colours anew. The closing
// confirmation does not and keeps the line end's colour.
TEST(SendMessage, PromptColours) {
  MessageWorld m;
  m.w.door.session.ansiEnabled = true;
  EXPECT_EQ(m.send("bob\rhi\r"),
            visible(kAnsiEol + "\x1b[36m" + kAskRecipient + "\x1b[32mbob" + kAnsiEol + kAnsiEol +
                    "\x1b[32mEnter message text up to 80 characters." + kAnsiEol + "\x1b[33mhi" +
                    kAnsiEol + kAnsiEol + "Sending message, sir." + kAnsiEol));
}

TEST(SendMessage, UnknownRecipientIsRefused) {
  struct Case {
    const char* label;
    const char* typed;
  };
  const std::vector<Case> cases = {
      {"trailing blank", "CAROL \r"}, {"leading blank", " carol\r"}, {"no such name", "zed\r"}};
  for (const Case& c : cases) {
    MessageWorld m;
    const std::string typed(c.typed);
    EXPECT_EQ(m.send(typed + "some text\r"),
              visible(kEol + kAskRecipient + typed.substr(0, typed.size() - 1) + kEol +
                      line("Nobody by that name, sir.")))
        << c.label;
    EXPECT_EQ(m.message(1).recipient, 0) << c.label;
    // The nine characters of the text and its Enter are still waiting.
    EXPECT_EQ(m.w.term.keysLeft(), 10u) << c.label;  // the text was never asked for
  }
}

TEST(SendMessage, SameNameInTwoSlotsGoesToTheHigherSlot) {
  MessageWorld m;
  m.w.seat(8, 1008, "Bob", 30, 30);
  m.send("BOB\rfor the second Bob\r");
  EXPECT_EQ(m.message(1), (MessageRecord{8, 1, "for the second Bob"}));
}

TEST(SendMessage, EmptyEntriesEndQuietly) {
  {
    MessageWorld m;
    EXPECT_EQ(m.send("\r"), visible(kEol + kAskRecipient + kEol));
    EXPECT_EQ(m.message(1).recipient, 0);
  }
  {
    MessageWorld m;
    EXPECT_EQ(m.send("bob\r\r"), visible(kEol + kAskRecipient + "bob" + kEol + kEol +
                                         line("Enter message text up to 80 characters.") + kEol));
    EXPECT_EQ(m.message(1).recipient, 0);
  }
  {
    MessageWorld m;  // the text erased again before Enter
    // Two backspaces take back both letters: what counts is the text left at Enter, not whether
    // something was typed.
    m.send("bob\rab\b\b\r");
    EXPECT_EQ(m.message(1).recipient, 0);
  }
}

TEST(SendMessage, GoesIntoTheLowestFreeEntry) {
  MessageWorld m;
  m.send("bob\rone\r");
  m.send("bob\rtwo\r");
  m.send("carol\rthree\r");
  // Clearing entry 2 sets its recipient to 0. The next message fills that gap, so "four" ends up
  // before the older "three": the position in the table says nothing about age.
  m.w.state.messages[2] = MessageRecord{};  // delivered in the meantime
  m.send("carol\rfour\r");
  EXPECT_EQ(m.message(1), (MessageRecord{2, 1, "one"}));
  EXPECT_EQ(m.message(2), (MessageRecord{5, 1, "four"}));
  EXPECT_EQ(m.message(3), (MessageRecord{5, 1, "three"}));
  EXPECT_EQ(m.message(4).recipient, 0);
}

TEST(SendMessage, LastEntryIsUsedAndAFullTableLosesTheText) {
  MessageWorld m;
  // Fills entries 1 to kMessageSlots - 1 and leaves just the last one free.
  for (int i = 1; i < kMessageSlots; ++i) m.w.state.messages[i] = MessageRecord{2, 5, "old"};
  m.send("alice\rto myself\r");  // nothing forbids a note to oneself
  EXPECT_EQ(m.message(kMessageSlots), (MessageRecord{1, 1, "to myself"}));

  const auto before = m.w.state.messages;
  // The refusal comes after the text has been typed, and the table stays as it was: no old message
  // makes room for the new one.
  EXPECT_EQ(m.send("bob\rlost\r"),
            visible(kEol + kAskRecipient + "bob" + kEol + kEol +
                    line("Enter message text up to 80 characters.") + "lost" + kEol +
                    line("All communication channels are full, sir!")));
  EXPECT_EQ(m.w.state.messages, before);
}

TEST(SendMessage, TextIsKeptToEightyCharactersAndTheNameToTwenty) {
  MessageWorld m;
  // This name fills all 20 characters. The typed "u" is the 21st and is dropped, so the lookup
  // still finds slot 4, and Enter still works once the limit is reached.
  m.w.seat(4, 1004, "ABCDEFGHIJKLMNOPQRST", 10, 10);
  std::string text;
  // 81 letters; the last one, for i = 80, is 'a' + 2 = 'c' and must be neither echoed nor stored.
  for (int i = 0; i < 81; ++i) text += static_cast<char>('a' + i % 26);
  const std::string out = m.send("abcdefghijklmnopqrstu\r" + text + "\r");
  EXPECT_EQ(m.message(1), (MessageRecord{4, 1, text.substr(0, 80)}));
  EXPECT_NE(out.find(visible(kAskRecipient + "abcdefghijklmnopqrst" + kEol)), std::string::npos);
  EXPECT_NE(out.find(visible(text.substr(0, 80) + kEol)), std::string::npos);
}

TEST(SendMessage, NothingIsSentOnceTheVisitIsOver) {
  MessageWorld m;
  // Usable keys are waiting, so it is this flag and not a lack of input that keeps the command
  // from writing and storing.
  m.w.door.session.sessionOver = true;
  m.w.term.type("bob\rhello\r");
  sendMessage(m.w.ctx);
  EXPECT_EQ(m.message(1).recipient, 0);
  EXPECT_EQ(m.w.term.output(), "");
}

// ---------------------------------------------------------------------------------------------
// Scores

struct ScoreCase {
  int32_t score;
  const char* shown;  // right-aligned in ten columns
};

class ScoreColumn : public ::testing::TestWithParam<ScoreCase> {};

// The cases fit a rule that adds separators once the plain number is longer than four characters,
// sign included: 1234 and -123 stay as they are, -1234 becomes -1,234. Ten columns are a minimum:
// 1,234,567,890 takes 13 and is not cut.
TEST_P(ScoreColumn, NameInTwentyFiveColumnsScoreInTen) {
  MessageWorld m;
  m.w.state.players[2].score = GetParam().score;
  m.w.term.type("x");
  viewScores(m.w.ctx);
  const std::string out = m.w.term.takeOutput();
  const std::string row = "BOB                      " + std::string(GetParam().shown) + kEol;
  EXPECT_NE(out.find(kEol + row), std::string::npos) << visible(out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreColumn,
    ::testing::Values(ScoreCase{-1234, "    -1,234"}, ScoreCase{1234, "      1234"},
                      ScoreCase{9999, "      9999"}, ScoreCase{12345, "    12,345"},
                      ScoreCase{-123, "      -123"}, ScoreCase{0, "         0"},
                      ScoreCase{1234567890, "1,234,567,890"}, ScoreCase{-1234567, "-1,234,567"}));

// A row is written for each of the ten slots, occupied or not. A slot without a name gives 25
// blanks and its score; a free slot that kept its name is shown with it. The 33-character name is
// not cut and pushes its score to the right.
TEST(ViewScores, ListsAllTenSlotsInOrder) {
  MessageWorld m;
  m.w.state.players[1].score = 250;
  m.w.state.players[2].score = -1234;
  m.w.state.players[5].score = 12345;
  m.w.state.names[6] = "A COMMANDER WITH A VERY LONG NAME";  // a free slot, name kept
  m.w.state.players[6].score = 7;
  m.w.term.type("x");
  viewScores(m.w.ctx);
  const std::string blankName(25, ' ');
  EXPECT_EQ(visible(m.w.term.takeOutput()),
            visible(kEol + line("ALICE                           250") +
                    line("BOB                          -1,234") + line(blankName + "         0") +
                    line(blankName + "         0") + line("CAROL                        12,345") +
                    line("A COMMANDER WITH A VERY LONG NAME         7") +
                    line(blankName + "         0") + line(blankName + "         0") +
                    line(blankName + "         0") + line(blankName + "         0") + kEol));
  EXPECT_EQ(m.w.term.keysLeft(), 1u);
}

TEST(ViewScores, HasNoColourOfItsOwn) {
  MessageWorld m;
  m.w.door.session.ansiEnabled = true;
  viewScores(m.w.ctx);
  const std::string out = m.w.term.takeOutput();
  // The first foreground colour must be the one inside the first line end, so nothing before it
  // sets another. The count below leaves no room for further escapes: the twelve line ends are the
  // blank line, the ten rows and the closing line.
  EXPECT_EQ(out.find("\x1b[3"), out.find("\x1b[31m"));
  size_t escapes = 0;
  for (char c : out) escapes += c == '\x1b';
  EXPECT_EQ(escapes, 12u);  // one colour-0 escape before each of the twelve line feeds
}

}  // namespace
}  // namespace krm::test
