#include "support/shell_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/game_dir.h"

namespace krm::test {

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

ShellRun runShell(const std::string& command, const std::string& input) {
  GameDir scratch;
  scratch.write("in", input);
  const std::string full = "(" + command + ") < " + shellQuoted((scratch / "in").string()) + " > " +
                           shellQuoted((scratch / "out").string()) + " 2> " +
                           shellQuoted((scratch / "err").string());
  const int status = std::system(full.c_str());
  ShellRun r;
  if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = scratch.read("out");
  r.err = scratch.read("err");
  return r;
}

}  // namespace krm::test
