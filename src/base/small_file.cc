#include "base/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace krm {

SmallFile readSmallFile(const std::filesystem::path& path, size_t limit) {
  SmallFile f;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      f.present = true;
      f.error = errno;
    }
    return f;
  }
  f.present = true;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    f.error = EINVAL;
    ::close(fd);
    return f;
  }
  char buffer[4096];
  while (f.bytes.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - f.bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.error = errno;
      f.bytes.clear();
      break;
    }
    if (n == 0) break;
    f.bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return f;
}

}  // namespace krm
