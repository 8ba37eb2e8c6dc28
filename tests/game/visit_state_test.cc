/*
 * Drives loadState and saveState on real state files, with a scripted caller in place of a live
 * one. The seating tests put a world on disk, empty the one in memory, set the caller's account
 * and then call loadState. What they check is the slot in currentPlayer (0 means no seat), the
 * exact bytes sent and the keys left unread. The save tests keep their world in memory, change it,
 * call saveState and read the files back. Account, keys and colour mode must be set before the
 * call, since loadState asks its questions and seats the caller in one go.
 */
#include "game/visit_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/test_world.h"

namespace krm {
namespace {

using test::TestWorld;
using test::visible;

const std::string kJoinQuestion = "Are you sure you want to enter the game? (Y/N)";
// The line break comes first, so a repeated prompt starts on its own line even though the Enter
// that ended the last answer is not echoed.
const std::string kNamePrompt = "\r\nEnter your commander's name > ";
const std::string kFull = "Sorry, but all player slots are full.  Please wait until the next game.";

// A world with the given slots held (account 1000 + slot, name "CMDR<slot>"), written to the
// game directory; nothing is in memory afterwards, as at the start of a visit.
void prepare(TestWorld& w, const std::set<int>& held) {
  // Positions follow the slot number, so no two tanks share a cell: slot 2 stands at (20, 50),
  // slot 10 at (100, 50).
  for (int slot : held) w.seat(slot, 1000 + slot, "CMDR" + std::to_string(slot), 10 * slot, 50);
  w.writeStateFiles();
  w.state = GameState{};
}

// Raw bytes of the five world files, for before-and-after comparison. The turn's files (date.tnk,
// result.tnk, result2.tnk) are left out, so equal maps say nothing about those.
std::map<std::string, std::string> worldFiles(const TestWorld& w) {
  std::map<std::string, std::string> files;
  for (const char* name : {"players.tnk", "shell.tnk", "message.tnk", "map.tnk", "names.tnk"}) {
    files[name] = w.dir.read(name);
  }
  return files;
}

TEST(SeatingTest, ReturningCallerIsWelcomedBackWithoutAQuestion) {
  TestWorld w;
  w.seat(2, 4711, "ALICE", 20, 20);
  w.seat(5, 4711, "SECOND", 50, 50);  // never reached: the first match wins
  w.writeStateFiles();
  w.state = GameState{};
  w.door.session.callerAccount = 4711;
  // This key is bait: it must still be unread at the end, which proves that no question was asked.
  w.term.type("Y");
  loadState(w.ctx);
  EXPECT_EQ(w.state.currentPlayer, 2);
  EXPECT_EQ(w.term.takeOutput(), "Welcome back to the battle field, ALICE.\r\n");
  EXPECT_EQ(w.term.keysLeft(), 1u);
  EXPECT_EQ(w.state.names[2], "ALICE");
}

TEST(SeatingTest, JoiningCallerTakesTheLowestFreeSlot) {
  struct Case {
    std::set<int> held;
    int slot;
  };
  // Covers an empty game, a gap at the front, gaps in the middle and only the last slot free. With
  // 1, 3 and 4 held the answer is 2, not 5: the lowest gap counts, not the end of the row.
  const std::vector<Case> cases = {
      {{}, 1},
      {{1, 2, 3}, 4},
      {{2, 3, 9}, 1},
      {{1, 3, 4}, 2},
      {{1, 2, 3, 4, 5, 6, 8, 9, 10}, 7},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 10},
  };
  for (const Case& c : cases) {
    TestWorld w;
    prepare(w, c.held);
    w.door.session.callerAccount = 2500;
    w.term.type("YBob\r");
    loadState(w.ctx);
    EXPECT_EQ(w.state.currentPlayer, c.slot);
    EXPECT_EQ(w.state.players[c.slot].accountId, 2500);
    EXPECT_EQ(w.state.names[c.slot], "Bob");
    for (int k : c.held) EXPECT_EQ(w.state.players[k].accountId, 1000 + k) << k;
  }
}

TEST(SeatingTest, JoiningAsksOnceAndReadsTheName) {
  TestWorld w;
  prepare(w, {1});
  w.door.session.callerAccount = 77;
  w.term.type("YBob\r");
  loadState(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()), visible("\r\nWelcome, TEST_CALLER.\r\n" + kJoinQuestion +
                                                  "Yes\r\n" + kNamePrompt + "Bob"));
  EXPECT_EQ(w.term.keysLeft(), 0u);
}

TEST(SeatingTest, JoiningChangesNothingButAccountAndName) {
  TestWorld w;
  prepare(w, {});
  // Read back from disk, because prepare has emptied the memory; this is the same starting point
  // that loadState gets.
  GameState before;
  loadWorld(w.dir.path(), before);
  w.door.session.callerAccount = 99;
  w.term.type("YDora\r");
  loadState(w.ctx);
  PlayerRecord expected = before.players[1];
  expected.accountId = 99;
  EXPECT_EQ(w.state.players[1], expected);
  EXPECT_EQ(w.state.map, before.map);
}

