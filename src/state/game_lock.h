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
  // The same as a shared lock for programs that only read the game: any number of them at
  // once, never during a visit. The lock file is opened read-only and never created: without
  // one no program has locked this game yet, and the lock holds no file.
  static std::optional<GameLock> acquireShared(const std::filesystem::path& dir,
                                               double waitSeconds);

  GameLock(GameLock&& other) noexcept;
  GameLock& operator=(GameLock&& other) noexcept;
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;
  ~GameLock();

 private:
  explicit GameLock(int fd) : fd_(fd) {}
  static std::optional<GameLock> lockWithin(GameLock lock, int operation, double waitSeconds);
  void release() noexcept;

  int fd_ = -1;
};

}  // namespace krm
