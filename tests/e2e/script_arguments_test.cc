// The sysop scripts given the arguments a careless sysop or a BBS's odd drop data give them:
// names beginning with a dash, blank or multi-line names, numbers too long for any integer.
// krm-door hands its numbers to a stand-in door that writes down where it ran and with what.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/state_files.h"
#include "support/game_dir.h"
#include "support/shell_run.h"

namespace krm {
namespace {

namespace fs = std::filesystem;
using test::GameDir;

const std::string kScripts = std::string(KRM_SOURCE_DIR) + "/scripts/";

using test::shellQuoted;

// Runs the script with the arguments in cwd, with the environment settings put in front.
test::ShellRun runScript(const fs::path& cwd, const std::string& environment,
                         const std::string& script, const std::vector<std::string>& args) {
  // The environment text goes in as it stands so that it can hold several settings; callers must
  // quote the values themselves. The && keeps the script from running in some other directory when
  // cd fails.
  std::string command = "cd " + shellQuoted(cwd.string()) + " && env " + environment + " " +
                        shellQuoted(kScripts + script);
  for (const std::string& a : args) command += " " + shellQuoted(a);
  return test::runShell(command);
}

// ---------------------------------------------------------------------------------------
// krm-door

class DoorWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in door: its directory, then each argument on a line of its own.
    root.write("door", "#!/bin/sh\npwd\nfor a; do printf '%s\\n' \"$a\"; done\n");
    fs::permissions(root / "door", fs::perms::owner_all);
    // The dash names are real directories, so entering them can succeed. The second "game" below
    // elsewhere is the decoy for the CDPATH case.
    for (const char* name : {"game", "-", "-x", "elsewhere/game"})
      fs::create_directories(root / name);
  }

  // What the stand-in door was started with: its directory, then its arguments.
  std::vector<std::string> handedOn(const std::vector<std::string>& args,
                                    const std::string& environment = "") {
    const test::ShellRun r = runScript(
        root.path(), "KRM_BIN=" + shellQuoted((root / "door").string()) + " " + environment,
        "krm-door", args);
    // A function that returns a value cannot use ASSERT, so a failed run is only recorded here and
    // the lines still go back. Callers must check how many they got before indexing.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    size_t at = 0;
    // An empty argument gives an empty line, and a last line without a newline still counts: find
    // then returns npos, and substr cuts the oversized length at the end of the text. "a\nb" and
    // "a\nb\n" both give two lines.
    while (at < r.out.size()) {
      const size_t lf = r.out.find('\n', at);
      lines.push_back(r.out.substr(at, lf - at));
      at = lf == std::string::npos ? r.out.size() : lf + 1;
    }
    return lines;
  }

  GameDir root;
};

TEST_F(DoorWrapper, NumbersTooLongForAnyIntegerAreRangeCheckedByTheirDigits) {
  const std::string digits400(400, '9');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string account, width, minutes;
  };
  // Width and minutes above their limits are lowered, not refused: 256 becomes 255, and 400 nines
  // become 32767.00. Length alone must not decide, since thirty zeros and "80" still mean 80. With
  // -s the time is in seconds, so 5400 / 60 gives 90.00.
  const Case cases[] = {
      {"19-digit width",
       {"game", "7", "9999999999999999999", "60", "ansi", "A"},
       "7",
       "255",
       "60.00"},
      {"width of 40 digits",
       {"game", "7", std::string(40, '7'), "60", "ansi", "A"},
       "7",
       "255",
       "60.00"},
      {"width with many zeros in front",
       {"game", "7", std::string(30, '0') + "80", "60", "ansi", "A"},
       "7",
       "80",
       "60.00"},
      {"width 256", {"game", "7", "256", "60", "ansi", "A"}, "7", "255", "60.00"},
      {"400-digit minutes", {"game", "7", "80", digits400, "ansi", "A"}, "7", "80", "32767.00"},
      {"400-digit seconds",
       {"-s", "game", "7", "80", digits400, "ansi", "A"},
       "7",
       "80",
       "32767.00"},
      {"minutes just in range", {"game", "7", "80", "32767", "ansi", "A"}, "7", "80", "32767.00"},
      {"seconds as usual", {"-s", "game", "7", "80", "5400", "ansi", "A"}, "7", "80", "90.00"},
      {"account with zeros in front",
       {"game", std::string(20, '0') + "42", "80", "60", "ansi", "A"},
       "42",
       "80",
       "60.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> got = handedOn(c.args);
    if (got.size() < 5) {
      ADD_FAILURE() << "the door was not started with its five parameters";
      continue;
    }
    EXPECT_EQ(got[1], c.account);
    EXPECT_EQ(got[2], c.width);
    EXPECT_EQ(got[3], c.minutes);
  }
}