TEST(SeatingTest, ColoursUnderAnsi) {
  TestWorld w;
  prepare(w, {});
  w.door.session.ansiEnabled = true;
  w.door.session.callerAccount = 5;
  // A small y is accepted as well, and the echo is still the full word Yes.
  w.term.type("yX\r");
  loadState(w.ctx);
  const std::string out = w.term.takeOutput();
  const std::string esc = "\x1b[";
  // The answer is echoed in colour 1, the name prompt comes in colour 5.
  EXPECT_NE(out.find(kJoinQuestion + esc + "32mYes"), std::string::npos) << visible(out);
  EXPECT_NE(out.find(esc + "36mEnter your commander's name > X"), std::string::npos)
      << visible(out);
  EXPECT_EQ(w.state.names[1], "X");
}

TEST(SeatingTest, DecliningLeavesTheFilesUnchanged) {
  // Enter alone counts as No. The q is neither an answer nor echoed, so the last case gives the
  // same output as a plain N.
  for (const std::string keys : {"N", "n", "\r", "qN"}) {
    TestWorld w;
    prepare(w, {2, 4});
    const auto before = worldFiles(w);
    w.door.session.callerAccount = 3000;
    w.term.type(keys);
    loadState(w.ctx);
    EXPECT_EQ(w.state.currentPlayer, 0) << visible(keys);
    EXPECT_EQ(w.term.takeOutput(), "\r\nWelcome, TEST_CALLER.\r\n" + kJoinQuestion + "No\r\n");
    // Saving comes after the output check because it prints a line of its own. With nobody seated
    // it must still leave the same bytes on disk.
    saveState(w.ctx);
    EXPECT_TRUE(worldFiles(w) == before) << visible(keys);
  }
}

TEST(SeatingTest, AllSlotsFullGivesTheExactLines) {
  TestWorld w;
  prepare(w, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  w.door.session.callerAccount = 3000;
  // With no free slot the question is never put, so this key stays unread.
  w.term.type("Y");
  loadState(w.ctx);
  EXPECT_EQ(w.state.currentPlayer, 0);
  EXPECT_EQ(w.term.takeOutput(), "\r\n\r\n" + kFull + "\r\n");
  EXPECT_EQ(w.term.keysLeft(), 1u);
}

TEST(SeatingTest, EmptyNameIsAskedAgain) {
  TestWorld w;
  prepare(w, {});
  w.door.session.callerAccount = 12;
  w.term.type("Y\r\rCarl\r");
  loadState(w.ctx);
  EXPECT_EQ(w.state.names[1], "Carl");
  const std::string out = w.term.takeOutput();
  // The 5 skips "Yes\r\n" itself. Two empty Enters and then Carl make three prompts in a row, with
  // nothing echoed between them.
  EXPECT_EQ(out.substr(out.find("Yes\r\n") + 5), kNamePrompt + kNamePrompt + kNamePrompt + "Carl");
}

TEST(SeatingTest, NameLongerThanTwentyCannotBeTyped) {
  TestWorld w;
  prepare(w, {});
  w.door.session.callerAccount = 12;
  // Of the 26 letters the first 20, A to T, are kept. U to Z are dropped without ending the input,
  // and Enter still finishes it.
  w.term.type("YABCDEFGHIJKLMNOPQRSTUVWXYZ\r");
  loadState(w.ctx);
  EXPECT_EQ(w.state.names[1], "ABCDEFGHIJKLMNOPQRST");
}

TEST(SeatingTest, NameKeepsItsCase) {
  TestWorld w;
  prepare(w, {});
  w.door.session.callerAccount = 12;
  w.term.type("Ymixed Case\r");
  loadState(w.ctx);
  EXPECT_EQ(w.state.names[1], "mixed Case");
}

// A free slot holds account 0, so the search for a returning caller matches it before any question
// about joining. With 1 and 3 held that is slot 2, whose empty name leaves nothing between the
// comma and the full stop.
TEST(SeatingTest, AccountZeroMatchesTheLowestFreeSlotAsReturning) {
  TestWorld w;
  prepare(w, {1, 3});
  w.door.session.callerAccount = 0;
  w.term.type("Y");
  loadState(w.ctx);
  EXPECT_EQ(w.state.currentPlayer, 2);
  EXPECT_EQ(w.term.takeOutput(), "Welcome back to the battle field, .\r\n");
  EXPECT_EQ(w.term.keysLeft(), 1u);
}

TEST(SeatingTest, VisitEndingAtTheNamePromptReleasesTheSlot) {
  TestWorld w;
  prepare(w, {1});
  const auto before = worldFiles(w);
  w.door.session.callerAccount = 40;
  w.term.type("Y");  // then the line goes dead
  loadState(w.ctx);
  EXPECT_TRUE(w.door.session.sessionOver);
  EXPECT_EQ(w.state.currentPlayer, 0);
  // Slot 2 was the one on offer. Both account and name must be empty again, or the save below
  // would store a commander without a name.
  EXPECT_EQ(w.state.players[2].accountId, 0);
  EXPECT_EQ(w.state.names[2], "");
  saveState(w.ctx);
  EXPECT_TRUE(worldFiles(w) == before);
}

TEST(SeatingTest, VisitEndingAfterPartOfANameKeepsWhatWasTyped) {
  TestWorld w;
  prepare(w, {});
  w.door.session.callerAccount = 40;
  // No Enter follows, so the line dies in the middle of the name. Unlike an empty name, three
  // typed letters are enough to keep the seat.
  w.term.type("YDav");
  loadState(w.ctx);
  EXPECT_TRUE(w.door.session.sessionOver);
  EXPECT_EQ(w.state.currentPlayer, 1);
  EXPECT_EQ(w.state.players[1].accountId, 40);
  EXPECT_EQ(w.state.names[1], "Dav");
}

TEST(SeatingTest, LoadErrorsReachTheCaller) {
  struct Case {
    const char* file;
    int length;  // -1 removes it
    int code;
  };
  // A file cut short reports code 100, a missing one code 2.
  const std::vector<Case> cases = {{"players.tnk", 389, 100}, {"map.tnk", -1, 2}};
  for (const Case& c : cases) {
    TestWorld w;
    prepare(w, {1});
    if (c.length < 0) {
      std::filesystem::remove(w.dir / c.file);
    } else {
      std::filesystem::resize_file(w.dir / c.file, static_cast<uintmax_t>(c.length));
    }
    // This account holds slot 1, so with sound files the load would simply welcome the caller
    // back; the error can come only from the damaged file.
    w.door.session.callerAccount = 1001;
    try {
      loadState(w.ctx);
      // Records the failure without throwing, so the next case still runs.
      ADD_FAILURE() << "no error for " << c.file;
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), c.code) << c.file;
      EXPECT_EQ(e.file(), c.file);
    }
  }
}

