#include "state/game_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "base/io_error.h"

namespace krm {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr double kLongestWait = 86400;  // keeps the deadline arithmetic in range

}  // namespace

std::optional<GameLock> GameLock::acquire(const std::filesystem::path& dir, double waitSeconds) {
  const int fd = ::open((dir / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw IoError(errno, "open", kLockFile);
  return lockWithin(GameLock(fd), LOCK_EX, waitSeconds);
}

std::optional<GameLock> GameLock::acquireShared(const std::filesystem::path& dir,
                                                double waitSeconds) {
  // Non-blocking, so that a FIFO in its place cannot hold the reader up.
  const int fd = ::open((dir / kLockFile).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<GameLock>(GameLock(-1));
    throw IoError(errno, "open", kLockFile);
  }
  return lockWithin(GameLock(fd), LOCK_SH, waitSeconds);
}

// The lock closes its file on every way out unless it is handed back.
std::optional<GameLock> GameLock::lockWithin(GameLock lock, int operation, double waitSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(waitSeconds > 0 ? std::min(waitSeconds, kLongestWait) : 0));
  while (true) {
    if (::flock(lock.fd_, operation | LOCK_NB) == 0)
      return std::optional<GameLock>(std::move(lock));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) throw IoError(errno, "lock", kLockFile);
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

GameLock::GameLock(GameLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

GameLock& GameLock::operator=(GameLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

GameLock::~GameLock() {
  release();
}

void GameLock::release() noexcept {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace krm
