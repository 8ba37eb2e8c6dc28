// Whole visits of the door in one process: a scripted caller, a clock that stands still and a
// temporary game directory. Each test reads like a transcript: keys in, bytes out, files checked.
#include "game/visit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"
#include "support/visit_files.h"
#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm::test {
namespace {

const std::string kCrLf = "\r\n";

class VisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeSmallScreens(dir);
    freeEverySlot(world);
  }

  void hold(int slot, int account, const std::string& name) {
    world.players[slot].accountId = static_cast<int16_t>(account);
    world.names[slot] = name;
  }

  // Writes the world as the state files, with the last turn on today's date.
  void writeFiles() { writeWorldFiles(dir, world, clock.now().dayOfMonth); }

  // Runs one visit with the given keys; returns the exit code. Output in term.
  int visit(const std::string& keys, std::vector<std::string> args = {}) {
    if (args.empty()) args = {"77", "80", "60", "tty", "John", "Q", "Public"};
    term = std::make_unique<ScriptedTerminal>(keys);
    term->hideWaitingKeys = true;
    Door door(*term, clock);
    Random rng;
    return runVisit(door, rng, dir.path(), args);
  }

  GameState saved() {
    GameState s;
    loadWorld(dir.path(), s);
    return s;
  }

  std::string out() const { return term->output(); }

  GameDir dir;
  FakeClock clock;
  GameState world;
  std::unique_ptr<ScriptedTerminal> term;
};

const std::string kOpening = "\fKRM credits\r\n\r\n[PAUSE]" +
                             std::string("\b \b\b \b\b \b\b \b\b \b\b \b\b \b") +
                             "\fOpening\r\n\r\n";

TEST_F(VisitTest, NewCallerJoinsTheLowestFreeSlotAndQuits) {
  hold(1, 10, "ALPHA");
  hold(3, 30, "GAMMA");
  writeFiles();
  // Any key ends the pause; Y joins; an empty name is asked again; Q Y leaves.
  ASSERT_EQ(visit(" Y\rRex\rQY"), 0);

  std::string expected = kOpening + kCrLf + "Welcome, John_Q_Public." + kCrLf +
                         "Are you sure you want to enter the game? (Y/N)Yes" + kCrLf + kCrLf +
                         "Enter your commander's name > " + kCrLf +
                         "Enter your commander's name > Rex";
  EXPECT_EQ(visible(out().substr(0, expected.size())), visible(expected));
  // Three commanders now: the game has started and the full menu is shown.
  EXPECT_NE(out().find("[A]lter Turret    [B]ase Missle Attack  [C]hange Course/Speed\r\n"),
            std::string::npos);
  EXPECT_NE(out().find("Choice > Q\r\nAre you sure? (Y/N) Yes\r\n+++ Saving +++\r\n"),
            std::string::npos);

  GameState s = saved();
  EXPECT_EQ(s.players[2].accountId, 77);
  EXPECT_EQ(s.names[2], "Rex");
  EXPECT_EQ(s.players[1].accountId, 10);
  EXPECT_EQ(s.players[3].accountId, 30);
}

TEST_F(VisitTest, ReturningCommanderIsWelcomedBackWithoutQuestion) {
  hold(4, 77, "REX");
  hold(5, 77, "SECOND");  // a second slot of the same account is never reached
  writeFiles();
  ASSERT_EQ(visit(" QY"), 0);
  EXPECT_NE(out().find(kOpening + "Welcome back to the battle field, REX.\r\n"), std::string::npos)
      << visible(out());
  EXPECT_EQ(out().find("Are you sure you want to enter"), std::string::npos);
}

TEST_F(VisitTest, DecliningToJoinLeavesTheFilesAsTheyWere) {
  hold(1, 10, "ALPHA");
  writeFiles();
  std::string players = dir.read("players.tnk");
  std::string names = dir.read("names.tnk");
  std::string map = dir.read("map.tnk");
  ASSERT_EQ(visit(" N"), 0);
  EXPECT_NE(out().find("(Y/N)No\r\n+++ Saving +++\r\n"), std::string::npos) << visible(out());
  EXPECT_EQ(dir.read("players.tnk"), players);
  EXPECT_EQ(dir.read("names.tnk"), names);
  EXPECT_EQ(dir.read("map.tnk"), map);
}

