// Reading a small file that a program depends on, carefully: never through a symbolic link,
// never blocking on a FIFO or a device, and never more than a limit of bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace krm {

struct SmallFile {
  bool present = false;  // there (a missing file is no error)
  int error = 0;         // errno when it is there but cannot be read (EINVAL: not a regular file)
  std::string bytes;     // its first bytes, up to the limit
};

SmallFile readSmallFile(const std::filesystem::path& path, size_t limit);

}  // namespace krm
