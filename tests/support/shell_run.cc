/*
 * Runs a shell command for a test: the input goes into a scratch file, the command runs with its
 * standard streams redirected to files there, and those are read back before the directory goes.
 */
#include "support/shell_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/game_dir.h"

namespace krm::test {

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // Ends the quotes, adds an escaped quote and opens them again: a'b becomes 'a'\''b'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

RunResult runShell(const std::string& command, const std::string& input) {
  GameDir scratch;
  scratch.write("in", input);
  // The parentheses make the redirections cover all of a command like "a; b", not just b.
  const std::string full = "(" + command + ") < " + quoted((scratch / "in").string()) + " > " +
                           quoted((scratch / "out").string()) + " 2> " +
                           quoted((scratch / "err").string());
  const int status = std::system(full.c_str());
  RunResult r;
  if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = scratch.read("out");
  r.err = scratch.read("err");
  return r;
}

}  // namespace krm::test
