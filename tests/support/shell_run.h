// Running a shell command from a test, its standard output and errors collected whole.
#pragma once

#include <string>

namespace krm::test {

struct RunResult {
  int exitCode = -1;  // -1 when the command did not exit normally
  std::string out;
  std::string err;
};

// The text as one word of the shell, in single quotes.
std::string quoted(const std::string& s);

// Runs the command with the input on its standard input; output and errors go to files of a
// scratch directory, so that any amount of either is kept.
RunResult runShell(const std::string& command, const std::string& input = "");

}  // namespace krm::test
