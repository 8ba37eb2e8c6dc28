#include "base/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/file_owner.h"
#include "base/io_error.h"

namespace krm {

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw IoError(errno, "create", temp);
  auto fail = [&](const char* operation) {
    const int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    throw IoError(code, operation, temp);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, mode) != 0) fail("chmod");
  if (!adoptDirectoryOwner(fd, dir, OthersAccess::kAsGiven)) fail("chown");
  if (::fsync(fd) != 0) fail("fsync");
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