TEST(SaveStateTest, SaysSoAndWritesTheWorld) {
  TestWorld w;
  w.seat(3, 1003, "CARL", 30, 30);
  w.writeStateFiles();
  const std::string dateBefore = w.dir.read("date.tnk");
  w.state.players[3].score = 12345;
  w.state.names[3] = "CARL THE GREAT";
  w.door.session.ansiEnabled = true;
  saveState(w.ctx);
  // The colour change falls between the carriage return and the line feed, so the two are not
  // adjacent in the output.
  EXPECT_EQ(visible(w.term.takeOutput()), visible("\x1b[37m+++ Saving +++\r\x1b[31m\n"));
  GameState loaded;
  loadWorld(w.dir.path(), loaded);
  EXPECT_EQ(loaded.players[3].score, 12345);
  EXPECT_EQ(loaded.names[3], "CARL THE GREAT");
  EXPECT_EQ(w.dir.read("date.tnk"), dateBefore) << "no turn ran: date.tnk is not written";
}

TEST(SaveStateTest, WritesAPendingTurnsFilesAndClearsIt) {
  TestWorld w;
  w.seat(1, 1001, "A", 10, 10);
  w.writeStateFiles();
  w.state.turn.pending = true;
  w.state.turn.day = 16;
  w.state.turn.resultLog = "A hit B.\r\n";
  w.state.turn.strikeList[0] = 10;
  w.state.turn.strikeList[1] = 20;
  saveState(w.ctx);
  EXPECT_FALSE(w.state.turn.pending);
  EXPECT_EQ(readStoredDay(w.dir.path()), 16);
  EXPECT_EQ(w.dir.read("result.tnk"), "A hit B.\r\n");
  // The list in memory outlives the save; only the pending mark is cleared.
  EXPECT_EQ(readStrikeList(w.dir.path()), w.state.turn.strikeList);
}

TEST(SaveStateTest, AFailedSaveKeepsTheTurnPendingAndTheOldFiles) {
  TestWorld w;
  w.seat(1, 1001, "A", 10, 10);
  w.writeStateFiles();
  const auto before = worldFiles(w);
  w.state.turn.pending = true;
  // Makes the world in memory differ from the one on disk, so that unchanged files prove nothing
  // was replaced before the failure.
  w.state.players[1].score = 5;
  // A directory under this name blocks the new strike list from being written. The file inside
  // keeps it from being removed as an empty directory could be.
  std::filesystem::create_directory(w.dir / "result2.tnk.new");
  w.dir.write("result2.tnk.new/keep", "");
  EXPECT_THROW(saveState(w.ctx), IoError);
  // Still pending, so the turn's results are not lost and a later save can write them.
  EXPECT_TRUE(w.state.turn.pending);
  EXPECT_TRUE(worldFiles(w) == before);
}

}  // namespace
}  // namespace krm
