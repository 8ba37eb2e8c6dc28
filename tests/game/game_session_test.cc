// Whole visits in one process that share their game: re-reading what another visit committed,
// messages delivered within the visit, an order typed without the game lock and committed on
// the world as another visit's commit left it, and the end-of-visit save that writes nothing
// when nothing changed.
#include "game/game_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "door/buffered_terminal.h"
#include "door/notice.h"
#include "game/shared_order.h"
#include "game/visit.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"
#include "support/visit_files.h"

namespace krm::test {
namespace {

// A scripted caller, and something another visit does when the caller has typed a number of
// keys (before the door acts on the last of them).
class KeysWithEvent final : public Terminal {
 public:
  KeysWithEvent(std::string_view keys, size_t eventAfter, std::function<void()> event)
      : keys_(keys), eventAfter_(eventAfter), event_(std::move(event)) {}
  bool send(std::string_view bytes) override { return keys_.send(bytes); }
  int readByte() override {
    const int byte = keys_.readByte();
    if (++read_ == eventAfter_) event_();
    return byte;
  }
  bool byteWaiting() override { return false; }
  bool linkLost() const override { return keys_.linkLost(); }
  const std::string& output() const { return keys_.output(); }

 private:
  ScriptedTerminal keys_;
  size_t read_ = 0;
  size_t eventAfter_;
  std::function<void()> event_;
};

class SharedVisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeSmallScreens(dir);
    freeEverySlot(world);
    world.players[1].accountId = 77;
    world.names[1] = "JOHN";
    world.players[2].accountId = 88;
    world.names[2] = "BRAVO";
    writeWorldFiles(dir, world, clock.now().dayOfMonth);
  }

  int visit(Terminal& term) {
    Door door(term, clock);
    Random rng;
    return runVisit(door, rng, dir.path(), {"77", "80", "60", "tty", "John"});
  }

  GameState saved() const { return savedWorld(dir); }

  GameDir dir;
  FakeClock clock;
  GameState world;
};

TEST_F(SharedVisitTest, AnOrderWorksOnWhatAnotherVisitCommittedAndItsMessageArrivesAtOnce) {
  // Between the caller's first key at the menu and its order, another commander renames
  // himself and sends the caller a message.
  auto otherVisit = [this] {
    GameState other;
    loadWorld(dir.path(), other);
    other.names[2] = "BRAVO2";
    other.messages[7] = MessageRecord{1, 2, "HELLO JOHN"};
    commitFiles(dir.path(), saveImages(other));
  };
  std::string keys = " V";
  for (int i = 0; i < 12; ++i) keys += "T ";  // menu cycles, each a draw for the message
  keys += "QY";
  KeysWithEvent term(keys, 2, otherVisit);
  ASSERT_EQ(visit(term), 0);

  const std::string& out = term.output();
  const size_t scores = out.find("BRAVO2");
  ASSERT_NE(scores, std::string::npos) << visible(out);
  EXPECT_EQ(out.find("BRAVO "), std::string::npos) << "the scores showed the old name";
  EXPECT_NE(out.find("Message from:  BRAVO2\r\nHELLO JOHN\r\n", scores), std::string::npos)
      << visible(out);

  // The visit's own saves kept the other's change and took the delivered message out.
  const GameState after = saved();
  EXPECT_EQ(after.names[2], "BRAVO2");
  EXPECT_EQ(after.messages[7], MessageRecord{});
}

// The identity of every state file.
std::map<std::string, ino_t> inodes(const GameDir& dir) {
  std::map<std::string, ino_t> found;
  for (const char* name : kStateFileNames) {
    struct stat st {};
    if (::stat((dir / name).c_str(), &st) == 0) found[name] = st.st_ino;
  }
  return found;
}

TEST_F(SharedVisitTest, AVisitOfLookingOnlyWritesNothing) {
  const auto before = inodes(dir);
  ScriptedTerminal term(" TSPVQY");
  term.hideWaitingKeys = true;
  ASSERT_EQ(visit(term), 0);
  EXPECT_NE(term.output().find("+++ Saving +++"), std::string::npos);
  EXPECT_EQ(inodes(dir), before) << "a state file was written";
}

// A world file that holds more than a save writes (bytes after its records, leftovers after a
// message's text, lines after the tenth name) is written in the save's own form by the
// next save, even of a visit that changes nothing; the others are left as they are.
TEST_F(SharedVisitTest, AFileBesidesItsSavesFormIsWrittenAnewByTheNextSave) {
  struct Case {
    const char* label;
    const char* name;
    std::function<std::string(const std::string&)> edit;
  };
  const std::vector<Case> cases = {
      {"players longer", kPlayersFile, [](const std::string& b) { return b + "junk"; }},
      {"shell longer", kShellFile, [](const std::string& b) { return b + "j"; }},
      {"map longer", kMapFile, [](const std::string& b) { return b + std::string(100, 'x'); }},
      {"message leftovers", kMessageFile,
       [](const std::string& b) {
         std::string m = b;
         m[3 + 79] = 'x';  // beyond the first (empty) text
         return m;
       }},
      {"names beyond the tenth line", kNamesFile,
       [](const std::string& b) { return b + "ELEVENTH\r\n"; }},
  };
  for (const Case& c : cases) {
    writeWorldFiles(dir, world, clock.now().dayOfMonth);
    const std::string own = dir.read(c.name);
    const std::string edited = c.edit(own);
    ASSERT_NE(edited, own) << c.label;
    dir.write(c.name, edited);
    const auto before = inodes(dir);
    ScriptedTerminal term(" TQY");
    term.hideWaitingKeys = true;
    ASSERT_EQ(visit(term), 0) << c.label;
    EXPECT_EQ(dir.read(c.name), own) << c.label;
    auto after = inodes(dir);
    EXPECT_NE(after[c.name], before.at(c.name)) << c.label;
    // Only the world's five files are written, and a save writes them together.
    for (const char* name : {kDateFile, kResultFile, kStrikeListFile}) {
      EXPECT_EQ(after[name], before.at(name)) << c.label << ": " << name;
    }
  }
}

