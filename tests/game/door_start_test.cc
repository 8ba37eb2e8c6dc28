// krm's own options and drop files, and the visit log, over whole visits in one process.
#include "game/door_start.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "game/visit.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/state_files.h"
#include "state/visit_log.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"
#include "support/visit_files.h"
#include "support/world_builder.h"

namespace krm::test {
namespace {

// Drives whole visits through runVisit with scripted keys, a fake clock and a scratch game
// directory, then judges them by exit code, caller output, the directory's bytes and krm.log.
// SetUp writes a fresh world with free slots, visit plays one caller against it, and out, files
// and logged read what that visit left. Tests that loop over cases call SetUp again themselves,
// since visits change the files on disk; it leaves krm.log and krm.conf alone, so these are
// removed by hand. Two tests call prepareDoorStart directly to look at the parsed start without
// playing a visit.
class DoorStartTest : public ::testing::Test {
 public:
  void SetUp() override {
    writeSmallScreens(dir);
    freeEverySlot(world);
    // The world is dated with the clock's own day, so a visit on that day runs no daily turn; a
    // test that wants one must move the clock.
    writeWorldFiles(dir, world, clock.now().dayOfMonth);
  }

  int visit(const std::string& keys, const std::vector<std::string>& args) {
    // Each visit gets a new terminal, so out() holds the latest visit's output only. Copy it
    // before starting another visit if both are to be compared.
    term = std::make_unique<ScriptedTerminal>(keys);
    term->hideWaitingKeys = true;
    Door door(*term, clock);
    Random rng;
    return runVisit(door, rng, dir.path(), args);
  }

  // Every file of the game directory with its bytes.
  std::map<std::string, std::string> files() const {
    // Keyed by file name, because directory_iterator gives its entries in no fixed order; two
    // snapshots can then be compared with ==.
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      all[e.path().filename().string()] = dir.read(e.path().filename().string());
    }
    return all;
  }

  // The events of krm.log, without their time stamps.
  std::vector<std::string> logged() const {
    std::vector<std::string> events;
    // A game without a log counts as one without events, so callers that use front() or back()
    // must check for an empty list first.
    if (!dir.exists(kVisitLogFile)) return events;
    const std::string text = dir.read(kVisitLogFile);
    // Group 1 is the time stamp with its UTC offset, group 2 the event that is kept. The dot does
    // not match a newline, so a match never runs over into the next line.
    const std::regex line(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d) (.*)\n)");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
      events.push_back((*it)[2]);
    }
    // The iterator silently skips text that does not match. Comparing the number of newlines with
    // the number of matches makes a malformed line fail the test instead of vanishing.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(events.size())) << text;
    return events;
  }

  std::string out() const { return term->output(); }

  GameDir dir;
  FakeClock clock;
  // The world as SetUp writes it. Visits work on the files, so this copy does not show what a
  // visit changed.
  GameState world;
  // Null until the first visit(), so out() must not be called before it.
  std::unique_ptr<ScriptedTerminal> term;
};

// A key to get past the opening, Y to join, the name REX with Enter, then Q and Y to quit. It
// suits a caller who holds no tank yet; a returning one is not asked to join.
const std::string kJoinAndQuit = " YREX\rQY";

std::string door32(const std::string& account, const std::string& alias, const std::string& minutes,
                   const std::string& emulation, const std::string& node) {
  return "0\n-1\n38400\nSynchronet BBS for Linux\n" + account + "\nReal Name\n" + alias + "\n50\n" +
         minutes + "\n" + emulation + "\n" + node + "\n";
}

TEST_F(DoorStartTest, ADropFileVisitShowsWhatTheSameCommandLineShows) {
  GameDir other;
  other.write("DOOR32.SYS", door32("77", "John Q Public", "60", "1", "3"));
  ASSERT_EQ(visit(kJoinAndQuit, {"--drop-file=" + (other / "DOOR32.SYS").string()}), 0);
  const std::string fromDropFile = out();
  const auto savedFromDropFile = files();

  SetUp();  // the same game again
  std::filesystem::remove(dir / kVisitLogFile);
  // Spells out what the drop file stands for: emulation 1 is ansi, the width it does not give is
  // 80, and the three name words end up as the same John_Q_Public.
  ASSERT_EQ(visit(kJoinAndQuit, {"77", "80", "60", "ansi", "John", "Q", "Public"}), 0);
  EXPECT_EQ(visible(fromDropFile), visible(out()));
  auto savedFromCommandLine = files();
  savedFromCommandLine.erase(kVisitLogFile);
  auto withoutLog = savedFromDropFile;
  // The logs must differ, as only the drop file names a node and the time stamps are the visits'
  // own. Everything else has to match byte for byte.
  withoutLog.erase(kVisitLogFile);
  EXPECT_TRUE(withoutLog == savedFromCommandLine);
  EXPECT_NE(fromDropFile.find("Welcome, John_Q_Public."), std::string::npos);
}

