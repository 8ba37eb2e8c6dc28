/*
 * Builds the failure's message, report line and exit code from the one error number.
 */
#include "base/io_error.h"

#include <algorithm>
#include <cstring>

namespace krm {

namespace {

std::string describe(int code) {
  // Tested before strerror, which would take 100 for one of the system's own errors.
  if (code == kErrorFileTooShort) return "file too short";
  return std::strerror(code);
}

}  // namespace

IoError::IoError(int code, std::string operation, std::string file)
    : std::runtime_error(operation + " " + file + ": " + describe(code)),
      code_(code),
      operation_(std::move(operation)),
      file_(std::move(file)) {}

std::string runTimeErrorReport(const std::string& program, const IoError& e) {
  return program + ": run-time error " + std::to_string(e.code()) + " (" + e.operation() + " " +
         e.file() + "): " + describe(e.code());
}

// An exit status keeps eight bits, so an unclamped 256 would look like success.
int exitCodeFor(const IoError& e) {
  return std::clamp(e.code(), 1, 255);
}

}  // namespace krm
