// The reset program on a scripted console: the screen, the one-key question, and the eight
// state files written all together or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "door/session.h"
#include "reset/reset.h"
#include "robots/roster.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"

namespace krm {
namespace {

using test::FakeClock;
using test::GameDir;
using test::ScriptedTerminal;
using test::visible;

// The order carries no meaning here: the tests loop over the names or turn them into a set. A
// state file added to the reset has to be added here too, or the exact directory comparison in the
// confirmed reset fails.
const std::vector<std::string> kStateFiles = {"message.tnk", "names.tnk", "map.tnk",
                                              "players.tnk", "shell.tnk", "result2.tnk",
                                              "date.tnk",    "result.tnk"};

// Stops right after the dot in "Players." because what follows on that line depends on the draws.
// The map line has eleven dots in all, one in the literal and ten appended.
const std::string kScreenHead =
    "KRM-init v 1.40\r\n\r\nResetting Map." + std::string(10, '.') + "\r\nResetting Players.";
// The leading CR LF ends the progress line, so progress is exactly what lies between the head and
// this text.
const std::string kScreenQuestion =
    "\r\nClearing Shell file...\r\nAre you sure you want to reset the program? (Y/N)\r\n";

// Bare names in a set, since directory_iterator gives no fixed order. Comparing two such sets
// catches an extra file as well as a missing one.
std::set<std::string> entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// The lock file is the one thing a reset may leave behind without writing a game.
std::set<std::string> withLockFile(std::set<std::string> names) {
  // Inserting a name already present changes nothing, so this works whether or not the lock file
  // was there before.
  names.insert(kLockFile);
  return names;
}

// Gives each test a fresh directory holding only the settings file, and a clock that moves only
// when a test sets it. That standing clock is what lets expectedGame() rebuild the same game after
// the run.
class RunReset : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.copyDefault("tankcfg.cfg");
    clock.setDay(23);
    clock.setTime(10, 20, 30, 40);
  }

  // An earlier game whose files must survive a declined or refused reset byte for byte.
  void writeOldGame() {
    // The name is part of the content, so one file written over another would show up as a change.
    for (const std::string& name : kStateFiles) dir.write(name, "old " + name + " \x1a\x00 bytes");
  }

  void expectOldGameUntouched() {
    for (const std::string& name : kStateFiles) {
      EXPECT_EQ(dir.read(name), "old " + name + " \x1a\x00 bytes") << name;
    }
  }

  // Keys the reset does not read stay queued in term, and a later run on the same terminal gets
  // them first.
  int run(std::string_view keys, ScreenClear clear = ScreenClear::kNone) {
    term.type(keys);
    return runReset(door, rng, dir.path(), clear);
  }

  // The game that a reset at the clock's time of day builds.
  GameState expectedGame() {
    Settings s = readSettings(dir.path());
    // The builder reports progress to its console; a terminal of its own keeps that out of term,
    // whose output the tests examine.
    ScriptedTerminal quiet;
    Door console{quiet, clock};
    Random r;
    // Must come straight before the build: the same seed gives the same game only if nothing is
    // drawn in between. The clock must also still show the time at which the reset ran.
    reseedFromClock(r, clock);
    GameState g;
    EXPECT_TRUE(buildNewGame(s, r, g, console));
    return g;
  }

  GameDir dir;
  ScriptedTerminal term;
  FakeClock clock;
  // Built from term and clock, so it has to be declared after both; members are initialised in
  // declaration order.
  Door door{term, clock};
  Random rng{Random::kDoorSeed};
};

class ConfirmedReset : public RunReset, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConfirmedReset, WritesTheEightFilesOfANewGame) {
  writeOldGame();
  EXPECT_EQ(run(GetParam()), 0);

  EXPECT_EQ(dir.read("message.tnk"), std::string(4150, '\0'));
  std::string tenEmptyLines;
  for (int k = 0; k < 10; ++k) tenEmptyLines += "\r\n";
  EXPECT_EQ(dir.read("names.tnk"), tenEmptyLines);
  EXPECT_EQ(dir.read("result.tnk"), "");
  EXPECT_EQ(dir.read("result2.tnk"), std::string(80, '\0'));
  EXPECT_EQ(dir.read("shell.tnk"), std::string(400, '\0'));
  const std::string day{static_cast<char>(clock.now().dayOfMonth), '\0'};
  EXPECT_EQ(dir.read("date.tnk"), day);

  const GameState expected = expectedGame();
  const std::string map = dir.read("map.tnk");
  const std::string players = dir.read("players.tnk");
  EXPECT_EQ(map, encodeMapFile(expected));
  EXPECT_EQ(players, encodePlayersFile(expected));

