// The installed game as a sysop meets it: `cmake --install` into a fresh prefix, krm-newgame,
// a visit of the installed door driven over pipes, the BBS wrapper, the code page 437
// filter and the manual pages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/codecs.h"
#include "state/records.h"
#include "support/child_caller.h"
#include "support/game_dir.h"
#include "support/shell_run.h"

namespace krm {
namespace {

namespace fs = std::filesystem;
using test::GameDir;
using test::runShell;
using test::shellQuoted;
using RunResult = test::ShellRun;

// Installs the built tree once into a scratch prefix and then exercises what landed there.
// Commands that end by themselves go through runShell, which gives an exit code and both output
// streams; programs that hold a dialogue go through Caller, which waits for a prompt before it
// types. The fixture's static members carry the one install through the suite, and each test makes
// its own game directory below it. Saved games are checked by decoding the files after the program
// has ended. The last test stands apart: it compares the README in the source tree with a shipped
// screen.
constexpr double kWaitSeconds = 15.0;

// A program with its standard input and output on pipes, driven like a caller's terminal:
// wait until a prompt has been sent, then type the answer. Keys must not be sent ahead of
// their prompt, since the text screens take waiting keys as their own pause and stop keys.
class Caller {
 public:
  // The options must be complete before the child starts, and the child is built in the
  // initializer list, so a lambda fills them in. Errors are merged into the output, which lets a
  // failed wait print both through output().
  Caller(const fs::path& dir, const std::vector<std::string>& argv)
      : child_([&] {
          test::ChildOptions o(dir, argv);
          o.errors = test::ChildOptions::Errors::kWithOutput;
          return o;
        }()) {}

  // Reads output until the text has appeared after the previous match. False on timeout or
  // when the program closed its output first.
  bool waitFor(const std::string& text, double seconds = kWaitSeconds) {
    const std::optional<size_t> at = child_.waitFor(text, searchFrom_, seconds);
    // Moving past the match makes a second wait for the same text need a new occurrence. After a
    // failed wait the position stays, so nothing that was received is skipped.
    if (at) searchFrom_ = *at + text.size();
    return at.has_value();
  }

  // Waits for the menu prompt, answering every pause prompt met on the way (the entry
  // status and the day's results may page). False when the menu never came.
  bool reachMenu() {
    // Counts answered pauses, not reads: a program that keeps paging gives up after 20 of them.
    for (int pauses = 0; pauses < 20; ++pauses) {
      // A wait of zero seconds looks for both prompts from the same position without moving
      // searchFrom_, so their order can be compared first.
      const std::optional<size_t> menu = child_.waitFor("Choice > ", searchFrom_, 0);
      const std::optional<size_t> pause = child_.waitFor("[PAUSE]", searchFrom_, 0);
      // A pause that stands before the menu must be answered first; the menu counts as reached
      // when no pause precedes it. The repeated waitFor is what moves searchFrom_ past the prompt.
      if (menu && (!pause || *menu < *pause)) return waitFor("Choice > ");
      if (pause) {
        waitFor("[PAUSE]");
        type(" ");
        continue;
      }
      // Neither prompt is there yet, so more output is needed; a timeout or closed output ends the
      // search.
      if (!child_.readMore(kWaitSeconds)) return false;
      // Cancels the loop's increment, so a read costs no attempt: with pauses at 3 it drops to 2
      // and the loop brings it back to 3.
      --pauses;
    }
    return false;
  }

  // ASSERT_TRUE needs a function returning void, and it leaves only this function. A test goes on
  // after a failed type() and stops at its next failed assertion.
  void type(const std::string& keys) {
    ASSERT_TRUE(child_.send(keys)) << "the program no longer reads its keys";
  }

