#include "state/game_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "base/file_owner.h"
#include "base/io_error.h"

namespace krm {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr double kLongestWait = 86400;  // keeps the deadline arithmetic in range
constexpr const char* kDirectoryName = "game directory";
// After the deadline the timer fires again at this interval, so that a signal that came just
// before the flock began to wait is followed by another that ends it.
constexpr long kWakeRepeatNanoseconds = 10'000'000;

using Deadline = std::chrono::steady_clock::time_point;

// One non-blocking flock: true when taken, false when another holder has it.
bool tryLock(int fd, const char* name, int operation = LOCK_EX) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw IoError(errno, "lock", name);
  }
  return true;
}

void wakeOnly(int) {}

// SIGALRM does nothing but cut a blocking flock short: installed once for the process, without
// SA_RESTART, and left in place (another thread may still be waiting with its timer).
void installWakeHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = wakeOnly;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGALRM, &action, nullptr);
  });
}

// Sends SIGALRM to the calling thread once the seconds are over, and again and again after.
class WakeTimer {
 public:
  explicit WakeTimer(double seconds) {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid =
        ::gettid();  // sigev_notify_thread_id, which this C library does not name
    if (::timer_create(CLOCK_MONOTONIC, &event, &id_) != 0) throw IoError(errno, "timer", "lock");
    const auto whole = static_cast<time_t>(seconds);
    itimerspec when{};
    when.it_value.tv_sec = whole;
    when.it_value.tv_nsec =
        std::max(1L, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9));
    when.it_interval.tv_nsec = kWakeRepeatNanoseconds;
    if (::timer_settime(id_, 0, &when, nullptr) != 0) {
      const int e = errno;
      ::timer_delete(id_);
      throw IoError(e, "timer", "lock");
    }
  }
  ~WakeTimer() { ::timer_delete(id_); }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

 private:
  timer_t id_{};
};

// Takes the flock, waiting in the kernel's queue of the lock until the deadline: true when
// taken, false when the deadline came first.
bool lockBy(int fd, const char* name, int operation, Deadline deadline) {
  if (tryLock(fd, name, operation)) return true;
  const double left =
      std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
  if (left <= 0) return false;
  installWakeHandler();
  WakeTimer timer(left);
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) throw IoError(errno, "lock", name);
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

// True when the name dir/krm.lck still leads to the open file fd.
bool stillAtItsName(const std::filesystem::path& dir, int fd) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fd, &open) != 0) throw IoError(errno, "stat", kLockFile);
  if (::lstat((dir / kLockFile).c_str(), &named) != 0) {
    if (errno == ENOENT) return false;
    throw IoError(errno, "stat", kLockFile);
  }
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

Deadline deadlineAfter(double waitSeconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(waitSeconds > 0 ? std::min(waitSeconds, kLongestWait)
                                                           : 0));
}

}  // namespace

std::optional<GameLock> GameLock::acquireShared(const std::filesystem::path& dir,
                                                double waitSeconds) {
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) throw IoError(errno, "open", dir.string());
  GameLock lock(dirFd, -1);
  const auto deadline = deadlineAfter(waitSeconds);
  while (!tryLock(lock.dirFd_, kDirectoryName, LOCK_SH)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::optional<GameLock>(std::move(lock));
}

LockHandles::~LockHandles() {
  for (const int fd : {fileFd, dirFd}) {
    if (fd >= 0) ::close(fd);
  }
}

std::optional<GameLock> GameLock::acquire(const std::filesystem::path& dir, double waitSeconds,
                                          LockHandles* kept) {
  return take(dir, waitSeconds, LOCK_EX, kept);
}

std::optional<GameLock> GameLock::acquireToRead(const std::filesystem::path& dir,
                                                double waitSeconds, LockHandles* kept) {
  return take(dir, waitSeconds, LOCK_SH, kept);
}

void GameLock::dropFile(LockHandles* kept) noexcept {
  const int fd = std::exchange(fileFd_, -1);
  if (fd < 0) return;
  if (kept == nullptr) {
    ::close(fd);  // the flock goes with it
    return;
  }
  ::flock(fd, LOCK_UN);
}

std::optional<GameLock> GameLock::take(const std::filesystem::path& dir, double waitSeconds,
                                       int operation, LockHandles* kept) {
  int dirFd = kept != nullptr ? kept->dirFd : -1;
  if (dirFd < 0) {
    dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) throw IoError(errno, "open", kDirectoryName);
    if (kept != nullptr) kept->dirFd = dirFd;
  }
  // Lets go of what it holds on every way out unless handed back (and closes what is not kept).
  GameLock lock(dirFd, -1, kept != nullptr);

  const auto deadline = deadlineAfter(waitSeconds);
  while (true) {
    if (!lockBy(lock.dirFd_, kDirectoryName, operation, deadline)) return std::nullopt;
    // Opened after the directory lock, as the holder of that lock sees the name now; a kept
    // one is checked against that name once locked.
    while (true) {
      int fd = kept != nullptr ? kept->fileFd : -1;
      if (fd < 0) {
        fd = openCreatingOwned(dir, kLockFile, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) throw IoError(errno, "open", kLockFile);
        if (kept != nullptr) kept->fileFd = fd;
      }
      lock.fileFd_ = fd;
      if (!tryLock(fd, kLockFile, operation)) break;
      if (stillAtItsName(dir, fd)) return std::optional<GameLock>(std::move(lock));
      // Replaced meanwhile: the new one is locked.
      ::close(std::exchange(lock.fileFd_, -1));
      if (kept != nullptr) kept->fileFd = -1;
    }
    // A tool holds krm.lck: the directory goes, and the wait goes on on krm.lck alone.
    ::flock(lock.dirFd_, LOCK_UN);
    const bool free = lockBy(lock.fileFd_, kLockFile, operation, deadline);
    lock.dropFile(kept);
    if (!free) return std::nullopt;
  }
}

GameLock::GameLock(GameLock&& other) noexcept
    : dirFd_(std::exchange(other.dirFd_, -1)),
      fileFd_(std::exchange(other.fileFd_, -1)),
      kept_(other.kept_) {}

GameLock& GameLock::operator=(GameLock&& other) noexcept {
  if (this != &other) {
    release();
    dirFd_ = std::exchange(other.dirFd_, -1);
    fileFd_ = std::exchange(other.fileFd_, -1);
    kept_ = other.kept_;
  }
  return *this;
}

GameLock::~GameLock() {
  release();
}

void GameLock::release() noexcept {
  // The file first: a waiter that gets the directory next finds the file free.
  for (int* fd : {&fileFd_, &dirFd_}) {
    if (*fd < 0) continue;
    ::flock(*fd, LOCK_UN);
    if (!kept_) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace krm
