// The real programs, started as a BBS or a sysop would start them: over pipes and over a
// pseudo-terminal, in a temporary game directory.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "state/codecs.h"
#include "state/state_files.h"
#include "support/game_dir.h"

namespace krm::test {
namespace {

struct Finished {
  int exitCode = -1;  // -1 when it did not end in time (it was killed)
  std::string out;
  std::string err;
};

[[noreturn]] void execIn(const std::filesystem::path& dir, const std::string& exe,
                         const std::vector<std::string>& args) {
  if (chdir(dir.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(127);
}

int waitFor(pid_t pid, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Runs the program with its standard input fed from `input` (then closed) over pipes.
Finished runPiped(const std::filesystem::path& dir, const std::string& exe,
                  const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    execIn(dir, exe, args);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
    // the program may end before it reads everything
  }
  close(in[1]);
  Finished f;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < until) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      } else {
        (k == 0 ? f.out : f.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  f.exitCode = waitFor(pid, 5);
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
           bool overPipes = false) {
    if (!overPipes) {
      pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
      if (pid_ == 0) execIn(dir, KRM_BIN, args);
      input_ = master_;
      return;
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execIn(dir, KRM_BIN, args);
    }
    close(in[0]);
    close(out[1]);
    master_ = out[0];
    input_ = in[1];
  }
  ~PtyVisit() {
    if (input_ >= 0 && input_ != master_) close(input_);
    if (master_ >= 0) close(master_);
  }
  // The caller is gone: no more keys, ever.
  void closeInput() {
    close(input_);
    input_ = -1;
  }

  // With fresh set, only output after the previous wait counts.
  bool waitFor(const std::string& text, double seconds = 10, bool fresh = false) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    if (fresh) from_ = out_.size();
    while (out_.find(text, from_) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return out_.find(text, from_) != std::string::npos;
        out_.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(::write(input_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  termios modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  int finish(double seconds = 10) {
    // Keep draining so that the program never blocks on a full terminal.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      waitFor("\x01never\x01", 0.05);
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    return -1;
  }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return out_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int input_ = -1;
  std::string out_;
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
