#include "state/game_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "base/file_owner.h"
#include "base/io_error.h"

namespace krm {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr double kLongestWait = 86400;  // keeps the deadline arithmetic in range
constexpr const char* kDirectoryName = "game directory";

// One non-blocking flock: true when taken, false when another holder has it.
bool tryLock(int fd, const char* name, int operation = LOCK_EX) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw IoError(errno, "lock", name);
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

std::chrono::steady_clock::time_point deadlineAfter(double waitSeconds) {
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

std::optional<GameLock> GameLock::acquire(const std::filesystem::path& dir, double waitSeconds) {
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) throw IoError(errno, "open", kDirectoryName);
  GameLock lock(dirFd, -1);  // closes what it holds on every way out unless handed back

  const auto deadline = deadlineAfter(waitSeconds);
  while (true) {
    if (tryLock(lock.dirFd_, kDirectoryName)) {
      // Opened after the directory lock, as the holder of that lock sees the name now.
      while (true) {
        const int fd = openCreatingOwned(dir, kLockFile, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) throw IoError(errno, "open", kLockFile);
        lock.fileFd_ = fd;
        if (!tryLock(fd, kLockFile)) break;
        if (stillAtItsName(dir, fd)) return std::optional<GameLock>(std::move(lock));
        ::close(std::exchange(lock.fileFd_, -1));  // replaced meanwhile: lock the new one
      }
      ::close(std::exchange(lock.fileFd_, -1));
      ::flock(lock.dirFd_, LOCK_UN);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

GameLock::GameLock(GameLock&& other) noexcept
    : dirFd_(std::exchange(other.dirFd_, -1)), fileFd_(std::exchange(other.fileFd_, -1)) {}

GameLock& GameLock::operator=(GameLock&& other) noexcept {
  if (this != &other) {
    release();
    dirFd_ = std::exchange(other.dirFd_, -1);
    fileFd_ = std::exchange(other.fileFd_, -1);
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
    ::close(*fd);
    *fd = -1;
  }
}

}  // namespace krm
