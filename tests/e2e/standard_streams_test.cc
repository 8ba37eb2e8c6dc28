// Both programs started with some of descriptors 0, 1 and 2 closed, as a careless BBS or
// shell (`krm ... <&-`) may start them: they end as after a hang-up, never wait for ever.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "state/game_lock.h"
#include "state/state_files.h"
#include "support/game_dir.h"

namespace krm::test {
namespace {

struct Ended {
  int exitCode = -1;  // -1: still running after the wait, and killed
  std::string out;
};

// Starts exe in dir with the given descriptors closed. A descriptor left open gets an input
// that has ended (0) or a file outside the game directory (1 and 2).
Ended runWithClosed(const GameDir& dir, const std::string& exe,
                    const std::vector<std::string>& args, const std::set<int>& closed) {
  GameDir scratch;
  const std::string outPath = (scratch / "out").string();
  const pid_t pid = fork();
  if (pid == 0) {
    for (int fd = 0; fd <= 2; ++fd) {
      if (closed.count(fd) != 0) {
        close(fd);
        continue;
      }
      const int f = fd == 0 ? open("/dev/null", O_RDONLY)
                            : open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (f < 0 || dup2(f, fd) != fd) _exit(126);
      if (f != fd) close(f);
    }
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  Ended r;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      break;
    }
    usleep(10000);
  }
  if (r.exitCode == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (scratch.exists("out")) r.out = scratch.read("out");
  return r;
}

const std::vector<std::set<int>> kClosedSets = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 1, 2}};

std::string describe(const std::set<int>& closed) {
  std::string s = "closed:";
  for (int fd : closed) s += " " + std::to_string(fd);
  return s;
}

void copyDefaults(const GameDir& dir) {
  for (const char* name : {"tankcfg.cfg", "credits.tnk", "opening.tnk", "Instruct.tnk"}) {
    dir.copyDefault(name);
  }
}

TEST(StandardStreams, ResetWithoutADescriptorEndsUntouchedInsteadOfWaiting) {
  for (const std::set<int>& closed : kClosedSets) {
    SCOPED_TRACE(describe(closed));
    GameDir dir;
    copyDefaults(dir);
    const Ended r = runWithClosed(dir, KRM_INIT_BIN, {}, closed);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    if (closed.count(1) == 0) {
      EXPECT_NE(r.out.find("Aborted!"), std::string::npos) << r.out;
    }
    for (const char* name : kStateFileNames) EXPECT_FALSE(dir.exists(name)) << name;
  }
}

TEST(StandardStreams, VisitWithoutADescriptorEndsAsAfterAHangUp) {
  for (const std::set<int>& closed : kClosedSets) {
    SCOPED_TRACE(describe(closed));
    GameDir dir;
    copyDefaults(dir);
    // A returning commander of account 5 holds slot 1, so the visit reaches the menu's save.
    GameDir answer;
    answer.write("y", "Y");
    const std::string reset = "cd '" + dir.path().string() + "' && '" KRM_INIT_BIN "' < '" +
                              (answer / "y").string() + "' > /dev/null";
    ASSERT_EQ(std::system(reset.c_str()), 0);
    GameState before;
    loadWorld(dir.path(), before);
    before.players[1].accountId = 5;
    before.names[1] = "Rex";
    commitFiles(dir.path(), saveImages(before));

    const Ended r = runWithClosed(dir, KRM_BIN, {"5", "80", "60", "tty", "Rex"}, closed);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    GameState after;
    loadWorld(dir.path(), after);
    EXPECT_EQ(after.players[1].accountId, 5);
    EXPECT_EQ(after.names[1], "Rex");
    EXPECT_TRUE(GameLock::acquire(dir.path(), 0).has_value()) << "the lock went with the visit";
  }
}

}  // namespace
}  // namespace krm::test