TEST_F(VisitTest, AllSlotsFullTurnsTheCallerAway) {
  for (int i = 1; i <= kPlayerSlots; ++i) hold(i, 100 + i, "C" + std::to_string(i));
  writeFiles();
  std::string players = dir.read("players.tnk");
  ASSERT_EQ(visit(" "), 0);
  EXPECT_EQ(visible(out()),
            visible(kOpening + kCrLf + kCrLf +
                    "Sorry, but all player slots are full.  Please wait until the next game." +
                    kCrLf + "+++ Saving +++" + kCrLf));
  EXPECT_EQ(dir.read("players.tnk"), players);
}

TEST_F(VisitTest, DestroyedTankSeesTheNoticesAndScoresOnly) {
  hold(2, 77, "REX");
  hold(3, 30, "GAMMA");
  world.players[2].tankX = 0;
  world.players[2].baseX = 0;
  world.players[2].resultsSeen = 0;
  writeFiles();
  ASSERT_EQ(visit(" "), 0);
  size_t base = out().find("Your base has been destroyed!\r\n");
  size_t tank = out().find("Your tank has been destroyed!\r\n");
  ASSERT_NE(base, std::string::npos);
  ASSERT_NE(tank, std::string::npos);
  EXPECT_LT(base, tank);
  EXPECT_NE(out().find("GAMMA", tank), std::string::npos) << "the scores follow";
  EXPECT_EQ(out().find("Nothing happened."), std::string::npos) << "no results screen";
  EXPECT_EQ(out().find("Choice"), std::string::npos) << "no menu";
  EXPECT_EQ(saved().players[2].expertMode, 1);
}

TEST_F(VisitTest, BaseDestroyedButTankRunningPlaysOn) {
  hold(2, 77, "REX");
  world.players[2].baseX = 0;
  writeFiles();
  ASSERT_EQ(visit(" QY"), 0);
  EXPECT_NE(out().find("Your base has been destroyed!\r\n"), std::string::npos);
  EXPECT_NE(out().find("Choice > "), std::string::npos);
}

TEST_F(VisitTest, BeforeTheStartOnlyTheShortMenuKeysAreAccepted) {
  hold(2, 77, "REX");
  writeFiles();
  // A, F and L are ignored without echo; Q is taken.
  ASSERT_EQ(visit(" AFLQY"), 0);
  std::string menu =
      "A minimum of 2 players are needed to start!\r\n\r\n"
      "[D]amage Control   [S]ystem Status.\r\n"
      "[T]ank Status.     [P]layer Scan\r\n"
      "[X]-pert toggle    [?] Instructions.\r\n"
      "[Q]uit.\r\n"
      "Choice > Q\r\nAre you sure? (Y/N) Yes\r\n";
  EXPECT_NE(out().find(menu), std::string::npos) << visible(out());
}

TEST_F(VisitTest, FullMenuOnceEnoughCommandersHaveJoined) {
  hold(2, 77, "REX");
  hold(6, 60, "ZED");
  writeFiles();
  ASSERT_EQ(visit(" QNQY"), 0);
  std::string menu =
      "[A]lter Turret    [B]ase Missle Attack  [C]hange Course/Speed\r\n"
      "[D]amage Control  [F]ire Main Gun       [I]TS\r\n"
      "[L]ocal Map       [M]ine Area           [N]avCPU\r\n"
      "[O] Launch RISC   [R]adar Scan          [S]ystems Status\r\n"
      "[T]ank Status     [P]layer Scan         [X]pert\r\n"
      "[?] Help          [V]iew Scores         [!] Destruct/Abort\r\n"
      "[\"] Send Message  [*] View Strikes      [Q]uit\r\n"
      "Choice > ";
  EXPECT_EQ(out().find("A minimum of"), std::string::npos);
  // Q answered No shows the menu again.
  size_t first = out().find(menu + "Q\r\nAre you sure? (Y/N) No\r\n");
  ASSERT_NE(first, std::string::npos) << visible(out());
  // Every later showing of the menu carries the time left.
  std::string again = menu.substr(0, menu.size() - 9) + "Time left=01:00:00\r\nChoice > ";
  EXPECT_NE(out().find(again + "Q\r\nAre you sure? (Y/N) Yes\r\n", first + 1), std::string::npos);
}

