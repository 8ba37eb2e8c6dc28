#include "base/file_owner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace krm {

namespace {

// Another program may make or remove the file between the two opens; after this many rounds the
// open's own error is given.
constexpr int kOpenRounds = 8;

}  // namespace

bool adoptDirectoryOwner(int fd, const std::filesystem::path& dir, OthersAccess others) {
  struct stat d {};
  struct stat f {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &d) != 0 || ::fstat(fd, &f) != 0) return false;
  if (f.st_uid != d.st_uid || f.st_gid != d.st_gid) {
    if (::geteuid() == 0) {
      if (::fchown(fd, d.st_uid, d.st_gid) != 0) return false;
    } else if (f.st_gid != d.st_gid) {
      // A member of the directory's group may give the file that group; nobody else may.
      [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), d.st_gid);
    }
  }
  if (others == OthersAccess::kAsDirectory && (d.st_mode & S_IRWXO) == 0 &&
      (f.st_mode & S_IRWXO) != 0) {
    if (::fchmod(fd, f.st_mode & 07777 & ~S_IRWXO) != 0) return false;
  }
  return true;
}

int openCreatingOwned(const std::filesystem::path& dir, const std::string& name, int flags,
                      mode_t mode) {
  const std::filesystem::path path = dir / name;
  // The file is nearly always there already: it is opened first, and made only when missing.
  for (int round = 1;; ++round) {
    int fd = ::open(path.c_str(), flags & ~O_CREAT, mode);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      if (adoptDirectoryOwner(fd, dir)) return fd;
      const int code = errno;
      ::close(fd);
      ::unlink(path.c_str());
      errno = code;
      return -1;
    }
    if (errno != EEXIST || round >= kOpenRounds) return -1;
  }
}

}  // namespace krm