  // Closes the keyboard side and waits for the program to end; the exit code, or nothing when
  // it did not end in time or died of a signal.
  std::optional<int> finish(double seconds = kWaitSeconds) {
    // Closing comes first because a program that reads until the end of its input, like the code
    // page filter, would otherwise not end and the wait would run out.
    child_.closeInput();
    const int code = child_.finish(seconds);
    return code >= 0 ? std::optional<int>(code) : std::nullopt;
  }

  // Holds the whole output from the start, including text that waitFor has already passed.
  const std::string& output() const { return child_.output(); }

 private:
  test::ChildCaller child_;
  // Offset into the whole output, just behind the last match.
  size_t searchFrom_ = 0;
};

// Reads the players and the names and nothing else, so the result says nothing about the map or
// the messages. The game is a path relative to the tree. Call it after the visit has ended, when
// its saving is done.
GameState savedState(const GameDir& tree, const std::string& game) {
  GameState s;
  decodePlayersFile(tree.read(game + "/players.tnk"), s);
  decodeNamesFile(tree.read(game + "/names.tnk"), s);
  return s;
}

// The slot that holds the account, 0 when none does.
int slotOf(const GameState& s, int16_t account) {
  // Slots count from 1, which leaves 0 free to mean "none". Account 0 marks a free slot, so
  // slotOf(s, 0) gives the first free one.
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (s.players[k].accountId == account) return k;
  }
  return 0;
}

// The expected contents of a shipped file, fetched through a scratch GameDir so that both sides of
// a comparison are read by the same code.
std::string shipped(const std::string& name) {
  GameDir copy;
  copy.copyDefault(name);
  return copy.read(name);
}

// The files that krm-newgame copies into a game. They are checked twice: in the installed share
// directory and in a new game.
const std::vector<std::string> kDefaults = {"tankcfg.cfg", "credits.tnk", "opening.tnk",
                                            "Instruct.tnk"};

// One install per test program run; every test then works in directories of its own.
class Installed : public ::testing::Test {
 protected:
  // Records the outcome instead of asserting it; SetUp then reports a failed install in each test,
  // with the log of both streams.
  static void SetUpTestSuite() {
    tree_ = new GameDir();
    const RunResult r = runShell("cmake --install " + shellQuoted(KRM_BINARY_DIR) + " --prefix " +
                                 shellQuoted((tree_->path() / "prefix").string()));
    installLog_ = new std::string(r.out + r.err);
    installed_ = r.exitCode == 0;
  }

  // Clearing the pointers leaves none dangling if the suite is set up again in the same process.
  static void TearDownTestSuite() {
    delete tree_;
    delete installLog_;
    tree_ = nullptr;
    installLog_ = nullptr;
  }

  // A fatal failure here keeps googletest from running the test body, so no test works on a
  // half-installed tree.
  void SetUp() override { ASSERT_TRUE(installed_) << *installLog_; }

  static fs::path prefix() { return tree_->path() / "prefix"; }
  static std::string bin(const std::string& program) {
    return (prefix() / "bin" / program).string();
  }
  // The reference is const, yet tests still call write() through it: that changes files on disk,
  // not the object.
  static const GameDir& tree() { return *tree_; }

  // krm-newgame on a directory below the scratch tree.
  static RunResult newGame(const std::string& game) {
    // The call passes no settings, so the script must find the shared files and krm-init from
    // where it is installed. It must also make missing parents: "games" is not created by the
    // tests.
    return runShell(shellQuoted(bin("krm-newgame")) + " " +
                    shellQuoted((tree_->path() / game).string()));
  }

