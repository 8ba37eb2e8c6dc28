// Opening a file by name for reading when it must be a plain file: a FIFO, a device or a
// directory under that name never makes the program wait or read from it.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace krm {

// Opens path read-only (with O_CLOEXEC and the extra flags). The open itself never blocks,
// so a FIFO without a writer cannot hang it. Returns the descriptor (its O_NONBLOCK, which the
// reads of a regular file ignore, is left on), or -1 with errno set: the open's error, or
// kErrorNotRegularFile (base/io_error.h) when the name leads to anything but a regular file.
// With status, the file's status as the check read it is left there.
int openRegularFile(const std::filesystem::path& path, int extraFlags = 0,
                    struct stat* status = nullptr);

}  // namespace krm
