// The real programs, started as a BBS or a sysop would start them: over pipes and over a
// pseudo-terminal, in a temporary game directory.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "state/codecs.h"
#include "state/state_files.h"
#include "support/child_caller.h"
#include "support/game_dir.h"

namespace krm::test {
namespace {

struct Finished {
  int exitCode = -1;  // -1 when it did not end in time (it was killed)
  std::string out;
  std::string err;
};

// Runs the program with its standard input fed from `input` (then closed) over pipes.
Finished runPiped(const std::filesystem::path& dir, const std::string& exe,
                  const std::vector<std::string>& args, const std::string& input) {
  GameDir scratch;
  std::vector<std::string> argv = args;
  argv.insert(argv.begin(), exe);
  ChildOptions options(dir, argv);
  options.errors = ChildOptions::Errors::kToFile;
  options.errorFile = scratch / "stderr";
  ChildCaller child(options);
  child.send(input);  // the program may end before it reads everything
  child.closeInput();
  Finished f;
  const int code = child.finish(25);
  if (code == ChildCaller::kStillRunning) child.killNow();
  f.exitCode = code == ChildCaller::kStillRunning ? -1 : code < 0 ? -2 : code;
  f.out = child.output();
  f.err = scratch.read("stderr");
  return f;
}

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"tankcfg.cfg", "credits.tnk", "opening.tnk", "Instruct.tnk"}) {
      dir.copyDefault(name);
    }
  }

  void resetGame() {
    Finished f = runPiped(dir.path(), KRM_INIT_BIN, {}, "Y");
    ASSERT_EQ(f.exitCode, 0) << f.out << f.err;
    ASSERT_NE(f.out.find("Complete!"), std::string::npos) << f.out;
  }

  GameState saved() {
    GameState s;
    loadWorld(dir.path(), s);
    return s;
  }

  GameDir dir;
};

const char* const kStateFiles[] = {"message.tnk", "names.tnk",   "map.tnk",  "players.tnk",
                                   "shell.tnk",   "result2.tnk", "date.tnk", "result.tnk"};

TEST_F(ProgramsTest, ResetAnsweredNoTouchesNothing) {
  Finished f = runPiped(dir.path(), KRM_INIT_BIN, {}, "N");
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_NE(f.out.find("Aborted!"), std::string::npos) << f.out;
  for (const char* name : kStateFiles) EXPECT_FALSE(dir.exists(name)) << name;
}

TEST_F(ProgramsTest, ResetAnsweredYesWritesAllEightFiles) {
  resetGame();
  const std::pair<const char*, size_t> sizes[] = {
      {"message.tnk", 4150}, {"names.tnk", 20},   {"map.tnk", 40000}, {"players.tnk", 390},
      {"shell.tnk", 400},    {"result2.tnk", 80}, {"date.tnk", 2},    {"result.tnk", 0}};
  for (auto [name, size] : sizes) EXPECT_EQ(dir.read(name).size(), size) << name;
}

TEST_F(ProgramsTest, MissingParameterEndsWithoutFiles) {
  Finished f = runPiped(dir.path(), KRM_BIN, {"1", "80", "60", "ansi"}, "");
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.out, "Missing parameter!\r\n");
  for (const char* name : kStateFiles) EXPECT_FALSE(dir.exists(name)) << name;
}

// A drop file is read by name from wherever the BBS says; a FIFO there (no writer ever comes)
// or a directory must end the start as a missing file does, not hang the node.
TEST_F(ProgramsTest, ADropFileThatIsNoPlainFileIsRefusedAtOnce) {
  GameDir drops;
  ASSERT_EQ(::mkfifo((drops / "DOOR32.SYS").c_str(), 0600), 0);
  std::filesystem::create_directory(drops / "DOOR.SYS");
  for (const char* name : {"DOOR32.SYS", "DOOR.SYS"}) {
    const std::string path = (drops / name).string();
    Finished f = runPiped(dir.path(), KRM_BIN, {"--drop-file=" + path}, "");
    EXPECT_EQ(f.exitCode, 2) << name << " (-1: still running after 25 s)";
    EXPECT_EQ(f.err, "krm: cannot read the drop file " + path + ": not a regular file\n") << name;
    EXPECT_EQ(f.out, "") << name;
  }
}

// The game's own files are read by name too: a FIFO in place of one ends the visit with an
// error at once, or counts as a missing screen, and never makes the caller wait for ever.
TEST_F(ProgramsTest, AGameFileThatIsAFifoNeverHangsTheVisit) {
  struct Case {
    const char* name;
    int exitCode;
    const char* err;
  };
  const Case cases[] = {
      {"tankcfg.cfg", 101, "krm: run-time error 101 (open tankcfg.cfg): not a regular file\n"},
      {"players.tnk", 101, "krm: run-time error 101 (open players.tnk): not a regular file\n"},
      {"map.tnk", 101, "krm: run-time error 101 (open map.tnk): not a regular file\n"},
      {"opening.tnk", 0, ""},
  };
  for (const Case& c : cases) {
    resetGame();
    std::filesystem::remove(dir / c.name);
    ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0600), 0) << c.name;
    Finished f = runPiped(dir.path(), KRM_BIN, {"5", "80", "60", "tty", "Rex"}, " Y");
    EXPECT_EQ(f.exitCode, c.exitCode) << c.name << " (-1: still running after 25 s)";
    EXPECT_EQ(f.err, c.err) << c.name;
    std::filesystem::remove(dir / c.name);
    if (c.exitCode == 0 || c.name == std::string("tankcfg.cfg")) {
      dir.copyDefault(c.name);  // the next reset makes the others
    }
  }
}