TEST_F(DoorStartTest, TheLogTellsEachVisitsEvents) {
  GameDir other;
  other.write("door32.sys", door32("77", "Rex", "60", "0", "3"));
  ASSERT_EQ(visit(kJoinAndQuit, {"--drop-file", (other / "door32.sys").string()}), 0);
  // A second visit on a new day with the node from the options, hanging up at the menu.
  clock.setDay(clock.now().dayOfMonth % 28 + 1);
  // The new day is always another one within 1 to 28: day 5 gives 6, day 28 gives 1, day 31 gives
  // 4. The bare -- ends the options, and the script running out of keys after the space is the
  // hang-up. Rex already holds slot 1, so no join is logged this time.
  ASSERT_EQ(visit(" ", {"--node=5", "--", "77", "80", "60", "tty", "Rex"}), 0);
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "node 3 account 77 \"Rex\": visit start",
                          "node 3 account 77 \"Rex\": join: slot 1 as \"REX\"",
                          "node 3 account 77 \"Rex\": visit end: quit",
                          "node 5 account 77 \"Rex\": visit start",
                          "node 5 account 77 \"Rex\": daily turn run",
                          "node 5 account 77 \"Rex\": visit end: hang-up",
                      }));
}

TEST_F(DoorStartTest, TheLogTellsTheOtherEnds) {
  struct Case {
    const char* name;
    std::function<void(DoorStartTest&)> prepare;
    std::string keys;
    std::vector<std::string> args;
    // Compared as a prefix, because the run-time error goes on with the system's own error text.
    const char* lastEvent;
  };
  const Case cases[] = {
      {"declined",
       [](DoorStartTest&) {},
       " N",
       {"8", "80", "60", "tty", "Ann"},
       "node - account 8 \"Ann\": visit end: not seated"},
      {"time used up",
       [](DoorStartTest& t) { t.clock.autoAdvance = 0.01; },
       " YANN\r",
       {"8", "80", "0", "tty", "Ann"},
       "node - account 8 \"Ann\": visit end: time used up"},
      {"destroyed tank",
       [](DoorStartTest& t) {
         t.world.players[4].accountId = 8;
         t.world.names[4] = "ANN";
         // Account 8 owns slot 4 here, so the visit meets a returning commander, and tankX 0 marks
         // the tank as destroyed. The single key is enough, since no join question comes.
         t.world.players[4].tankX = 0;
         t.dir.write("players.tnk", encodePlayersFile(t.world));
       },
       " ",
       {"8", "80", "60", "tty", "Ann"},
       "node - account 8 \"Ann\": visit end: destroyed tank"},
      {"run-time error",
       [](DoorStartTest& t) { std::filesystem::remove(t.dir / "map.tnk"); },
       " ",
       {"8", "80", "60", "tty", "Ann"},
       "node - account 8 \"Ann\": visit end: run-time error: krm: run-time error 2 (open "
       "map.tnk): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the case before did to the world files, such as the destroyed tank in slot 4.
    SetUp();
    std::filesystem::remove(dir / kVisitLogFile);
    // The clock is shared by all cases, so the advance set for "time used up" would otherwise
    // carry on into the later ones.
    clock.autoAdvance = 0;
    c.prepare(*this);
    try {
      visit(c.keys, c.args);
    } catch (const IoError&) {
    }
    const std::vector<std::string> events = logged();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "node - account 8 \"Ann\": visit start");
    EXPECT_TRUE(events.back().starts_with(c.lastEvent)) << events.back();
  }
}

TEST_F(DoorStartTest, ABusyGameIsLoggedAndTheWaitingCallerToldAtOnce) {
  std::optional<GameLock> held = GameLock::acquire(dir.path(), 0);
  ASSERT_TRUE(held);
  ASSERT_EQ(visit("", {"9", "40", "60", "tty", "Bo"}), 0);
  // Wrapped to the 40 columns: no line longer than 39.
  EXPECT_EQ(out(),
            "Another commander is on the\r\nbattlefield; waiting up to ten\r\nseconds...\r\n"
            "Another commander is on the battlefield\r\nright now. Please try again in a few\r\n"
            "minutes.\r\n");
  EXPECT_EQ(logged().back(), "node - account 9 \"Bo\": visit end: busy game");
}