  // Read back as the door will read them.
  ASSERT_EQ(players.size(), 390u);
  ASSERT_EQ(map.size(), 40000u);
  GameState loaded;
  decodePlayersFile(players, loaded);
  decodeMapFile(map, loaded);
  const Settings s = readSettings(dir.path());
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = loaded.players[k];
    EXPECT_EQ(p.accountId, 0) << k;
    EXPECT_EQ(p.score, 0) << k;
    EXPECT_EQ(p.abmsLeft, 9) << k;
    EXPECT_EQ(p.riscsLeft, s[10]) << k;
    EXPECT_EQ(loaded.map.at(p.baseX, p.baseY), k + 10) << k;
    EXPECT_EQ(loaded.map.at(p.baseX, p.baseY + 1), k) << k;
    EXPECT_GE(p.groundUnderTank, 176) << k;
    EXPECT_LE(p.groundUnderTank, 178) << k;
  }
  // Nothing half-written is left over from the commit.
  std::set<std::string> want(kStateFiles.begin(), kStateFiles.end());
  want.insert("tankcfg.cfg");
  want.insert("krm.log");        // the reset's own line
  want.insert(kGenerationFile);  // replaced by every commit
  EXPECT_EQ(entries(dir.path()), withLockFile(want));
}

TEST_P(ConfirmedReset, ShowsTheProgressTheQuestionAndComplete) {
  EXPECT_EQ(run(GetParam()), 0);
  const std::string out = term.output();
  const std::string tail = kScreenQuestion + "Complete!\r\n";
  // Also guards the subtraction below: the sizes are unsigned, so a short output would wrap round
  // to a huge length.
  ASSERT_GE(out.size(), kScreenHead.size() + tail.size()) << visible(out);
  EXPECT_EQ(out.substr(0, kScreenHead.size()), kScreenHead) << visible(out);
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << visible(out);
  const std::string progress =
      out.substr(kScreenHead.size(), out.size() - kScreenHead.size() - tail.size());
  EXPECT_EQ(progress.find_first_not_of("o."), std::string::npos) << visible(progress);
  // The number of 'o' marks varies with the draws that are thrown back, so only the dots can be
  // counted exactly.
  EXPECT_EQ(std::count(progress.begin(), progress.end(), '.'), 5) << visible(progress);
}

// "Yes" passes because its first key decides; the other two show that case does not matter.
INSTANTIATE_TEST_SUITE_P(Keys, ConfirmedReset, ::testing::Values("Y", "y", "Yes"));

// The name becomes the test's suffix, so it must be unique and made of letters and digits. The
// keys are a std::string because one case contains a zero byte.
struct DeclineCase {
  const char* name;
  std::string keys;
};

class DeclinedReset : public RunReset, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(DeclinedReset, SaysAbortedAndLeavesAnOldGameAlone) {
  writeOldGame();
  const std::set<std::string> before = entries(dir.path());
  EXPECT_EQ(run(GetParam().keys), 0);
  expectOldGameUntouched();
  EXPECT_EQ(entries(dir.path()), withLockFile(before));
  const std::string tail = kScreenQuestion + "Aborted!\r\n";
  const std::string out = term.output();
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << visible(out);
}

TEST_P(DeclinedReset, CreatesNoStateFileInAnEmptyDirectory) {
  const std::set<std::string> before = entries(dir.path());
  EXPECT_EQ(run(GetParam().keys), 0);
  EXPECT_EQ(entries(dir.path()), withLockFile(before));
}

// The function key needs its explicit length of 2. Without it the string would end at the leading
// zero byte and be the same as the case with no key at all.
INSTANTIATE_TEST_SUITE_P(
    Keys, DeclinedReset,
    ::testing::Values(DeclineCase{"N", "N"}, DeclineCase{"SmallN", "n"}, DeclineCase{"Enter", "\r"},
                      DeclineCase{"Blank", " "}, DeclineCase{"FunctionKey", std::string("\0;", 2)},
                      // Only the first key counts: a Y typed after it does not reset.
                      DeclineCase{"NThenY", "NY"}, DeclineCase{"NoKeyAtAll", ""}),
    [](const ::testing::TestParamInfo<DeclineCase>& info) { return info.param.name; });

TEST_F(RunReset, ReadsExactlyOneKey) {
  EXPECT_EQ(run("NY"), 0);
  EXPECT_EQ(term.keysLeft(), 1u);
}