 private:
  static GameDir* tree_;
  static std::string* installLog_;
  static bool installed_;
};

// Static members that are not inline need a definition outside the class.
GameDir* Installed::tree_ = nullptr;
std::string* Installed::installLog_ = nullptr;
bool Installed::installed_ = false;

// ---------------------------------------------------------------------------------------
// The install tree

TEST_F(Installed, PutsEveryFileWhereTheSysopLooksForIt) {
  // In this table false means that the execute bit is not checked, not that it must be absent.
  struct Expected {
    const char* path;
    bool executable;
  };
  const Expected files[] = {
      {"bin/krm", true},
      {"bin/krm-init", true},
      {"bin/krm-newgame", true},
      {"bin/krm-door", true},
      {"bin/krm-cp437", true},
      {"bin/krm-sysop", true},
      {"bin/krm-login", true},
      {"bin/krm-telnet-serve", true},
      {"bin/krm-web-serve", true},
      {"share/krm/telnet-serve.sh", true},
      {"share/krm/web-serve.sh", true},
      {"share/krm/serve-common.sh", false},
      {"share/krm/web/index.html", false},
      {"share/krm/web/krm.js", false},
      {"share/krm/web/vendor/xterm.js", false},
      {"share/krm/web/vendor/addon-fit.js", false},
      {"share/krm/web/vendor/LICENSE.xterm", false},
      {"share/krm/tankcfg.cfg", false},
      {"share/krm/credits.tnk", false},
      {"share/krm/opening.tnk", false},
      {"share/krm/Instruct.tnk", false},
      {"share/man/man6/krm.6", false},
      {"share/man/man6/krm-init.6", false},
      {"share/man/man6/krm-newgame.6", false},
      {"share/man/man6/krm-door.6", false},
      {"share/man/man6/krm-cp437.6", false},
      {"share/man/man6/krm-sysop.6", false},
      {"share/man/man6/krm-login.6", false},
      {"share/man/man6/krm-telnet-serve.6", false},
      {"share/man/man6/krm-web-serve.6", false},
      {"share/doc/krm/README.md", false},
      {"share/doc/krm/LICENSE", false},
  };
  for (const Expected& e : files) {
    SCOPED_TRACE(e.path);
    const fs::path p = prefix() / e.path;
    ASSERT_TRUE(fs::is_regular_file(p));
    if (e.executable) {
      EXPECT_EQ(access(p.c_str(), X_OK), 0);
    }
  }
  // Presence is not enough for the defaults: their bytes must match the shipped ones, since new
  // games are copied from here.
  for (const std::string& name : kDefaults) {
    EXPECT_EQ(tree().read("prefix/share/krm/" + name), shipped(name)) << name;
  }
}

// ---------------------------------------------------------------------------------------
// krm-newgame

TEST_F(Installed, NewGameCreatesTheDirectoryAndAFreshGame) {
  const RunResult r = newGame("games/first");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Complete!"), std::string::npos) << r.out;
  for (const std::string& name : kDefaults) {
    EXPECT_EQ(tree().read("games/first/" + name), shipped(name)) << name;
  }
  // The exact sizes pin the file layout; a record that grows or shrinks fails here even if the
  // game can still read its own files.
  EXPECT_EQ(tree().read("games/first/players.tnk").size(), 390u);
  EXPECT_EQ(tree().read("games/first/map.tnk").size(), 40000u);
  EXPECT_EQ(tree().read("games/first/message.tnk"), std::string(4150, '\0'));
  std::string tenEmptyLines;
  // An unused name is still stored as a bare CR LF, so the file has two bytes for each slot.
  for (int k = 0; k < kPlayerSlots; ++k) tenEmptyLines += "\r\n";
  EXPECT_EQ(tree().read("games/first/names.tnk"), tenEmptyLines);
  const GameState s = savedState(tree(), "games/first");
  EXPECT_EQ(slotOf(s, 0), 1) << "every slot starts free";
}

TEST_F(Installed, NewGameRunAgainKeepsEditedFilesAndResetsWithThem) {
  ASSERT_EQ(newGame("games/edited").exitCode, 0);

  // Line 8 is the number of shells a tank starts with.
  std::string settings = tree().read("games/edited/tankcfg.cfg");
  const size_t line8 = [&] {
    size_t at = 0;
    for (int k = 1; k < 8; ++k) at = settings.find("\r\n", at) + 2;
    return at;
  }();
  // Only the text before the '{' is replaced; the brace and the rest of the line stay as they
  // were.
  settings.replace(line8, settings.find('{', line8) - line8, "33");
  tree().write("games/edited/tankcfg.cfg", settings);
  tree().write("games/edited/opening.tnk", "Welcome to our own front line.\r\n");

  const RunResult r = newGame("games/edited");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(tree().read("games/edited/tankcfg.cfg"), settings);
  EXPECT_EQ(tree().read("games/edited/opening.tnk"), "Welcome to our own front line.\r\n");
  const GameState s = savedState(tree(), "games/edited");
  // The edited file must not just survive: the reset has to read it, which shows as 33 shells in
  // each slot.
  for (int k = 1; k <= kPlayerSlots; ++k) EXPECT_EQ(s.players[k].shells, 33) << "slot " << k;
}

TEST_F(Installed, NewGameRefusesWhileAVisitHoldsTheGame) {
  ASSERT_EQ(newGame("games/busy").exitCode, 0);
  const std::string before = tree().read("games/busy/players.tnk");
  // With one default missing, a script that copied files before testing the lock would put it
  // back, and the last check would see it.
  fs::remove(tree().path() / "games/busy/opening.tnk");

  // The lock belongs to this open file description, so a program that opens krm.lck anew conflicts
  // with it, although the test itself is the holder. LOCK_NB makes a lock that cannot be had fail
  // at once instead of hanging the test.
  const int fd = open((tree().path() / "games/busy/krm.lck").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const RunResult r = newGame("games/busy");
  // Releases the lock before the checks, so that a failing one cannot leave the game locked.
  close(fd);

  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("visit is running"), std::string::npos) << r.err;
  EXPECT_EQ(tree().read("games/busy/players.tnk"), before);
  EXPECT_FALSE(tree().exists("games/busy/opening.tnk")) << "nothing is copied into a busy game";
}

TEST_F(Installed, NewGameWithoutADirectoryTouchesNothing) {
  // The shell stands in the scratch tree, so a script that fell back on the current directory
  // would leave its files where the last two checks look.
  const RunResult r = runShell("cd " + shellQuoted(tree().path().string()) + " && " +
                               shellQuoted(bin("krm-newgame")));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
  EXPECT_FALSE(tree().exists("tankcfg.cfg"));
  EXPECT_FALSE(tree().exists("players.tnk"));
}

// ---------------------------------------------------------------------------------------
// A visit of the installed door, and the BBS wrapper

TEST_F(Installed, ScriptedVisitJoinsAndQuitsAndIsSaved) {
  ASSERT_EQ(newGame("games/visit").exitCode, 0);
  // Account 42 is the key by which the saved slot is found again below.
  Caller c(tree().path() / "games/visit", {bin("krm"), "42", "80", "30", "ansi", "Test", "Pilot"});
  ASSERT_TRUE(c.waitFor("[PAUSE]")) << c.output();
  c.type(" ");
  ASSERT_TRUE(c.waitFor("Are you sure you want to enter the game? (Y/N)")) << c.output();
  c.type("Y");
  ASSERT_TRUE(c.waitFor("Enter your commander's name > ")) << c.output();
  c.type("Ranger\r");
  ASSERT_TRUE(c.reachMenu()) << c.output();
  c.type("Q");
  ASSERT_TRUE(c.waitFor("Are you sure? (Y/N)")) << c.output();
  c.type("Y");
  ASSERT_TRUE(c.waitFor("+++ Saving +++")) << c.output();
  EXPECT_EQ(c.finish(), std::optional<int>(0)) << c.output();

  // ESC [ 3 is the common beginning of the escapes for foreground colours 30 to 37.
  EXPECT_NE(c.output().find("\x1b[3"), std::string::npos) << "ansi asks for colour";
  const GameState s = savedState(tree(), "games/visit");
  const int slot = slotOf(s, 42);
  ASSERT_NE(slot, 0) << "the caller's account is saved in a slot";
  EXPECT_EQ(s.names[slot], "Ranger");
}

TEST_F(Installed, DoorWrapperTurnsSecondsIntoMinutesAndRunsInTheGame) {
  ASSERT_EQ(newGame("games/wrapped").exitCode, 0);
  // Started from elsewhere, as a BBS starts its doors, with 90 minutes given in seconds and
  // a name of four words.
  Caller c(tree().path(), {bin("krm-door"), "-s", (tree().path() / "games/wrapped").string(), "7",
                           "300", "5400", "ANSI", "Sir", "Rupert", "Of", "Avalon"});
  ASSERT_TRUE(c.waitFor("[PAUSE]")) << c.output();
  c.type(" ");
  // The four words of the name must reach the door as one argument, joined by underscores.
  ASSERT_TRUE(c.waitFor("Welcome, Sir_Rupert_Of_Avalon.")) << c.output();
  ASSERT_TRUE(c.waitFor("(Y/N)")) << c.output();
  c.type("Y");
  ASSERT_TRUE(c.waitFor("name > ")) << c.output();
  c.type("Rupert\r");
  ASSERT_TRUE(c.reachMenu()) << c.output();
  // The first menu shows no time; X (expert mode) brings the menu round once more, with
  // the short expert prompt.
  c.type("X");
  ASSERT_TRUE(c.waitFor("Time left=")) << c.output();
  // "Time left=" may arrive before its digits do. Waiting for the prompt behind it makes sure the
  // eight characters cut out below have been received.
  ASSERT_TRUE(c.waitFor("] > ")) << c.output();
  // "Time left=" is 10 characters long and hh:mm:ss is 8; rfind takes the latest menu.
  const size_t at = c.output().rfind("Time left=") + 10;
  const std::string shown = c.output().substr(at, 8);
  // 5400 seconds are 90 minutes. The clock shows 01:30:00 at first and 01:29:xx once a second has
  // passed, so both are accepted for a dialogue of up to a minute.
  EXPECT_TRUE(shown.rfind("01:29:", 0) == 0 || shown == "01:30:00") << shown;
  c.type("Q");
  ASSERT_TRUE(c.waitFor("(Y/N)")) << c.output();
  c.type("Y");
  ASSERT_TRUE(c.waitFor("+++ Saving +++")) << c.output();
  EXPECT_EQ(c.finish(), std::optional<int>(0)) << c.output();
  EXPECT_NE(c.output().find("\x1b[3"), std::string::npos) << "ANSI is taken as colour";
  EXPECT_NE(slotOf(savedState(tree(), "games/wrapped"), 7), 0);
}

TEST_F(Installed, DoorWrapperRefusesAccountsTheDoorWouldWrap) {
  ASSERT_EQ(newGame("games/guarded").exitCode, 0);
  const std::string before = tree().read("games/guarded/players.tnk");
  // Accounts are signed 16-bit numbers: 32768 would become -32768, and 65537 would become 1,
  // another caller's account. 0 marks a free slot, and x1 is no number.
  for (const std::string account : {"32768", "65537", "0", "x1"}) {
    SCOPED_TRACE(account);
    const RunResult r = runShell(shellQuoted(bin("krm-door")) + " " +
                                     shellQuoted((tree().path() / "games/guarded").string()) + " " +
                                     account + " 80 60 ansi Some Body",
                                 " Y");
    EXPECT_EQ(r.exitCode, 1);
    // The refusal is looked for on standard output, the stream a caller sees.
    EXPECT_NE(r.out.find("user numbers 1 to 32767"), std::string::npos) << r.out;
  }
  EXPECT_EQ(tree().read("games/guarded/players.tnk"), before);
}

// ---------------------------------------------------------------------------------------
// The code page 437 filter of the play command

TEST_F(Installed, FilterShowsCodePage437AsUtf8AndClearsOnFormFeed) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // Shading, box lines and bytes from 0x80 up become UTF-8, while escapes, line ends and
  // backspaces must come through untouched. The form feed is the one control byte here that is
  // replaced: cursor home, then erase the screen.
  const Case cases[] = {
      {"ground shading", "\xb0\xb1\xb2", "\u2591\u2592\u2593"},
      {"form feed clears and homes", "\x0c", "\x1b[H\x1b[2J"},
      {"colour escapes and line ends pass", "\x1b[31mHi\r\n\x1b[32m", "\x1b[31mHi\r\n\x1b[32m"},
      {"backspace erase passes", "\x08 \x08", "\x08 \x08"},
      {"box lines", "\xc9\xcd\xbb\xba", "\u2554\u2550\u2557\u2551"},
      {"first and last graphic bytes", std::string("\x80\xff"), "\u00c7\u00a0"},
      {"plain text", "Choice > ", "Choice > "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = runShell(shellQuoted(bin("krm-cp437")), c.in);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(Installed, FilterGivesOneCharacterForEveryByte) {
  std::string all;
  // Bytes 32 to 255, 224 in all; control bytes stay out because they need not give one character
  // each.
  for (int b = 32; b < 256; ++b) all += static_cast<char>(b);
  const RunResult r = runShell(shellQuoted(bin("krm-cp437")), all);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A UTF-8 character has exactly one byte that is not a continuation byte (10xxxxxx).
  size_t characters = 0;
  // The comparison adds 1 or 0. For U+2591, sent as E2 96 91, E2 & C0 is C0 and counts, while 96
  // and 91 both give 80 and do not: one character.
  for (unsigned char c : r.out) characters += (c & 0xC0) != 0x80;
  EXPECT_EQ(characters, all.size());
  // Bytes 32 to 126 are the first 95; byte 127 follows them and is left out.
  EXPECT_EQ(r.out.substr(0, 95), all.substr(0, 95)) << "printable ASCII is unchanged";
}

TEST_F(Installed, FilterHandsOnAPromptWithoutWaitingForMore) {
  Caller c(tree().path(), {bin("krm-cp437")});
  c.type("\x1b[34m[PAUSE]");
  // This wait must come before finish(), which closes the input: a filter that held text back
  // until then would pass unnoticed.
  EXPECT_TRUE(c.waitFor("[PAUSE]", 3.0)) << "a prompt without a line end must show at once";
  EXPECT_EQ(c.finish(), std::optional<int>(0));
}

// ---------------------------------------------------------------------------------------
// The servers as installed commands

TEST_F(Installed, ServersAnswerHelpAndNameThePackagesTheyLack) {
  // A PATH of everything but the servers' tools, as on a machine without them.
  const fs::path bare = tree().path() / "bare-path";
  fs::create_directories(bare);
  // Where /bin is a link to /usr/bin the same names turn up twice. The second symlink then fails,
  // and the error code overload keeps that from throwing.
  for (const char* dir : {"/usr/bin", "/bin"}) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name == "websocketd" || name == "socat") continue;
      std::error_code ignored;
      fs::create_symlink(e.path(), bare / name, ignored);
    }
  }
  ASSERT_EQ(newGame("games/served").exitCode, 0);
  const std::string game = shellQuoted((tree().path() / "games/served").string());
  struct Case {
    const char* command;
    const char* package;
  };
  for (const Case& c : {Case{"krm-web-serve", "websocketd"}, Case{"krm-telnet-serve", "socat"}}) {
    SCOPED_TRACE(c.command);
    // Help that was asked for goes to standard output with exit code 0; after a wrong option the
    // same usage line goes to the error stream with exit code 2.
    for (const char* option : {"--help", "-h"}) {
      const RunResult help = runShell(shellQuoted(bin(c.command)) + " " + option);
      EXPECT_EQ(help.exitCode, 0) << help.err;
      EXPECT_EQ(help.err, "");
      EXPECT_NE(help.out.find(std::string(c.command) + " [-p PORT]"), std::string::npos)
          << help.out;
    }
    const RunResult wrong = runShell(shellQuoted(bin(c.command)) + " --no-such-option");
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find(std::string(c.command) + " [-p PORT]"), std::string::npos)
        << wrong.err;

