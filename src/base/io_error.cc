/*
 * Turns an error number into its words, a one-line report and an exit code.
 */
#include "base/io_error.h"

#include <algorithm>
#include <cstring>

namespace krm {

// The base class is built first, so the message reads operation and file before they are moved
// into the members.
IoError::IoError(int code, std::string operation, std::string file)
    : std::runtime_error(operation + " " + file + ": " + errorText(code)),
      code_(code),
      operation_(std::move(operation)),
      file_(std::move(file)) {}

std::string runTimeErrorReport(const std::string& program, const IoError& e) {
  return program + ": run-time error " + std::to_string(e.code()) + " (" + e.operation() + " " +
         e.file() + "): " + errorText(e.code());
}

std::string errorText(int code) {
  if (code == kErrorFileTooShort) return "file too short";
  if (code == kErrorNotRegularFile) return "not a regular file";
  return std::strerror(code);
}

int exitCodeFor(const IoError& e) {
  // A code of 0 becomes 1, so a failure never exits as success.
  return std::clamp(e.code(), 1, 255);
}

}  // namespace krm
