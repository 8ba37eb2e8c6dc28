// krm-init: the sysop's reset program. Starts a new game in the current directory.
#include <unistd.h>

#include <cstdio>

#include "door/fd_terminal.h"
#include "reset/reset.h"
#include "state/io_error.h"

int main() {
  krm::installHangupHandlers();
  krm::FdTerminal console(STDIN_FILENO, STDOUT_FILENO);
  krm::SystemClock clock;
  krm::Door door(console, clock);
  krm::Random rng;
  try {
    return krm::runReset(door, rng, ".");
  } catch (const krm::IoError& e) {
    std::fprintf(stderr, "%s\n", krm::runTimeErrorReport("krm-init", e).c_str());
    return krm::exitCodeFor(e);
  }
}