// One start that must be refused. In the table, exit code 2 goes with a start that cannot be
// understood, where the caller sees nothing; 1 goes with an account number out of range, where the
// caller is told as well.
struct RefusedCase {
  const char* name;
  // Empty means no --drop-file option is added at all; a name with empty dropBytes gives a path to
  // a file that does not exist.
  std::string dropName;
  std::string dropBytes;  // empty: no file at all
  std::vector<std::string> options;
  int exitCode;
  const char* errorPart;
  const char* callerSees;
};

class RefusedStart : public DoorStartTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStart, OneLineAndTheGameUntouched) {
  const RefusedCase& c = GetParam();
  GameDir other;
  if (!c.dropBytes.empty()) other.write(c.dropName, c.dropBytes);
  std::vector<std::string> args = c.options;
  if (!c.dropName.empty()) args.push_back("--drop-file=" + (other / c.dropName).string());
  // The snapshot would include krm.log, so the comparison at the end also proves that these
  // refusals write no log.
  const auto before = files();
  // The capture must begin before the visit, as the error line goes to stderr and not to the
  // caller's terminal.
  testing::internal::CaptureStderr();
  const int code = visit("", args);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, c.exitCode);
  EXPECT_NE(err.find(c.errorPart), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(out(), c.callerSees);
  EXPECT_TRUE(files() == before) << "the game directory must stay as it was";
}

