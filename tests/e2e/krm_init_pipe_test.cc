// The krm-init program itself, answered from a pipe as a sysop's script would answer it.
#include <gtest/gtest.h>

#include <string>

#include "support/game_dir.h"
#include "support/shell_run.h"

namespace krm {
namespace {

using test::GameDir;

using InitRun = test::ShellRun;

// Runs krm-init in the game directory with the given bytes on its standard input; standard
// output and error go to files outside the game directory. A program that waits for ever on
// an input that has ended is stopped after a minute (exit code 124).
InitRun runInit(const GameDir& game, const std::string& input, const std::string& args = "") {
  return test::runShell("cd " + test::shellQuoted(game.path().string()) + " && timeout 60 " +
                            test::shellQuoted(KRM_INIT_BIN) + args,
                        input);
}

TEST(KrmInitProgram, YFromAPipeStartsANewGame) {
  GameDir game;
  game.copyDefault("tankcfg.cfg");
  const InitRun r = runInit(game, "Y");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 17), "KRM-init v 1.40\r\n") << "no screen clear into a file";
  EXPECT_NE(r.out.find("Complete!\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(game.read("players.tnk").size(), 390u);
  EXPECT_EQ(game.read("map.tnk").size(), 40000u);
  EXPECT_EQ(game.read("message.tnk"), std::string(4150, '\0'));
  EXPECT_EQ(game.read("result2.tnk"), std::string(80, '\0'));
  EXPECT_EQ(game.read("date.tnk").size(), 2u);
  EXPECT_EQ(game.read("result.tnk"), "");
  EXPECT_EQ(game.read("shell.tnk"), std::string(400, '\0'));
}

TEST(KrmInitProgram, NOrEndOfInputAbortsWithExitCodeZero) {
  for (const std::string input : {"N", ""}) {
    GameDir game;
    game.copyDefault("tankcfg.cfg");
    const InitRun r = runInit(game, input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Aborted!\r\n"), std::string::npos) << r.out;
    EXPECT_FALSE(game.exists("players.tnk"));
    EXPECT_FALSE(game.exists("map.tnk"));
  }
}

TEST(KrmInitProgram, MissingSettingsEndWithErrorTwoAndOneLine) {
  GameDir game;
  const InitRun r = runInit(game, "Y");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_FALSE(game.exists("players.tnk"));
}

// krm-init takes no argument: its help, or any other argument, prints the usage and leaves the
// game as it was, even with the answer Y waiting on its input.
TEST(KrmInitProgram, AnArgumentGivesTheUsageAndChangesNothing) {
  struct Case {
    const char* args;
    int exitCode;
    bool usageOnStandardOutput;
  };
  for (const Case& c : {Case{" --help", 0, true}, Case{" -h", 0, true}, Case{" -x", 2, false},
                        Case{" .", 2, false}, Case{" --help Y", 2, false}, Case{" ''", 2, false}}) {
    SCOPED_TRACE(c.args);
    GameDir game;
    game.copyDefault("tankcfg.cfg");
    const InitRun r = runInit(game, "Y", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    const std::string& usage = c.usageOnStandardOutput ? r.out : r.err;
    EXPECT_NE(usage.find("usage: krm-init"), std::string::npos) << usage;
    if (!c.usageOnStandardOutput) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.out.find("Resetting"), std::string::npos) << r.out;
    EXPECT_FALSE(game.exists("players.tnk"));
    EXPECT_FALSE(game.exists("krm.lck"));
  }
}

}  // namespace
}  // namespace krm
