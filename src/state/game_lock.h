// One visit at a time: an exclusive lock on the game directory's lock file.
//
// The lock is an flock on dir/krm.lck. The file is created when missing and never deleted, so
// that every process agrees on the one inode; the kernel drops the lock with the process,
// however it ends (a normal exit, a crash, kill -9), so a dead visit never blocks the next.
#pragma once

#include <filesystem>
#include <optional>

namespace krm {

constexpr const char* kLockFile = "krm.lck";

class GameLock {
 public:
  // Takes the lock, trying again every 50 ms for up to waitSeconds (0 = one try). Empty when
  // another process still holds it then. Throws IoError when the lock file cannot be opened.
  static std::optional<GameLock> acquire(const std::filesystem::path& dir, double waitSeconds);

  GameLock(GameLock&& other) noexcept;
  GameLock& operator=(GameLock&& other) noexcept;
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;
  ~GameLock();

 private:
  explicit GameLock(int fd) : fd_(fd) {}
  void release() noexcept;

  int fd_ = -1;
};

}  // namespace krm
