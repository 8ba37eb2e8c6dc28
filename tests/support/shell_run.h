// Running a shell command line from a test, with its output and errors collected.
#pragma once

#include <string>

namespace krm::test {

struct ShellRun {
  int exitCode = -1;  // -1 when the shell could not run or the command died of a signal
  std::string out;
  std::string err;
};

// The text as one single-quoted shell word.
std::string shellQuoted(const std::string& text);

// Runs the command with the input on its standard input; its output and errors are collected
// in files of a scratch directory, so that the command never blocks on a full pipe.
ShellRun runShell(const std::string& command, const std::string& input = "");

}  // namespace krm::test