// Garbled has 30 blank lines, enough to pass a length check, so it fails on a field instead. The
// accounts 0 and 32768 are the nearest numbers outside 1..32767. Each name becomes part of a test
// name, so it must be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Starts, RefusedStart,
    ::testing::Values(
        RefusedCase{"MissingFile", "DOOR32.SYS", "", {}, 2, "cannot read the drop file", ""},
        RefusedCase{"ShortFile",
                    "DOOR32.SYS",
                    "0\n-1\n",
                    {},
                    2,
                    "DOOR32.SYS has 2 lines, needs at least 10",
                    ""},
        RefusedCase{"Garbled",
                    "DOOR.SYS",
                    std::string(30, '\n'),
                    {},
                    2,
                    "line 26 (user number) is not a whole number",
                    ""},
        RefusedCase{"DorInfoWithoutAccount",
                    "DORINFO1.DEF",
                    "B\nS\nO\nCOM1\n38400 BAUD,N,8,1\n0\nAnn\nB\nT\n1\n5\n20\n",
                    {},
                    2,
                    "give it with --account=N",
                    ""},
        RefusedCase{"AccountZero",
                    "DOOR32.SYS",
                    door32("0", "Rex", "5", "1", "1"),
                    {},
                    1,
                    "account number 0 is outside 1..32767",
                    "Sorry, this door can only seat user numbers 1 to 32767.\r\n"},
        RefusedCase{"AccountTooBig",
                    "DOOR32.SYS",
                    door32("32768", "Rex", "5", "1", "1"),
                    {},
                    1,
                    "outside 1..32767",
                    "Sorry, this door can only seat user numbers 1 to 32767.\r\n"},
        RefusedCase{"BadIdleMinutes",
                    "",
                    "",
                    {"--idle-minutes=soon", "7", "80", "5", "tty", "R"},
                    2,
                    "--idle-minutes wants minutes",
                    ""},
        RefusedCase{"ParametersBesidesTheDropFile",
                    "",
                    "",
                    {"--drop-file=/x/DOOR32.SYS", "7", "80"},
                    2,
                    "one parameter too many",
                    ""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(DoorStartTest, DorInfoWithTheAccountGivenAndTheIdleLimitSet) {
  GameDir other;
  other.write("DORINFO2.DEF", "B\nS\nO\nCOM1\n38400 BAUD,N,8,1\n0\nAnn\nBee\nT\n0\n5\n20\n");
  ScriptedTerminal quiet;
  Door probe(quiet, clock);
  DoorStart s = prepareDoorStart(probe, {"--account=12", "--idle-minutes=0.5",
                                         "--drop-file=" + (other / "DORINFO2.DEF").string()});
  ASSERT_FALSE(s.exitCode);
  // Nothing in the file's text says 2; the node comes from the digit in the name DORINFO2.DEF.
  EXPECT_EQ(s.node, 2);
  // Half a minute, 0.5 * 60, so fractions of a minute must survive the parsing.
  EXPECT_DOUBLE_EQ(s.idleSeconds, 30);
  ASSERT_EQ(s.commandLine.size(), 5u);
  EXPECT_EQ(s.commandLine[0], "12");
  EXPECT_EQ(s.commandLine[1], "80");
  // Compared as a number, so the test does not depend on how the minutes are written out.
  EXPECT_DOUBLE_EQ(std::stod(s.commandLine[2]), 20);
  EXPECT_EQ(s.commandLine[3], "tty");
  EXPECT_EQ(s.commandLine[4], "Ann_Bee");
}

TEST_F(DoorStartTest, TheOldCommandLineIsHandedOnUntouched) {
  // The first word decides: unless it is a known option, the whole line is passed on as it is,
  // including words further on that look like options. Short and empty lines are not refused at
  // this stage either.
  const std::vector<std::string> lines[] = {
      {"77", "80", "60", "ansi", "John", "Q", "Public"},
      {"-5", "80", "60", "ansi", "--drop-file=x"},  // a name word that looks like an option
      {"--e", "80", "60", "tty", "R"},              // an account that is not a number reads as 0
      {"--colour=yes", "80", "60", "tty", "R"},     // nor is an unknown option
      {"77", "80", "60"},
      {}};
  for (const auto& args : lines) {
    ScriptedTerminal quiet;
    Door probe(quiet, clock);
    DoorStart s = prepareDoorStart(probe, args);
    EXPECT_FALSE(s.exitCode);
    EXPECT_EQ(s.commandLine, args);
    EXPECT_DOUBLE_EQ(s.idleSeconds, kDefaultIdleSeconds);
  }
}

// The login's accounts and a BBS's user numbers are kept apart: a number of the login's range
// reaches the door only through krm-login, which says so with --from-login.
TEST_F(DoorStartTest, ABbsCallerIsNeverSeatedOnALoginAccount) {
  GameDir other;
  struct Case {
    const char* what;
    const char* conf;  // krm.conf, "" for none
    std::vector<std::string> args;
    bool seated;
  };
  const std::string drop = (other / "DOOR32.SYS").string();
  // The cases sit at the edges: 19999 is just below the default range and 32757 is its top. A
  // range in krm.conf replaces the default one instead of adding to it, so 20001 is then an
  // ordinary BBS number.
  const Case cases[] = {
      {"a command line in the default range", "", {"20001", "80", "60", "tty", "Rex"}, false},
      {"a drop file in the default range", "", {"--drop-file=" + drop}, false},
      {"the highest login account", "", {"32757", "80", "60", "tty", "Rex"}, false},
      {"a BBS number below the range", "", {"19999", "80", "60", "tty", "Rex"}, true},
      {"krm-login's caller", "", {"--from-login", "20001", "80", "60", "tty", "Rex"}, true},
      {"krm-login's caller of an older file",
       "",
       {"--from-login", "7", "80", "60", "tty", "Rex"},
       true},
      {"the sysop's range", "login-accounts = 100-200\n", {"150", "80", "60", "tty", "Rex"}, false},
      {"above the sysop's range",
       "login-accounts = 100-200\n",
       {"20001", "80", "60", "tty", "Rex"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::filesystem::remove(dir / kVisitLogFile);
    // Without this the sysop's range of one case would still hold in the next; removing a file
    // that is not there is no error.
    std::filesystem::remove(dir / "krm.conf");
    if (*c.conf != '\0') dir.write("krm.conf", c.conf);
    other.write("DOOR32.SYS", door32("20001", "Rex", "60", "0", "3"));
    const int code = visit(kJoinAndQuit, c.args);
    const std::vector<std::string> events = logged();
    ASSERT_FALSE(events.empty());
    if (c.seated) {
      EXPECT_EQ(code, 0);
      EXPECT_NE(events.back().find("visit end: quit"), std::string::npos) << events.back();
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(out().find("Sorry, that user number belongs to one of this game's own logins; "
                         "please tell the sysop."),
              std::string::npos)
        << out();
    // Unlike the refusals of RefusedStart, this one is written to the log.
    EXPECT_NE(events.back().find("visit end: a login account's number from a BBS"),
              std::string::npos)
        << events.back();
    // The count and character form is needed, as a literal of zero bytes would end at its first
    // one and give an empty string.
    EXPECT_EQ(dir.read(kPlayersFile).substr(0, 2), std::string(2, '\0'));  // nobody seated
  }
}

}  // namespace
}  // namespace krm::test
