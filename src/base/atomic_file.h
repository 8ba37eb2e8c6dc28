// Writing a whole file so that a reader sees the old bytes or the new ones, never a part.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace krm {

// Writes every byte of bytes to fd, again after an interrupted or partial write. False (errno
// set) when a write fails or writes nothing.
bool writeAll(int fd, std::string_view bytes);

// Writes bytes to a temporary file beside path (created with mode 600, then set to mode, which
// stands as given, and handed to the directory's owner, see base/file_owner.h), flushes it to the
// disk and renames it over path. On any failure the temporary file is removed, path keeps its old
// bytes, and IoError names what failed.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace krm