TEST_F(VisitTest, ExpertModeIsToggledAndKeptForTheNextVisit) {
  hold(2, 77, "REX");
  hold(6, 60, "ZED");
  writeFiles();
  ASSERT_EQ(visit(" XQY"), 0);
  EXPECT_NE(out().find("X\r\n\r\n\r\nTime left=01:00:00\r\n"
                       "[A,B,C,D,F,I,L,M,N,O,P,R,S,T,V,Q,X,!,?,\",*] > Q\r\n"),
            std::string::npos)
      << visible(out());
  EXPECT_EQ(saved().players[2].expertMode, 1);

  ASSERT_EQ(visit(" XXQY"), 0);
  std::string keys = "[A,B,C,D,F,I,L,M,N,O,P,R,S,T,V,Q,X,!,?,\",*] > ";
  EXPECT_EQ(keys.size(), 46u);
  size_t shown = out().find(keys + "X\r\n");
  ASSERT_NE(shown, std::string::npos) << visible(out());
  // Pressing X twice in one visit comes back to expert mode.
  EXPECT_NE(out().find("[Q]uit\r\nTime left=01:00:00\r\nChoice > X\r\n", shown), std::string::npos);
  EXPECT_NE(out().find(keys + "Q\r\n"), std::string::npos);
  EXPECT_EQ(saved().players[2].expertMode, 1);
}

TEST_F(VisitTest, InstructionsPauseOnlyOutsideExpertMode) {
  hold(2, 77, "REX");
  writeFiles();
  ASSERT_EQ(visit(" ? QY"), 0);
  EXPECT_NE(out().find("?\r\n\fHow to play\r\n\r\n[PAUSE]"), std::string::npos) << visible(out());
  world.players[2].expertMode = 1;
  writeFiles();
  ASSERT_EQ(visit(" ?QY"), 0);
  EXPECT_NE(out().find("?\r\n\fHow to play\r\n\r\n\r\n\r\n"), std::string::npos) << visible(out());
}

TEST_F(VisitTest, MessagesAreDeliveredOnceLowestSlotFirst) {
  hold(2, 77, "REX");
  hold(6, 60, "ZED");
  world.messages[1] = {2, 6, "First in slot one"};
  world.messages[7] = {2, 6, "Second in slot seven"};
  world.messages[9] = {3, 6, "Not for you"};
  writeFiles();
  // T keeps the menu cycling; each delivery's pause takes one key as well.
  ASSERT_EQ(visit(" " + std::string(30, 'T') + "QY"), 0);
  const std::string delivery =
      "Message comming in, sir!\r\n\r\nMessage from:  ZED\r\nFirst in slot one\r\n";
  size_t first = out().find(delivery);
  size_t second = out().find("Message from:  ZED\r\nSecond in slot seven\r\n");
  ASSERT_NE(first, std::string::npos) << visible(out());
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(out().find("First in slot one", first + delivery.size()), std::string::npos);
  EXPECT_EQ(out().find("Not for you"), std::string::npos);

  GameState s = saved();
  EXPECT_EQ(s.messages[1].recipient, 0);
  EXPECT_EQ(s.messages[7].recipient, 0);
  EXPECT_EQ(s.messages[9].recipient, 3);
  EXPECT_EQ(s.messages[9].text, "Not for you");
}

TEST_F(VisitTest, ResultsAndChecksComeOnceAfterATurn) {
  hold(2, 77, "REX");
  world.players[2].resultsSeen = 0;
  writeFiles();
  ASSERT_EQ(visit("  QY"), 0);
  EXPECT_NE(out().find("Nothing happened.\r\n\r\n[PAUSE]"), std::string::npos) << visible(out());
  EXPECT_EQ(saved().players[2].resultsSeen, 1);
  ASSERT_EQ(visit(" QY"), 0);
  EXPECT_EQ(out().find("Nothing happened."), std::string::npos);
}

