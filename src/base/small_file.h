// Reading a small file that a program depends on, carefully: never through a symbolic link,
// never blocking on a FIFO or a device, and never more than a limit of bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace krm {

struct SmallFile {
  bool present = false;  // there (a missing file is no error)
  int error = 0;  // errno when it is there but cannot be read (kErrorNotRegularFile: not a plain
                  // file, base/io_error.h)
  std::string bytes;  // its first bytes, up to the limit
};

enum class FollowLinks { kNo, kYes };

// The file at path, opened as base/regular_file.h opens it; a symbolic link at path is
// refused (ELOOP) unless follow is kYes.
SmallFile readSmallFile(const std::filesystem::path& path, size_t limit,
                        FollowLinks follow = FollowLinks::kNo);

}  // namespace krm
