// One visit at a time: an exclusive lock on the game directory and on its lock file.
//
// Two flocks, always taken in this order:
//   1. on the game directory itself, which no one can delete from under the holder while it
//      holds the game's files: a sysop who removes krm.lck as a "stale lock" lets no second
//      visit in;
//   2. on dir/krm.lck, which sysop tools take (flock krm.lck tar ...) to keep visits out. It is
//      created when missing and never deleted by the programs, opened without following a
//      link, and checked after locking to be the file that the name still gives, so that a
//      lock file deleted and made anew meanwhile is locked afresh.
// The first is waited for in the kernel's own queue of that lock (a blocking flock, cut off at
// the deadline by a timer signal), so that waiting visits are woken as soon as it is let go,
// in the order they asked, instead of trying again now and then and losing it again and again
// to whoever asks when it comes free. The second is tried without waiting: when it is busy the
// first is let go and the wait goes on on krm.lck alone, so a tool that holds only krm.lck
// never waits on a visit that waits on it. The kernel drops both with the process, however it
// ends (a normal exit, a crash, kill -9), so a dead visit never blocks the next.
//
// A visit that only reads takes both shared (acquireToRead): any number of readers at once,
// none while a visit commits or a tool holds krm.lck.
#pragma once

#include <filesystem>
#include <optional>

namespace krm {

constexpr const char* kLockFile = "krm.lck";

// The game directory and krm.lck kept open between takes of the lock by a program that takes
// it again and again (a visit): a take then only locks them, and checks krm.lck against its
// name as ever (a lock file replaced meanwhile is opened anew). Closed with the object, which
// must outlive every lock taken with it.
struct LockHandles {
  LockHandles() = default;
  LockHandles(const LockHandles&) = delete;
  LockHandles& operator=(const LockHandles&) = delete;
  ~LockHandles();

  int dirFd = -1;
  int fileFd = -1;
};

class GameLock {
 public:
  // Takes the lock, waiting for it up to waitSeconds (0 = one try). Empty when another process
  // still holds it then. Throws IoError when the directory or the lock file
  // cannot be opened (krm.lck a symbolic link among them). With kept, through its descriptors.
  static std::optional<GameLock> acquire(const std::filesystem::path& dir, double waitSeconds,
                                         LockHandles* kept = nullptr);
  // Both flocks shared, as acquire takes them exclusive: for a visit that reads the last commit.
  static std::optional<GameLock> acquireToRead(const std::filesystem::path& dir, double waitSeconds,
                                               LockHandles* kept = nullptr);
  // A shared lock for programs that only read the game: any number of them at once, never
  // while a visit commits. It is a shared flock on the game directory alone, so it creates nothing
  // and opens no lock file.
  static std::optional<GameLock> acquireShared(const std::filesystem::path& dir,
                                               double waitSeconds);

  GameLock(GameLock&& other) noexcept;
  GameLock& operator=(GameLock&& other) noexcept;
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;
  ~GameLock();

 private:
  static std::optional<GameLock> take(const std::filesystem::path& dir, double waitSeconds,
                                      int operation, LockHandles* kept);
  GameLock(int dirFd, int fileFd, bool kept = false)
      : dirFd_(dirFd), fileFd_(fileFd), kept_(kept) {}
  void release() noexcept;
  // Lets krm.lck go: unlocked, and closed unless it is kept.
  void dropFile(LockHandles* kept) noexcept;

  int dirFd_ = -1;
  int fileFd_ = -1;
  bool kept_ = false;  // the descriptors belong to a LockHandles: unlocked, never closed
};

}  // namespace krm
