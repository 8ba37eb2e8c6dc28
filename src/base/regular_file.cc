#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/io_error.h"

namespace krm {

int openRegularFile(const std::filesystem::path& path, int extraFlags, struct stat* status) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int code = S_ISREG(st.st_mode) ? errno : kErrorNotRegularFile;
    ::close(fd);
    errno = code;
    return -1;
  }
  if (status != nullptr) *status = st;
  // O_NONBLOCK stays: reads of a regular file never wait on it, with it or without.
  return fd;
}

}  // namespace krm
