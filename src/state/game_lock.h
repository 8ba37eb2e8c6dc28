// One visit at a time: an exclusive lock on the game directory and on its lock file.
//
// Two flocks, always taken in this order and without waiting for either:
//   1. on the game directory itself, which no one can delete from under the holder while it
//      holds the game's files: a sysop who removes krm.lck as a "stale lock" lets no second
//      visit in;
//   2. on dir/krm.lck, which sysop tools take (flock krm.lck tar ...) to keep visits out. It is
//      created when missing and never deleted by the programs, opened without following a
//      link, and checked after locking to be the file that the name still gives, so that a
//      lock file deleted and made anew meanwhile is locked afresh.
// When the second is busy the first is let go before the next try, so a tool that holds only
// krm.lck never waits on a visit that waits on it. The kernel drops both with the process,
// however it ends (a normal exit, a crash, kill -9), so a dead visit never blocks the next.
#pragma once

#include <filesystem>
#include <optional>

namespace krm {

constexpr const char* kLockFile = "krm.lck";

class GameLock {
 public:
  // Takes the lock, trying again every 50 ms for up to waitSeconds (0 = one try). Empty when
  // another process still holds it then. Throws IoError when the directory or the lock file
  // cannot be opened (krm.lck a symbolic link among them).
  static std::optional<GameLock> acquire(const std::filesystem::path& dir, double waitSeconds);
  // A shared lock for programs that only read the game: any number of them at once, never
  // during a visit. It is a shared flock on the game directory alone, so it creates nothing
  // and opens no lock file.
  static std::optional<GameLock> acquireShared(const std::filesystem::path& dir,
                                               double waitSeconds);

  GameLock(GameLock&& other) noexcept;
  GameLock& operator=(GameLock&& other) noexcept;
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;
  ~GameLock();

 private:
  GameLock(int dirFd, int fileFd) : dirFd_(dirFd), fileFd_(fileFd) {}
  void release() noexcept;

  int dirFd_ = -1;
  int fileFd_ = -1;
};

}  // namespace krm
