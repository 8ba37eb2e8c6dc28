/*
 * Replaces a file by way of a finished temporary one; each step that fails ends in an IoError
 * carrying that step's errno.
 */
#include "base/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/file_owner.h"
#include "base/io_error.h"

namespace krm {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for the caller to report.
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  // The temporary file shares path's directory because rename cannot cross file systems.
  std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw IoError(errno, "create", temp);
  auto fail = [&](const char* operation) {
    // Saved first, since close and unlink may overwrite errno.
    const int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    throw IoError(code, operation, temp);
  };
  if (!writeAll(fd, bytes)) fail("write");
  if (::fchmod(fd, mode) != 0) fail("chmod");
  if (!adoptDirectoryOwner(fd, dir, OthersAccess::kAsGiven)) fail("chown");
  // Flushed before the rename, so that a crash cannot leave path naming unwritten data.
  if (::fsync(fd) != 0) fail("fsync");
  // Handled without fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    throw IoError(code, "close", temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    throw IoError(code, "rename", path.string());
  }
}

}  // namespace krm