TEST_F(VisitTest, ANewDayRunsTheTurnAndSavesBeforeTheStatus) {
  hold(2, 77, "REX");
  world.players[2].targetSpeed = 10;
  writeFiles();
  dir.write("date.tnk", encodeDateFile(static_cast<int16_t>(clock.now().dayOfMonth - 1)));
  ASSERT_EQ(visit("  QY"), 0);
  size_t turn = out().find("\r\nUpdating Results. . . . . . . . . . .\r\n");
  size_t save = out().find("+++ Saving +++");
  size_t menu = out().find("Choice > ");
  ASSERT_NE(turn, std::string::npos) << visible(out());
  EXPECT_LT(turn, save);
  EXPECT_LT(save, menu);
  EXPECT_EQ(decodeDateFile(dir.read("date.tnk")), clock.now().dayOfMonth);
  GameState s = saved();
  EXPECT_EQ(s.players[2].speed, 10);
  EXPECT_EQ(s.players[2].score, 500);

  // A second visit the same day runs no turn.
  ASSERT_EQ(visit(" QY"), 0);
  EXPECT_EQ(out().find("Updating Results."), std::string::npos);
}

TEST_F(VisitTest, FewerThanFiveParametersEndAtOnceWithoutFiles) {
  GameDir empty;
  term = std::make_unique<ScriptedTerminal>("");
  Door door(*term, clock);
  Random rng;
  EXPECT_EQ(runVisit(door, rng, empty.path(), {"77", "80", "60", "ansi"}), 0);
  EXPECT_EQ(out(), "Missing parameter!\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST_F(VisitTest, ACallerWhoHangsUpMidVisitKeepsTheOrdersGiven) {
  hold(2, 77, "REX");
  writeFiles();
  // X is an order that is saved; then the keys run out as on a hang-up.
  ASSERT_EQ(visit(" X"), 0);
  // Nothing reaches a caller who is gone, not even the saving line.
  EXPECT_EQ(out().find("+++ Saving +++"), std::string::npos);
  EXPECT_EQ(saved().players[2].expertMode, 1);
}

TEST_F(VisitTest, TimeUsedUpEndsTheVisitAtTheFirstMenu) {
  hold(2, 77, "REX");
  writeFiles();
  clock.autoAdvance = 0.01;
  ASSERT_EQ(visit(" X", {"77", "80", "0", "tty", "Rex"}), 0);
  // The first look at the clock shows no time but still ends the visit; nothing after it
  // reaches the caller, and the X is never read.
  std::string tail = "\r\nTime expired.\r\n";
  ASSERT_GE(out().size(), tail.size());
  EXPECT_EQ(visible(out().substr(out().size() - tail.size())), visible(tail));
  EXPECT_EQ(out().find("Time left="), std::string::npos);
  EXPECT_EQ(saved().players[2].expertMode, 0);
}

// The stored day and the strike list are loaded with the world; a damaged one ends the visit
// with its input/output error only where a rule needs it, and a turn that rewrites it mends it.
TEST_F(VisitTest, DamagedTurnFilesEndTheVisitOnlyWhereTheyAreNeeded) {
  hold(1, 77, "JOHN");
  hold(2, 78, "JANE");  // two commanders: the game has started and * is open
  writeFiles();
  dir.write("result2.tnk", std::string(10, '\0'));
  EXPECT_EQ(visit(" QY"), 0);  // no strikes viewed: the visit ends as ever
  EXPECT_NE(out().find("+++ Saving +++"), std::string::npos);
  try {
    visit(" *");
    ADD_FAILURE() << "no error for a short result2.tnk at the strikes view";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), kErrorFileTooShort);
    EXPECT_EQ(e.file(), "result2.tnk");
    EXPECT_NE(out().find("Choice > *"), std::string::npos) << out();
  }

  // A turn writes a new list, which the view then shows.
  dir.write("date.tnk", encodeDateFile(static_cast<int16_t>(clock.now().dayOfMonth - 1)));
  EXPECT_EQ(visit("  *QY"), 0);
  EXPECT_NE(out().find("There is nothing in sight, sir."), std::string::npos) << out();
  EXPECT_EQ(dir.read("result2.tnk"), std::string(kStrikeListFileSize, '\0'));
}

