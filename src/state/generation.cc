/*
 * Detects replaced files in a game directory by comparing device and inode numbers instead of
 * contents. A stamp is taken first, holding each file it finds open so that its inode number
 * cannot be reused; later checks compare the stored identities with a fresh lstat of the names.
 * Moving a stamp hands its descriptors on.
 */
#include "state/generation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/io_error.h"

namespace krm {

namespace {

const char* fileName(size_t i) {
  return i < kStateFileNames.size() ? kStateFileNames[i] : kGenerationFile;
}

}  // namespace

GenerationStamp GenerationStamp::take(const std::filesystem::path& dir, OpenedStateFiles* opened) {
  GenerationStamp stamp;
  for (size_t i = 0; i < kFiles; ++i) {
    const char* name = fileName(i);
    // Exchanging in -1 moves ownership to the stamp, leaving one owner to close the descriptor; a
    // slot without one falls through to the open below.
    int fd = opened != nullptr && i < opened->fds.size() ? std::exchange(opened->fds[i], -1) : -1;
    if (fd >= 0) {
      // The load's descriptor, with the identity its open saw: a descriptor's file never
      // changes.
      stamp.fds_[i] = fd;
      stamp.ids_[i] = {true, opened->ids[i].device, opened->ids[i].inode};
      continue;
    }
    // With O_PATH, O_NOFOLLOW opens a symbolic link itself, so the identity matches what lstat
    // reports later.
    fd = ::open((dir / name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      throw IoError(errno, "open", name);
    }
    // Stored before fstat so that the stamp's destructor closes it if that call fails and throws.
    stamp.fds_[i] = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw IoError(errno, "stat", name);
    stamp.ids_[i] = {true, st.st_dev, st.st_ino};
  }
  stamp.taken_ = true;
  return stamp;
}

bool GenerationStamp::current(const std::filesystem::path& dir) const {
  if (!taken_) return false;
  for (size_t i = 0; i < kFiles; ++i) {
    if (!stillThere(dir, i)) return false;
  }
  return true;
}

bool GenerationStamp::noCommitSince(const std::filesystem::path& dir) const {
  return taken_ && stillThere(dir, kFiles - 1);
}

bool GenerationStamp::stillThere(const std::filesystem::path& dir, size_t i) const {
  const char* name = fileName(i);
  struct stat st {};
  if (::lstat((dir / name).c_str(), &st) != 0) {
    if (errno != ENOENT) throw IoError(errno, "stat", name);
    return !ids_[i].present;
  }
  return ids_[i].present && st.st_dev == ids_[i].device && st.st_ino == ids_[i].inode;
}

GenerationStamp::GenerationStamp(GenerationStamp&& other) noexcept
    : taken_(std::exchange(other.taken_, false)), fds_(other.fds_), ids_(other.ids_) {
  // The array was copied, so without this both destructors would close the same descriptors.
  other.fds_.fill(-1);
}

GenerationStamp& GenerationStamp::operator=(GenerationStamp&& other) noexcept {
  if (this != &other) {
    close();
    taken_ = std::exchange(other.taken_, false);
    fds_ = other.fds_;
    ids_ = other.ids_;
    other.fds_.fill(-1);
  }
  return *this;
}

GenerationStamp::~GenerationStamp() {
  close();
}

void GenerationStamp::close() noexcept {
  for (int& fd : fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace krm
