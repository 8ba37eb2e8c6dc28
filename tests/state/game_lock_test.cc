/*
 * Checks that the game directory's lock admits one holder at a time, across processes and within
 * one. Holder forks a child that keeps the lock until told to stop or killed, while
 * otherProcessGetsLock forks a short-lived child to probe it. Both wait for their child to exit
 * before returning, so the next attempt sees a settled state. An acquire time of 0 means a single
 * try without waiting.
 */
#include "state/game_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "base/io_error.h"
#include "support/game_dir.h"

namespace krm {
namespace {

using Clock = std::chrono::steady_clock;

// A child process that takes the lock and holds it until told to let go (or is killed).
class Holder {
 public:
  explicit Holder(const std::filesystem::path& dir) {
    // up carries the child's answer to the parent; down tells the child when to end.
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      close(up[0]);
      // The child must drop its own copy of the write end, or its read below would never see the
      // parent's close.
      close(down[1]);
      std::optional<GameLock> lock = GameLock::acquire(dir, 0);
      const char ok = lock ? 'y' : 'n';
      if (write(up[1], &ok, 1) != 1) _exit(2);
      char c;
      (void)!read(down[0], &c, 1);  // until the parent writes or closes
      // _exit skips destructors, so the lock is let go by the end of the process and not by
      // GameLock.
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    tell_ = down[1];
    char ok = 0;
    // Blocks until the child has tried the lock, so tests can rely on it once the constructor
    // returns. If the child dies first, the read finds the pipe closed and the answer counts as
    // no.
    if (read(up[0], &ok, 1) != 1) ok = 0;
    close(up[0]);
    gotLock_ = ok == 'y';
  }
  ~Holder() {
    if (pid_ > 0) finish();
  }
  bool gotLock() const { return gotLock_; }
  // Lets the child end normally; returns once it has exited.
  void finish() {
    // Closing the pipe ends the child's read; waitpid must come second or it would wait forever.
    close(tell_);
    waitpid(pid_, nullptr, 0);
    // Keeps the destructor from closing and waiting a second time.
    pid_ = -1;
  }
  void killHard() {
    // The kill comes before the close, so that the child cannot leave the normal way first.
    kill(pid_, SIGKILL);
    close(tell_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int tell_ = -1;
  bool gotLock_ = false;
};

// Whether a fresh process can take the lock right now.
bool otherProcessGetsLock(const std::filesystem::path& dir) {
  const pid_t pid = fork();
  // The probe's lock ends with its process, so a successful probe leaves the lock free again.
  if (pid == 0) _exit(GameLock::acquire(dir, 0) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(GameLockTest, AnotherProcessCannotTakeAHeldLock) {
  test::GameDir dir;
  std::optional<GameLock> lock = GameLock::acquire(dir.path(), 0);
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(dir.exists("krm.lck"));
  EXPECT_FALSE(otherProcessGetsLock(dir.path()));
  lock.reset();
  EXPECT_TRUE(otherProcessGetsLock(dir.path()));
  EXPECT_TRUE(dir.exists("krm.lck")) << "the lock file is never deleted";
}

TEST(GameLockTest, FreeAgainOnceTheHolderExits) {
  test::GameDir dir;
  Holder holder(dir.path());
  ASSERT_TRUE(holder.gotLock());
  EXPECT_FALSE(GameLock::acquire(dir.path(), 0).has_value());
  holder.finish();
  EXPECT_TRUE(GameLock::acquire(dir.path(), 0).has_value());
}

TEST(GameLockTest, FreeAgainWhenTheHolderIsKilled) {
  test::GameDir dir;
  Holder holder(dir.path());
  ASSERT_TRUE(holder.gotLock());
  holder.killHard();
  EXPECT_TRUE(GameLock::acquire(dir.path(), 0).has_value());
}

TEST(GameLockTest, WaitsUpToTheGivenTimeThenGivesUp) {
  test::GameDir dir;
  Holder holder(dir.path());
  ASSERT_TRUE(holder.gotLock());
  const auto start = Clock::now();
  EXPECT_FALSE(GameLock::acquire(dir.path(), 0.3).has_value());
  // A steady clock is used because a change of system time must not alter the measured wait.
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, 2.0);
}

TEST(GameLockTest, AWaitEndsAsSoonAsTheHolderLetsGo) {
  test::GameDir dir;
  Holder holder(dir.path());
  ASSERT_TRUE(holder.gotLock());
  // The holder lets go after 0.2 s. The clock starts slightly later than this thread, so the lower
  // bound is 0.15 s; staying under 5 s shows the wait did not run its full 10 s.
  std::thread releaser([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    holder.finish();
  });
  const auto start = Clock::now();
  std::optional<GameLock> lock = GameLock::acquire(dir.path(), 10);
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  // Joining first means finish is complete before holder is destroyed, so the two never clean up
  // at once.
  releaser.join();
  EXPECT_TRUE(lock.has_value());
  EXPECT_GE(waited, 0.15);
  EXPECT_LT(waited, 5.0);
}

TEST(GameLockTest, ASecondLockInTheSameProcessIsRefused) {
  test::GameDir dir;
  std::optional<GameLock> first = GameLock::acquire(dir.path(), 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(GameLock::acquire(dir.path(), 0).has_value());
}

// Ownership passes from first to second to third. Destroying an emptied lock must not release the
// one that moved on.
TEST(GameLockTest, AMovedLockStaysHeldUntilItsLastOwnerGoes) {
  test::GameDir dir;
  std::optional<GameLock> first = GameLock::acquire(dir.path(), 0);
  ASSERT_TRUE(first.has_value());
  std::optional<GameLock> second(std::move(*first));
  first.reset();  // the moved-from lock lets nothing go
  EXPECT_FALSE(otherProcessGetsLock(dir.path()));
  GameLock third = std::move(*second);
  second.reset();
  EXPECT_FALSE(otherProcessGetsLock(dir.path()));
}

// The old lock on a has to be released on assignment, while b stays held under its new owner.
TEST(GameLockTest, MoveAssignmentReleasesTheLockItReplaces) {
  test::GameDir a, b;
  std::optional<GameLock> lockA = GameLock::acquire(a.path(), 0);
  std::optional<GameLock> lockB = GameLock::acquire(b.path(), 0);
  ASSERT_TRUE(lockA && lockB);
  *lockA = std::move(*lockB);
  EXPECT_TRUE(otherProcessGetsLock(a.path()));
  EXPECT_FALSE(otherProcessGetsLock(b.path()));
}

// An empty result means somebody else holds the lock; a directory that cannot be used is reported
// by an exception instead.
TEST(GameLockTest, AMissingDirectoryIsAnIoError) {
  test::GameDir dir;
  EXPECT_THROW(GameLock::acquire(dir / "no-such-dir", 0), IoError);
}

}  // namespace
}  // namespace krm
