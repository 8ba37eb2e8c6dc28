#include "state/game_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

TEST(GameLockTest, WaitingProcessesGetTheLockInTheOrderTheyAsked) {
  test::GameDir dir;
  Holder holder(dir.path());
  ASSERT_TRUE(holder.gotLock());
  // Five processes ask one after the other while the lock is held; each notes its turn in a
  // file once it has the lock, and keeps it a moment, as an order's commit does.
  const std::string turns = (dir / "turns").string();
  std::vector<pid_t> waiters;
  for (int i = 0; i < 5; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::optional<GameLock> lock = GameLock::acquire(dir.path(), 30);
      if (!lock) _exit(1);
      const int fd = ::open(turns.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      const char turn = static_cast<char>('0' + i);
      if (fd < 0 || ::write(fd, &turn, 1) != 1) _exit(2);
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      _exit(0);
    }
    waiters.push_back(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
  }
  holder.killHard();  // the waiters hold the holder's pipe too: it would never see its end
  for (const pid_t pid : waiters) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(dir.read("turns"), "01234");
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

// A sysop clearing "stale lock files" deletes krm.lck while a visit runs: the next visit
// makes a new krm.lck, but the game stays held.
TEST(GameLockTest, ALockFileDeletedUnderTheHolderLetsNoSecondVisitIn) {
  test::GameDir dir;
  Holder holder(dir.path());
  ASSERT_TRUE(holder.gotLock());
  std::filesystem::remove(dir / "krm.lck");
  EXPECT_FALSE(GameLock::acquire(dir.path(), 0).has_value());
  EXPECT_FALSE(otherProcessGetsLock(dir.path()));
  std::filesystem::remove(dir / "krm.lck");
  EXPECT_FALSE(GameLock::acquire(dir.path(), 0.2).has_value());
  holder.finish();
  EXPECT_TRUE(otherProcessGetsLock(dir.path()));
  EXPECT_TRUE(dir.exists("krm.lck"));
}

// A backup under `flock krm.lck ...` keeps visits out, and a visit keeps such a tool out.
TEST(GameLockTest, AToolHoldingTheLockFileKeepsVisitsOutAndIsKeptOut) {
  test::GameDir dir;
  {
    const int tool = open((dir / "krm.lck").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(tool, 0);
    ASSERT_EQ(flock(tool, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(GameLock::acquire(dir.path(), 0.2).has_value());
    close(tool);
  }
  std::optional<GameLock> lock = GameLock::acquire(dir.path(), 0);
  ASSERT_TRUE(lock.has_value());
  const int tool = open((dir / "krm.lck").c_str(), O_RDWR);
  ASSERT_GE(tool, 0);
  EXPECT_NE(flock(tool, LOCK_EX | LOCK_NB), 0);
  close(tool);
}

// A visit keeps the descriptors of the lock between its takes: between them it holds nothing,
// and a krm.lck deleted and made anew meanwhile (a tool holding the new one) is the one it
// waits for and then locks.
TEST(GameLockTest, KeptDescriptorsHoldNothingBetweenTakesAndFollowANewLockFile) {
  test::GameDir dir;
  LockHandles kept;
  ASSERT_TRUE(GameLock::acquire(dir.path(), 0, &kept).has_value());
  EXPECT_TRUE(otherProcessGetsLock(dir.path()));
  ASSERT_TRUE(GameLock::acquireToRead(dir.path(), 0, &kept).has_value());
  EXPECT_TRUE(otherProcessGetsLock(dir.path()));

  std::filesystem::remove(dir / "krm.lck");
  const int tool = open((dir / "krm.lck").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(tool, 0);
  ASSERT_EQ(flock(tool, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(GameLock::acquire(dir.path(), 0.2, &kept).has_value());
  EXPECT_FALSE(GameLock::acquireToRead(dir.path(), 0, &kept).has_value());
  close(tool);

  std::optional<GameLock> lock = GameLock::acquire(dir.path(), 0, &kept);
  ASSERT_TRUE(lock.has_value());
  EXPECT_FALSE(otherProcessGetsLock(dir.path()));
  const int again = open((dir / "krm.lck").c_str(), O_RDWR);
  ASSERT_GE(again, 0);
  EXPECT_NE(flock(again, LOCK_EX | LOCK_NB), 0) << "the new krm.lck is the one held";
  close(again);
}

// krm.lck is opened as the state files are: a link in its place is refused, and nothing is
// made or changed where it points.
TEST(GameLockTest, ALockFileThatIsASymbolicLinkIsRefused) {
  test::GameDir dir;
  test::GameDir elsewhere;
  struct Case {
    const char* what;
    bool targetExists;
  };
  for (const Case c : {Case{"dangling link", false}, Case{"link to a file", true}}) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path target = elsewhere / (std::string("target-") + c.what);
    if (c.targetExists) elsewhere.write(target.filename().string(), "keep me");
    std::filesystem::remove(dir / "krm.lck");
    std::filesystem::create_symlink(target, dir / "krm.lck");
    EXPECT_THROW(GameLock::acquire(dir.path(), 0), IoError);
    EXPECT_EQ(std::filesystem::exists(target), c.targetExists);
    if (c.targetExists) {
      EXPECT_EQ(elsewhere.read(target.filename().string()), "keep me");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "krm.lck"));
  }
}

// An empty result means somebody else holds the lock; a directory that cannot be used is reported
// by an exception instead.
TEST(GameLockTest, AMissingDirectoryIsAnIoError) {
  test::GameDir dir;
  EXPECT_THROW(GameLock::acquire(dir / "no-such-dir", 0), IoError);
}

}  // namespace
}  // namespace krm
