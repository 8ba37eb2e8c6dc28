// The krm-sysop program as a sysop runs it: its command line, its exit codes, the game lock,
// and a directory left exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "state/game_lock.h"
#include "support/shell_run.h"
#include "sysop_game.h"

namespace krm::test {
namespace {

// krm-sysop with the arguments (a shell word list) and no input.
ShellRun sysop(const std::string& args) {
  // The arguments go to the shell unquoted, so the shell splits them into words; a path must come
  // through shellQuoted or a space in it would break it in two.
  return runShell(std::string(KRM_SYSOP_BIN) + " " + args);
}

// Maps each file name to the file's whole content. Comparing two snapshots thus shows a file
// added, removed or changed, but not one rewritten with the same bytes.
std::map<std::string, std::string> snapshot(const GameDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    files[e.path().filename().string()] = dir.read(e.path().filename().string());
  }
  return files;
}

TEST(SysopProgram, EveryCommandHasHelpAndAWrongCommandLineExitsTwo) {
  const ShellRun top = sysop("--help");
  EXPECT_EQ(top.exitCode, 0);
  for (const char* sub : {"scores", "list", "show", "check", "settings"}) {
    SCOPED_TRACE(sub);
    EXPECT_NE(top.out.find(sub), std::string::npos);
    const ShellRun help = sysop(std::string(sub) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find(std::string("Usage: krm-sysop ") + sub), std::string::npos) << help.out;
  }
  // The empty string runs the program with no subcommand at all. "show 11" is a number, but one
  // past the ten player slots.
  for (const char* wrong : {"", "frobnicate", "scores --format html", "show", "show 11", "show x",
                            "list extra", "--wait -1 list"}) {
    SCOPED_TRACE(wrong);
    const ShellRun r = sysop(wrong);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.empty());
  }
}

TEST(SysopProgram, EverySubcommandLeavesTheGameDirectoryAsItWas) {
  SysopGame g;
  g.write();
  // An empty krm.lck is there before the snapshot, so a command that creates the file when it is
  // absent adds no new entry; one that wrote into it would still show.
  g.dir.write("krm.lck", "");
  const auto before = snapshot(g.dir);
  const std::string d = "-d " + shellQuoted(g.dir.path().string());
  for (const std::string args : {"scores", "scores -f ansi", "scores --format json", "list",
                                 "show 5", "check", "settings"}) {
    SCOPED_TRACE(args);
    // The game directory option may stand before or after the subcommand.
    EXPECT_EQ(sysop(d + " " + args).exitCode, 0);
    const ShellRun r = sysop(args + " " + d);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.empty(), args == "check");  // a clean game: check says nothing
  }
  // One comparison covers all fourteen runs, seven command lines with the option on either side.
  // It ends the test of stray files as well as of changed ones.
  EXPECT_EQ(snapshot(g.dir), before);
  const auto doc = nlohmann::json::parse(sysop(d + " scores -f json").out);
  EXPECT_EQ(doc["standings"][0]["name"], "ECHO");
  EXPECT_NE(sysop(d + " show 5").out.find("Slot 5: \"ECHO\", account 1005"), std::string::npos);
  EXPECT_NE(sysop(d + " settings").out.find("  14  gunHeatLimit              3\n"),
            std::string::npos);
}

TEST(SysopProgram, WaitsForAVisitAndGivesUpWithExitThree) {
  SysopGame g;
  g.write();
  {
    // The lock belongs to this block. Its closing brace destroys the optional and frees the game,
    // which is why the same command, run again below, exits 0.
    std::optional<GameLock> visit = GameLock::acquire(g.dir.path(), 0);  // as a visit holds it
    ASSERT_TRUE(visit);
    const ShellRun busy = sysop("-d " + shellQuoted(g.dir.path().string()) + " --wait 0.2 scores");
    EXPECT_EQ(busy.exitCode, 3);
    EXPECT_NE(busy.err.find("a visit is running in"), std::string::npos) << busy.err;
  }
  EXPECT_EQ(sysop("-d " + shellQuoted(g.dir.path().string()) + " --wait 0.2 scores").exitCode, 0);
}

TEST(SysopProgram, AGameThatCannotBeLoadedNamesTheFileAndExitsOne) {
  SysopGame g;
  g.write();
  // Written after g.write(), so it replaces the good players file. The five letters of "short" are
  // the "5 bytes" in the expected message.
  g.dir.write("players.tnk", "short");
  const std::string d = "-d " + shellQuoted(g.dir.path().string());
  for (const char* sub : {"scores", "list", "show 1"}) {
    SCOPED_TRACE(sub);
    const ShellRun r = sysop(d + " " + sub);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("players.tnk is too short (5 bytes of 390) (krm-sysop check tells more)"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(sysop(d + " check").exitCode, 1);
  EXPECT_EQ(sysop(d + " settings").exitCode, 0);  // the settings are whole
}

}  // namespace
}  // namespace krm::test