// Every reset draws its arena from the time of day, whatever the generator held before.
TEST_F(RunReset, DrawsTheGameFromTheTimeOfDay) {
  // An arbitrary seed: if the reset went on from the generator's state, its map would differ from
  // expectedGame(), which seeds from the clock alone.
  rng.reseed(123456789);
  ASSERT_EQ(run("Y"), 0);
  const std::string first = dir.read("map.tnk");
  EXPECT_EQ(first, encodeMapFile(expectedGame()));

  GameDir second;
  second.copyDefault("tankcfg.cfg");
  ScriptedTerminal term2("Y");
  Door door2{term2, clock};
  // A different seed again, and the third reset reuses this generator after the second has drawn
  // from it. Neither may affect the map.
  Random other(42);
  ASSERT_EQ(runReset(door2, other, second.path(), ScreenClear::kNone), 0);
  EXPECT_EQ(second.read("map.tnk"), first) << "same hundredth of a second, same game";

  GameDir third;
  third.copyDefault("tankcfg.cfg");
  // Only the hundredths change, from 40 to 41. The comparison with expectedGame() has to come
  // before this, as it reads the same clock.
  clock.setTime(10, 20, 30, 41);
  ScriptedTerminal term3("Y");
  Door door3{term3, clock};
  ASSERT_EQ(runReset(door3, other, third.path(), ScreenClear::kNone), 0);
  EXPECT_NE(third.read("map.tnk"), first) << "a hundredth later, another game";
}

TEST_F(RunReset, DateFileHoldsTodaysDayOfTheMonth) {
  for (int day : {1, 9, 31}) {
    GameDir d;
    d.copyDefault("tankcfg.cfg");
    clock.setDay(day);
    ScriptedTerminal t("Y");
    Door console{t, clock};
    ASSERT_EQ(runReset(console, rng, d.path(), ScreenClear::kNone), 0);
    // Checked through the decoder as well as by size, so single-digit days and 31 alike must take
    // two bytes.
    EXPECT_EQ(decodeDateFile(d.read("date.tnk")), day);
    EXPECT_EQ(d.read("date.tnk").size(), 2u);
  }
}

TEST_F(RunReset, ClearsATerminalScreenWithAnsiAndAPipeNotAtAll) {
  EXPECT_EQ(run("N", ScreenClear::kAnsi), 0);
  // Taking the output also empties it, so the second run's text can be checked from its first
  // byte.
  const std::string ansi = term.takeOutput();
  const std::string clear = "\x1b[2J\x1b[H";
  // The title is 15 characters and the clear sequence 7, so the first 22 bytes are compared.
  EXPECT_EQ(ansi.substr(0, clear.size() + 15), clear + "KRM-init v 1.40") << visible(ansi);

  EXPECT_EQ(run("N", ScreenClear::kNone), 0);
  const std::string plain = term.takeOutput();
  EXPECT_EQ(plain.substr(0, kScreenHead.size()), kScreenHead) << visible(plain);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_EQ(plain.find('\f'), std::string::npos);
}

// One line on the screen and no file touched: the line must not be wrapped into several, and
// the question must never be asked.
void expectOneLineRefusal(const std::string& out) {
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  const std::string body = out.substr(0, out.size() - 2);
  EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos) << visible(out);
  EXPECT_FALSE(body.empty());
}

TEST_F(RunReset, RefusesWhileAVisitHoldsTheGame) {
  writeOldGame();
  // Held until visit.reset() below; the reset in between has to find the game locked.
  std::optional<GameLock> visit = GameLock::acquire(dir.path(), 0);
  ASSERT_TRUE(visit.has_value());

  EXPECT_EQ(run("Y"), kResetRefused);
  EXPECT_NE(kResetRefused, 0);
  expectOneLineRefusal(term.output());
  EXPECT_EQ(term.keysLeft(), 1u) << "a key was read";
  expectOldGameUntouched();

  visit.reset();
  term.takeOutput();
  // Types nothing: the 'Y' that the refused run left unread answers the question this time.
  EXPECT_EQ(runReset(door, rng, dir.path(), ScreenClear::kNone), 0);
  EXPECT_EQ(dir.read("message.tnk"), std::string(4150, '\0')) << "reset once the visit ended";
}

