// The one failure that ends a program: an input/output error on a state or settings file.
#pragma once

#include <stdexcept>
#include <string>

namespace krm {

// Error numbers beside the system's errno values.
constexpr int kErrorFileTooShort = 100;    // a fixed-record file ends before its last record
constexpr int kErrorNotRegularFile = 101;  // a FIFO, a device or a directory under a file's name

class IoError : public std::runtime_error {
 public:
  IoError(int code, std::string operation, std::string file);
  int code() const { return code_; }
  const std::string& operation() const { return operation_; }
  const std::string& file() const { return file_; }

 private:
  int code_;
  std::string operation_;
  std::string file_;
};

// The one-line report for standard error, and the exit code (1..255) that goes with it.
std::string runTimeErrorReport(const std::string& program, const IoError& e);
int exitCodeFor(const IoError& e);

// The words for an error number, ours included ("file too short").
std::string errorText(int code);

}  // namespace krm