TEST_F(ProgramsTest, MissingStateFileIsARunTimeErrorTwo) {
  resetGame();
  std::filesystem::remove(dir / "map.tnk");
  Finished f = runPiped(dir.path(), KRM_BIN, {"5", "80", "60", "tty", "Rex"}, " Y");
  EXPECT_EQ(f.exitCode, 2);
  EXPECT_NE(f.err.find("map.tnk"), std::string::npos) << f.err;
  EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
}

TEST_F(ProgramsTest, ShortPlayersFileIsARunTimeErrorHundred) {
  resetGame();
  dir.write("players.tnk", dir.read("players.tnk").substr(0, 389));
  Finished f = runPiped(dir.path(), KRM_BIN, {"5", "80", "60", "tty", "Rex"}, " Y");
  EXPECT_EQ(f.exitCode, 100);
  EXPECT_NE(f.err.find("players.tnk"), std::string::npos) << f.err;
}

// A visit driven like a caller would: keys typed when the prompt has appeared. Over a
// pseudo-terminal left in cooked mode, as a BBS hands it over, or over two pipes.
class PtyVisit {
 public:
  PtyVisit(const std::filesystem::path& dir, const std::vector<std::string>& args,
           bool overPipes = false)
      : child_({dir, withDoor(args),
                overPipes ? ChildOptions::Link::kPipes : ChildOptions::Link::kPty}) {}
  // The caller is gone: no more keys, ever.
  void closeInput() { child_.closeInput(); }

  // With fresh set, only output after the previous wait counts.
  bool waitFor(const std::string& text, double seconds = 10, bool fresh = false) {
    if (fresh) from_ = child_.output().size();
    return child_.waitFor(text, from_, seconds).has_value();
  }
  void type(const std::string& keys) { ASSERT_TRUE(child_.send(keys)); }
  termios modes() const {
    termios t{};
    tcgetattr(child_.terminal(), &t);
    return t;
  }
  // The exit code; -1 when it did not end in time (it is killed), -2 when a signal ended it.
  int finish(double seconds = 10) {
    const int code = child_.finish(seconds);
    if (code == ChildCaller::kStillRunning) {
      child_.killNow();
      return -1;
    }
    return code < 0 ? -2 : code;
  }
  pid_t pid() const { return child_.pid(); }
  const std::string& output() const { return child_.output(); }

 private:
  static std::vector<std::string> withDoor(std::vector<std::string> args) {
    args.insert(args.begin(), KRM_BIN);
    return args;
  }
  ChildCaller child_;
  size_t from_ = 0;
};

// A new caller in a new game: past the credits, joins as Rex, past the (empty) results of the
// reset, up to the menu.
void joinAsRex(PtyVisit& v) {
  ASSERT_TRUE(v.waitFor("[PAUSE]")) << v.output();
  v.type(" ");
  ASSERT_TRUE(v.waitFor("(Y/N)"));
  v.type("Y");
  ASSERT_TRUE(v.waitFor("name > "));
  v.type("Rex\r");
  ASSERT_TRUE(v.waitFor("[PAUSE]", 10, true));
  v.type(" ");
  ASSERT_TRUE(v.waitFor("Choice > "));
}

TEST_F(ProgramsTest, PseudoTerminalIsRawDuringTheVisitAndRestoredAfter) {
  resetGame();
  PtyVisit v(dir.path(), {"5", "80", "60", "ansi", "Rex"});
  ASSERT_TRUE(v.waitFor("[PAUSE]")) << v.output();
  termios during = v.modes();
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  // Ctrl-C is a key like any other: it does not stop the door.
  v.type("\x03");
  ASSERT_TRUE(v.waitFor("(Y/N)")) << v.output();
  v.type("Y");
  ASSERT_TRUE(v.waitFor("name > "));
  v.type("Rex\r");
  // A new game's first visit shows the (empty) results of the reset and pauses.
  ASSERT_TRUE(v.waitFor("[PAUSE]", 10, true));
  v.type(" ");
  ASSERT_TRUE(v.waitFor("Choice > "));
  v.type("QY");
  EXPECT_EQ(v.finish(), 0);
  termios after = v.modes();
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_EQ(saved().names[1], "Rex");
}

TEST_F(ProgramsTest, HangUpSignalEndsTheVisitWithASave) {
  resetGame();
  PtyVisit v(dir.path(), {"5", "80", "60", "tty", "Rex"});
  joinAsRex(v);
  if (HasFatalFailure()) return;
  v.type("X");
  ASSERT_TRUE(v.waitFor("X\r\n"));
  kill(v.pid(), SIGHUP);
  EXPECT_EQ(v.finish(), 0);
  GameState s = saved();
  EXPECT_EQ(s.names[1], "Rex");
  EXPECT_EQ(s.players[1].expertMode, 1);
}

TEST_F(ProgramsTest, InputClosedMidVisitSavesWhatWasDone) {
  resetGame();
  PtyVisit v(dir.path(), {"5", "80", "60", "tty", "Rex"}, /*overPipes=*/true);
  joinAsRex(v);
  if (HasFatalFailure()) return;
  v.type("X");
  ASSERT_TRUE(v.waitFor("X\r\n", 10, true));
  v.closeInput();
  EXPECT_EQ(v.finish(), 0);
  GameState s = saved();
  EXPECT_EQ(s.players[1].accountId, 5);
  EXPECT_EQ(s.names[1], "Rex");
  EXPECT_EQ(s.players[1].expertMode, 1);
}

}  // namespace
}  // namespace krm::test
