// The two lock files that let several visits share one game.
//
//   kPresenceFile: every visit holds a shared flock on it from the moment it holds the game
//     lock first until it ends, so a reset, which takes the game lock and then tries the
//     presence file exclusively without waiting, knows that some visit is in the game even
//     while that visit waits at the menu without the game lock. Visits take it only while
//     they hold the game lock, so a reset that holds the game lock and found the file free
//     lets no visit in until it ends.
//   kWaitFile: a visit that waits for the game lock holds a shared flock on it for as long as
//     it waits; the holder of the game lock learns that somebody waits by trying it
//     exclusively without waiting.
// Both files are created when missing, never deleted, opened without following a link, and
// hold no data. The kernel drops the flocks with the process, however it ends.
#pragma once

#include <filesystem>

namespace krm {

constexpr const char* kPresenceFile = "krmvisit.lck";
constexpr const char* kWaitFile = "krmwait.lck";

// One open lock file and the flock it holds, if any; closed (and so unlocked) with the object.
class LockFile {
 public:
  // Opens dir/name, creating it when missing. Throws IoError (a symbolic link among the
  // errors).
  LockFile(const std::filesystem::path& dir, const char* name);
  // Takes over an open descriptor of the file name.
  LockFile(int fd, const char* name) : fd_(fd), name_(name) {}
  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

  // A shared flock, waited for as long as an exclusive holder keeps it.
  void holdShared();
  void release() noexcept;
  // True when another open file holds a flock on it now: tries it exclusively without
  // waiting and lets go at once.
  bool heldByOthers();

 private:
  int fd_ = -1;
  const char* name_;
};

// True while some visit is in the game in dir. For a program that holds the game lock; it
// creates nothing.
bool visitInGame(const std::filesystem::path& dir);

}  // namespace krm