// Gathered by screens, the caller's output still leaves before an order's commit waits for the
// disk: at the commit exactly what the door had written is out, as on a link without gathering.
TEST_F(SharedVisitTest, WhatTheCallerWasToldIsOutBeforeTheCommit) {
  // A caller who notes how much had been sent when the first send after the commit comes.
  class CommitWatch final : public Terminal {
   public:
    CommitWatch(const GameDir& dir, std::string_view keys)
        : dir_(dir), keys_(keys), before_(inodes(dir).at(kPlayersFile)) {
      keys_.hideWaitingKeys = true;
    }
    bool send(std::string_view bytes) override {
      if (!sentBeforeCommit && inodes(dir_).at(kPlayersFile) != before_) {
        sentBeforeCommit = keys_.output().size();
      }
      return keys_.send(bytes);
    }
    int readByte() override { return keys_.readByte(); }
    bool byteWaiting() override { return keys_.byteWaiting(); }
    bool linkLost() const override { return keys_.linkLost(); }
    std::optional<size_t> sentBeforeCommit;

   private:
    const GameDir& dir_;
    ScriptedTerminal keys_;
    ino_t before_;
  };
  // The expert toggle is an order that is committed; the end of the visit then changes nothing.
  const std::string keys = " XQY";
  CommitWatch direct(dir, keys);
  ASSERT_EQ(visit(direct), 0);
  ASSERT_TRUE(direct.sentBeforeCommit) << "the order was not committed";

  writeWorldFiles(dir, world, clock.now().dayOfMonth);
  CommitWatch watch(dir, keys);
  {
    BufferedTerminal gathered(watch, BufferedTerminal::kQuietInterval,
                              BufferedTerminal::HandOn::kBeforeWaits);
    ASSERT_EQ(visit(gathered), 0);
  }
  ASSERT_TRUE(watch.sentBeforeCommit);
  EXPECT_EQ(*watch.sentBeforeCommit, *direct.sentBeforeCommit);
}

TEST_F(SharedVisitTest, AnOrderBeingTypedLeavesTheGameFreeAndIsKept) {
  // While the caller types the course, another program asks for the game lock.
  std::optional<bool> lockFree;
  KeysWithEvent term(" C090\r5\rQY", 4,
                     [&] { lockFree = GameLock::acquire(dir.path(), 0).has_value(); });
  ASSERT_EQ(visit(term), 0);
  ASSERT_TRUE(lockFree.has_value());
  EXPECT_TRUE(*lockFree) << "the game was locked while the door waited for a key";
  EXPECT_EQ(saved().players[1].heading, 90) << visible(term.output());
  EXPECT_EQ(saved().players[1].targetSpeed, 5);
}

// Another visit commits while the caller is typing a course order.
struct ClashCase {
  const char* name;
  std::function<void(GameState&)> otherOrder;
  bool dropped;  // the course order saw a world that the other's commit changed
};

class CommitMeanwhile : public SharedVisitTest, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(CommitMeanwhile, KeepsBothOrdersUnlessTheCallerWasShownWhatChanged) {
  const ClashCase& c = GetParam();
  GameState other;
  auto otherVisit = [&] {
    loadWorld(dir.path(), other);
    c.otherOrder(other);
    commitFiles(dir.path(), saveImages(other));
  };
  KeysWithEvent term(" C090\r5\rQY", 4, otherVisit);
  ASSERT_EQ(visit(term), 0);

  const std::string& out = term.output();
  const std::string droppedLine = wrapNotice(kOrderDroppedLine, 80)[0];
  EXPECT_EQ(out.find(droppedLine) != std::string::npos, c.dropped) << visible(out);
  const GameState after = saved();
  // The other's order is never lost.
  EXPECT_EQ(after.names[2], other.names[2]);
  EXPECT_EQ(after.players[2], other.players[2]);
  const PlayerRecord& me = after.players[1];
  EXPECT_EQ(me.heading, c.dropped ? other.players[1].heading : 90) << visible(out);
  EXPECT_EQ(me.targetSpeed, c.dropped ? other.players[1].targetSpeed : 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitMeanwhile,
    ::testing::Values(
        // Nothing the course order showed: it is typed again on the new world and kept.
        ClashCase{"AnotherCommanderRenamed", [](GameState& g) { g.names[2] = "BRAVO2"; }, false},
        ClashCase{"AnotherTankTurned", [](GameState& g) { g.players[2].heading = 270; }, false},
        // The caller was shown the heading that changed: the order is dropped.
        ClashCase{"TheCallersHeadingChanged", [](GameState& g) { g.players[1].heading = 200; },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krm::test