// 190 km between every two of ten bases cannot fit; the reset stops rather than draw for ever.
TEST_F(RunReset, RefusesABaseSpacingTooLargeForTenBases) {
  std::string cfg = dir.read("tankcfg.cfg");
  const size_t line3 = cfg.find("\r\n", cfg.find("\r\n") + 2) + 2;
  // Pins the shipped value before the edit. Only the two digits are replaced, so "40{" becomes
  // "190{" and the rest of the line stays.
  ASSERT_EQ(cfg.substr(line3, 3), "40{");
  cfg.replace(line3, 2, "190");
  dir.write("tankcfg.cfg", cfg);
  ASSERT_EQ(readSettings(dir.path())[3], 190);
  writeOldGame();

  EXPECT_EQ(run("Y"), kResetRefused);
  expectOldGameUntouched();
  EXPECT_EQ(term.keysLeft(), 1u) << "a key was read";
  const std::string out = term.output();
  EXPECT_EQ(out.find("Are you sure"), std::string::npos);
  EXPECT_EQ(out.find("Complete!"), std::string::npos);
  // The progress line is ended, then the refusal stands on a line of its own.
  const size_t end = out.rfind("\r\n", out.size() - 3);
  ASSERT_NE(end, std::string::npos);
  const std::string refusal = out.substr(end + 2);
  expectOneLineRefusal(refusal);
  EXPECT_NE(refusal.find("190"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("line 3"), std::string::npos) << refusal;
  EXPECT_EQ(out[end - 1], 'o') << "the last draws were all thrown back";
}

TEST_F(RunReset, MissingSettingsFileStopsBeforeAnyOutput) {
  std::filesystem::remove(dir / "tankcfg.cfg");
  // Caught by hand rather than with EXPECT_THROW so that the error's code can be checked too.
  try {
    run("Y");
    FAIL() << "no error for a missing tankcfg.cfg";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
  // The settings must therefore be read before the screen is cleared or the title is sent.
  EXPECT_EQ(term.output(), "");
  for (const std::string& name : kStateFiles) EXPECT_FALSE(dir.exists(name)) << name;
}

// A visit that ended half-way through its save left its new files behind; a confirmed reset
// still leaves exactly the eight files of the new game.
TEST_F(RunReset, ConfirmedResetLeavesNoRemainsOfAnInterruptedSave) {
  writeOldGame();
  dir.write("players.tnk.new", "half a save");
  dir.write("commit.tnk.tmp", "KRM commit\r\nplayers.tnk\r\n");
  EXPECT_EQ(run("Y"), 0);
  EXPECT_FALSE(dir.exists("players.tnk.new"));
  EXPECT_FALSE(dir.exists("commit.tnk.tmp"));
  // The leftover "half a save" is only 11 bytes, so the full size shows that it was not put in
  // place as the players file.
  EXPECT_EQ(dir.read("players.tnk").size(), 390u);
  EXPECT_EQ(dir.read("message.tnk"), std::string(4150, '\0'));
}

// The sysop chose the computer commanders of robots.cfg: the new game seats them again in
// their slots, says so, and keeps the roster as it was (levels and off included).
TEST_F(RunReset, SeatsTheComputerCommandersOfTheRosterAgain) {
  writeOldGame();
  const std::string roster =
      "# KRM computer commanders: SLOT LEVEL on|off\n3 easy on\n7 normal off\n";
  dir.write(kRobotsFile, roster);
  EXPECT_EQ(run("Y"), 0);
  const std::string out = term.output();
  EXPECT_NE(out.find("\r\nComputer commanders of robots.cfg seated again: slots 3, 7\r\n"
                     "Are you sure"),
            std::string::npos)
      << visible(out);
  GameState loaded;
  decodePlayersFile(dir.read("players.tnk"), loaded);
  decodeNamesFile(dir.read("names.tnk"), loaded);
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const bool robot = k == 3 || k == 7;
    EXPECT_EQ(loaded.players[k].accountId, robot ? robotAccount(k) : 0) << k;
    EXPECT_EQ(loaded.names[k].empty(), !robot) << k;
  }
  EXPECT_EQ(loaded.names[3], "Zhukov");
  EXPECT_EQ(loaded.names[7], "Bradley");
  EXPECT_EQ(dir.read(kRobotsFile), roster);
  const RobotRoster read = readRoster(dir.path());
  for (const RobotEntry& e : read.entries) EXPECT_TRUE(seated(loaded, e)) << e.slot;
}

// The reset is the sysop's act, and krm.log keeps it, computer commanders included; a reset
// that was declined writes no line.
TEST_F(RunReset, ALogLineForAConfirmedResetOnly) {
  writeOldGame();
  EXPECT_EQ(run("N"), 0);
  EXPECT_FALSE(dir.exists("krm.log"));
  dir.write(kRobotsFile, "2 normal on\n");
  term.takeOutput();
  EXPECT_EQ(run("Y"), 0);
  const std::string log = dir.read("krm.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(" \"krm-init\": reset: a new game; computer commanders of robots.cfg "
                     "seated again in slots 2\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace krm
