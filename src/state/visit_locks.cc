/*
 * Opens the lock files and takes, tries and drops flocks on them; a flock belongs to the open file
 * description, so two LockFiles opened separately on one file conflict even within one process.
 */
#include "state/visit_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/file_owner.h"
#include "base/io_error.h"

namespace krm {

LockFile::LockFile(const std::filesystem::path& dir, const char* name) : name_(name) {
  fd_ = openCreatingOwned(dir, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) throw IoError(errno, "open", name);
}

// The moved-from object keeps -1, so the descriptor is closed only once.
LockFile::LockFile(LockFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(other.name_) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = other.name_;
  }
  return *this;
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LockFile::holdShared() {
  while (::flock(fd_, LOCK_SH) != 0) {
    if (errno != EINTR) throw IoError(errno, "lock", name_);
  }
}

void LockFile::release() noexcept {
  ::flock(fd_, LOCK_UN);
}

// The trial replaces any shared flock this object held, and the unlock at the end drops it, so
// call it on an object that holds none.
bool LockFile::heldByOthers() {
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return true;
    throw IoError(errno, "lock", name_);
  }
  ::flock(fd_, LOCK_UN);
  return false;
}

bool visitInGame(const std::filesystem::path& dir) {
  // Opened, not made: a game without the file has never had a visit that holds it.
  const int fd =
      ::open((dir / kPresenceFile).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw IoError(errno, "open", kPresenceFile);
  }
  // Owns fd from here, so it is closed even when heldByOthers throws.
  LockFile presence(fd, kPresenceFile);
  return presence.heldByOthers();
}

}  // namespace krm
