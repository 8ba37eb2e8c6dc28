// krm-cp437: shows the door's code page 437 output on a UTF-8 terminal.
//
//   krm 1 80 60 ansi Local Sysop | krm-cp437
//
// Reads standard input and writes it translated to standard output as soon as it arrives, so
// prompts show at once. The door keeps reading its keys from the terminal itself. Ends with
// 0 at the end of its input, 1 when the C library cannot convert code page 437, 2 for a
// wrong command line, and 3 when reading or writing fails.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cp437_filter.h"

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s < door-output\n", argv[0]);
    return 2;
  }
  const std::optional<krm::Cp437Table> table = krm::makeCp437Table();
  if (!table) {
    std::fprintf(stderr, "krm-cp437: the C library cannot convert code page 437 to UTF-8\n");
    return 1;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "krm-cp437: read: %s\n", std::strerror(errno));
      return 3;
    }
    if (!writeAll(STDOUT_FILENO,
                  krm::toUtf8(*table, std::string_view(buffer, static_cast<size_t>(n))))) {
      return 3;
    }
  }
}