TEST_F(VisitTest, MissingStoredDayStopsOnlyASeatedCaller) {
  for (int i = 1; i <= kPlayerSlots; ++i) hold(i, 100 + i, "C" + std::to_string(i));
  writeFiles();
  std::filesystem::remove(dir / "date.tnk");
  // Every slot is held: the caller is turned away and the world saved, the day never needed.
  EXPECT_EQ(visit(" "), 0);
  EXPECT_NE(out().find("Sorry, but all player slots are full."), std::string::npos);
  try {
    visit(" ", {"101", "80", "60", "tty", "C1"});
    ADD_FAILURE() << "no error for a missing date.tnk";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.file(), "date.tnk");
    EXPECT_NE(out().find("Welcome back to the battle field, C1."), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------
// A whole visit: a newcomer joins a started game, gives every order through the menu and
// finds them all in the state files, ready for the next daily turn.

TEST(OrdersVisit, EveryOrderOfTheVisitIsSaved) {
  TestWorld w;
  w.dir.write("credits.tnk", "KRM credits\x01\r\n");
  w.dir.write("opening.tnk", "Opening\x01\r\n");
  w.seat(1, 10, "ALPHA", 15, 51);
  w.seat(3, 30, "GAMMA", 45, 51);
  PlayerRecord& slot2 = w.state.players[2];
  slot2 = w.state.players[1];  // a free slot as a reset leaves it: tank at (30, 51), base North
  slot2.accountId = 0;
  slot2.tankX = 30;
  slot2.baseX = 30;
  w.state.names[2] = "";
  w.state.map.set(30, 51, 2);
  w.state.map.set(30, 50, 12);
  w.writeStateFiles();

  test::ScriptedTerminal term(std::string(" Y\rRex\r") +  // pause, join, name
                              "T" +                       // tank status
                              "C90\r10\r" +               // course North, 10 km/h
                              "A45\r45\r" +               // turret 45 left, elevation 45
                              "FY" +                      // fire
                              "MY" +                      // mines
                              "B50\r60\rY" +              // missile at (50, 60)
                              "!destruct\r" +             // destruct charge
                              "QY");
  term.hideWaitingKeys = true;
  Door door(term, w.clock);
  Random rng;
  ASSERT_EQ(runVisit(door, rng, w.dir.path(), {"77", "80", "60", "tty", "Rex"}), 0);
  const std::string out = term.output();
  for (const char* line :
       {"New course and speed set, sir!", "ITS reports: a shell will travel 16.69",
        "Shell fired, sir!", "Area mined, sir!", "Launch computers engaged.",
        "DESTRUCT sequence activated, sir!"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }

  GameState saved;
  loadWorld(w.dir.path(), saved);
  const PlayerRecord& rex = saved.players[2];
  EXPECT_EQ(rex.accountId, 77);
  EXPECT_EQ(saved.names[2], "Rex");
  EXPECT_EQ(rex.heading, 90);
  EXPECT_EQ(rex.targetSpeed, 10);
  EXPECT_EQ(rex.turretRotation, 45);
  EXPECT_EQ(rex.turretElevation, 45);
  EXPECT_EQ(rex.shells, slot2.shells - 1);
  EXPECT_EQ(rex.shotsToday, 1);
  EXPECT_EQ(rex.mines, slot2.mines - 1);
  EXPECT_EQ(rex.abmsLeft, slot2.abmsLeft - 1);
  EXPECT_EQ(rex.abmLaunchedToday, 1);

  // The shell flies along 90 + 45 = 135 degrees: 11.80 cells west and north, rounded to 12.
  EXPECT_EQ(saved.strikes[1].owner, 2);
  EXPECT_EQ(saved.strikes[1].kind, kStrikeShell);
  EXPECT_EQ(saved.strikes[1].x, 18);
  EXPECT_EQ(saved.strikes[1].y, 39);
  EXPECT_NEAR(saved.strikes[1].range.toDouble(), 16687.7, 0.1);
  // From the base at (30, 50) to (50, 60) is 22.36 km.
  EXPECT_EQ(saved.strikes[2], (ShellRecord{2, 50, 60, Real48::fromDouble(22), kStrikeMissile}));
  EXPECT_EQ(saved.strikes[3], (ShellRecord{2, 30, 51, Real48{}, kStrikeDestruct}));
  for (int k = 4; k <= kStrikeSlots; ++k) EXPECT_EQ(saved.strikes[k], ShellRecord{});

  int mines = 0;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      if (saved.map.at(x, y) != 22) continue;
      ++mines;
      EXPECT_TRUE(x >= 20 && x <= 39 && y >= 46 && y <= 55) << x << "," << y;
    }
  }
  EXPECT_GE(mines, 4);
  EXPECT_LE(mines, 11);
}

}  // namespace
}  // namespace krm::test
