/*
 * Reads the start of a file into memory and reports any failure except a missing file as an errno
 * value in the result.
 */
#include "base/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/regular_file.h"

namespace krm {

SmallFile readSmallFile(const std::filesystem::path& path, size_t limit, FollowLinks follow) {
  SmallFile f;
  const int fd = openRegularFile(path, follow == FollowLinks::kYes ? 0 : O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) {
      f.present = true;
      f.error = errno;
    }
    return f;
  }
  f.present = true;
  char buffer[4096];
  while (f.bytes.size() < limit) {
    // With a limit of 5000, full reads ask for 4096 bytes, then 904.
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - f.bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.error = errno;
      // Drops what earlier reads gave, so an error never comes with partial text.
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