TEST_F(DoorWrapper, AccountsTooLongForAnyIntegerAreRefused) {
  // An account names a player, so it is refused where a width would be lowered. Nineteen nines
  // already exceed the largest signed 64-bit number, 9223372036854775807.
  for (const std::string& account :
       std::vector<std::string>{std::string(19, '9'), std::string(400, '9'), "-5"}) {
    SCOPED_TRACE(account);
    const test::ShellRun r =
        runScript(root.path(), "KRM_BIN=" + shellQuoted((root / "door").string()), "krm-door",
                  {"game", account, "80", "60", "ansi", "A"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The sentence is looked for on standard output, not on the error stream.
    EXPECT_NE(r.out.find("user numbers 1 to 32767"), std::string::npos) << r.out;
  }
}

TEST_F(DoorWrapper, TheGameDirectoryIsTheOneNamedWhateverItsName) {
  // The expected paths are built with symbolic links resolved, so that a scratch directory reached
  // through a link has one fixed spelling.
  const std::string here = fs::canonical(root.path()).string();
  struct Case {
    const char* what;
    std::vector<std::string> before;  // options and the directory
    std::string environment;
    std::string ranIn;
  };
  // In a shell, "cd -" means the previous directory, and a plain "cd game" searches CDPATH first.
  // Either would land in an existing but wrong place, or in none, so the directory the door
  // reports is compared in full.
  const Case cases[] = {
      {"a lone dash is no previous directory", {"-"}, "", here + "/-"},
      {"a dash name after --", {"--", "-x"}, "", here + "/-x"},
      {"not looked up in CDPATH",
       {"game"},
       "CDPATH=" + shellQuoted(here + "/elsewhere"),
       here + "/game"},
      {"an absolute path", {"-m", here + "/elsewhere/game"}, "", here + "/elsewhere/game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.before;
    for (const char* a : {"7", "80", "60", "ansi", "A"}) args.push_back(a);
    const std::vector<std::string> got = handedOn(args, c.environment);
    if (got.empty()) {
      ADD_FAILURE() << "the door was not started";
      continue;
    }
    EXPECT_EQ(got[0], c.ranIn);
  }
}

TEST_F(DoorWrapper, AnEmptyGameDirectoryIsRefusedWithoutStartingTheDoor) {
  const test::ShellRun r =
      runScript(root.path(), "KRM_BIN=" + shellQuoted((root / "door").string()), "krm-door",
                {"", "7", "80", "60", "ansi", "A"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "") << "the door must not run in whatever directory the BBS is in";
  EXPECT_NE(r.err.find("game directory"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------------------------------
// krm-newgame

class NewGame : public ::testing::Test {
 protected:
  // Tests pass /bin/false as init to get a reset that fails without touching a file.
  test::ShellRun newGame(const std::vector<std::string>& args,
                         const std::string& init = KRM_INIT_BIN) {
    return runScript(
        root.path(),
        "KRM_SHARE_DIR=" + shellQuoted(test::dataDir().string()) + " KRM_INIT=" + shellQuoted(init),
        "krm-newgame", args);
  }

  // Every entry below the scratch directory, so that "nothing" can be checked.
  std::vector<std::string> everything() const {
    std::vector<std::string> names;
    // Directories are listed as well as files, so an empty directory left behind also shows.
    for (const auto& e : fs::recursive_directory_iterator(root.path())) {
      names.push_back(fs::relative(e.path(), root.path()).string());
    }
    // Directory iteration has no fixed order; sorting lets the list be compared with a literal
    // one.
    std::sort(names.begin(), names.end());
    return names;
  }

  bool completeGame(const std::string& name) const {
    for (const char* f : kStateFileNames) {
      if (!fs::is_regular_file(root / name / f)) return false;
    }
    // The exact size of players.tnk tells a finished reset from a file that was only begun.
    return fs::is_regular_file(root / name / "tankcfg.cfg") &&
           root.read(name + "/players.tnk").size() == kPlayersFileSize;
  }

  GameDir root;
};

TEST_F(NewGame, NamesThatLookLikeOptionsOrAreBlankAreRefusedAndLeaveNothing) {
  const std::vector<std::string> refused = {"-",   "-old-game", "--old-game", "",
                                            "   ", "\t",        "two\nlines", "tab\there"};
  for (const std::string& name : refused) {
    SCOPED_TRACE("[" + name + "]");
    const test::ShellRun r = newGame({name});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err, "");
    // All names share one scratch directory, so anything a refused name leaves also fails the
    // names after it.
    EXPECT_EQ(everything(), std::vector<std::string>{});
  }
}

TEST_F(NewGame, NamesThatBeginWithADashAreGamesAfterTheDoubleDash) {
  for (const std::string name : {"-", "-old-game", "--x", "- spaced -"}) {
    SCOPED_TRACE(name);
    const test::ShellRun r = newGame({"--", name});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(completeGame(name));
  }
}

TEST_F(NewGame, AResetThatFailsLeavesNoHalfMadeGame) {
  // A new directory, with parents that did not exist either.
  test::ShellRun r = newGame({"games/deep/first"}, "/bin/false");
  EXPECT_NE(r.exitCode, 0);
  // An empty list means that the parents "games" and "games/deep" were taken away too, not just
  // the last directory.
  EXPECT_EQ(everything(), std::vector<std::string>{});

  // An existing directory keeps what it held and gets none of the defaults.
  fs::create_directories(root / "kept");
  root.write("kept/opening.tnk", "Our own opening.\r\n");
  r = newGame({"kept"}, "/bin/false");
  EXPECT_NE(r.exitCode, 0);
  // The exact list shows both halves of the rule: the sysop's file survives, and no default copied
  // before the failure stays.
  EXPECT_EQ(everything(), (std::vector<std::string>{"kept", "kept/opening.tnk"}));
  EXPECT_EQ(root.read("kept/opening.tnk"), "Our own opening.\r\n");

  // And the same directory made whole when the reset works.
  r = newGame({"kept"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(completeGame("kept"));
  // The defaults fill in only what is missing; an opening.tnk already there is not overwritten.
  EXPECT_EQ(root.read("kept/opening.tnk"), "Our own opening.\r\n");
  // The path that failed earlier works now, with its parents made again and a slash at the end.
  r = newGame({"games/deep/first/"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(completeGame("games/deep/first"));
}

// A visit runs, and a sysop has deleted its krm.lck as a stale lock file: no reset under it.
TEST_F(NewGame, RefusesWhileAVisitHoldsTheGameEvenWithItsLockFileDeleted) {
  ASSERT_EQ(newGame({"busy"}).exitCode, 0);
  const std::string before = root.read("busy/players.tnk");
  // With this default missing, a script that copied files before looking for a visit would put it
  // back and be caught below.
  fs::remove(root / "busy/opening.tnk");
  // The lock lives as long as this variable, so it is held while the script runs in another
  // process.
  std::optional<GameLock> visit = GameLock::acquire(root / "busy", 0);
  ASSERT_TRUE(visit.has_value());
  // With the name gone, looking only for a locked krm.lck would find the game free; the refusal
  // has to rest on something more.
  fs::remove(root / "busy/krm.lck");

  const test::ShellRun r = newGame({"busy"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("visit is running"), std::string::npos) << r.err;
  // Equal bytes show that the reset did not get as far as the players file.
  EXPECT_EQ(root.read("busy/players.tnk"), before);
  EXPECT_FALSE(root.exists("busy/opening.tnk")) << "nothing is copied into a busy game";
}

}  // namespace
}  // namespace krm