    // The short PATH holds for this one command. The script itself is still found, since it is
    // called by its full path.
    const RunResult missing = runShell("PATH=" + shellQuoted(bare.string()) + " " +
                                       shellQuoted(bin(c.command)) + " " + game);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(std::string("apt-get install ") + c.package), std::string::npos)
        << missing.err;
    // A hint that names scripts/ would point into the source tree, which an installed game does
    // not have.
    EXPECT_EQ(missing.err.find("scripts/"), std::string::npos) << missing.err;
  }
}

// ---------------------------------------------------------------------------------------
// Manual pages

TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
  if (runShell("command -v man").exitCode != 0) GTEST_SKIP() << "man is not installed";
  for (const std::string page :
       {"krm.6", "krm-init.6", "krm-newgame.6", "krm-door.6", "krm-cp437.6", "krm-sysop.6",
        "krm-telnet-serve.6", "krm-web-serve.6"}) {
    SCOPED_TRACE(page);
    const fs::path p = prefix() / "share/man/man6" / page;
    // -l formats the given file instead of searching the manual path, so a page already on the
    // machine cannot stand in for it. Formatter warnings arrive on the error stream, hence the
    // check that it is empty.
    const RunResult r =
        runShell("MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l " + shellQuoted(p.string()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Drops the ".6": "krm.6" has 5 characters, and the first 3 give "krm".
    const std::string program = page.substr(0, page.size() - 2);
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(program), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace krm

namespace krm {
namespace {

// The instructions screen as a reader sees it: no colour codes (byte 3 and the byte after
// it), no line-end markers (byte 1), LF line ends, nothing after a Ctrl-Z.
std::string plainScreenText(const std::string& screen) {
  std::string out;
  for (size_t i = 0; i < screen.size(); ++i) {
    const char c = screen[i];
    if (c == 26) break;
    if (c == 3) {
      // Skips the colour byte unread, whatever its value, even 26. The bytes 3, 'A', 'H', 'i', 1,
      // CR, LF give "Hi" and LF. A 3 at the very end just ends the loop.
      ++i;
    } else if (c != 1 && c != '\r') {
      out += c;
    }
  }
  return out;
}

// A plain TEST without the fixture, so it needs no install and still runs when that fails.
TEST(PlayersGuide, ReadmeCarriesTheInstructionsScreenWordForWord) {
  GameDir copy;
  copy.copyDefault("Instruct.tnk");
  const std::string screen = plainScreenText(copy.read("Instruct.tnk"));
  // Guards the comparison: an empty screen would say nothing about the guide.
  ASSERT_FALSE(screen.empty());

  std::ifstream in(std::filesystem::path(KRM_SOURCE_DIR) / "README.md", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t section = readme.find("### The player's guide");
  ASSERT_NE(section, std::string::npos);
  const std::string fence = "```text\n";
  // Searching from the heading on passes over code blocks that stand earlier in the README.
  const size_t start = readme.find(fence, section);
  ASSERT_NE(start, std::string::npos);
  // The newline belongs to the search text, so backquotes inside a line do not end the block.
  const size_t end = readme.find("\n```", start + fence.size());
  ASSERT_NE(end, std::string::npos);
  // The newline before the closing fence is part of the text, hence end + 1. With start at 100 and
  // the 8-character fence the text begins at 108; an end of 150 gives 150 + 1 - 100 - 8 = 43
  // characters, 108 to 150.
  EXPECT_EQ(readme.substr(start + fence.size(), end + 1 - start - fence.size()), screen)
      << "the README's player's guide is out of date with data/Instruct.tnk";
}

}  // namespace
}  // namespace krm
