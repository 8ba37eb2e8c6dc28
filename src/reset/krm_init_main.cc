// krm-init: the sysop's reset program. Starts a new game in the current directory.
#include <unistd.h>

#include <cstdio>

#include "base/io_error.h"
#include "door/fd_terminal.h"
#include "door/standard_streams.h"
#include "reset/console_terminal.h"
#include "reset/init_arguments.h"
#include "reset/reset.h"

int main(int argc, char** argv) {
  const krm::InitArguments args = krm::readInitArguments(argc, argv);
  if (args.exitCode) {
    std::fputs(args.out.c_str(), stdout);
    std::fputs(args.err.c_str(), stderr);
    return *args.exitCode;
  }
  // Without its input the question would wait for ever on the hang-up self-pipe.
  if (!krm::openMissingStandardStreams()) return 1;
  krm::installHangupHandlers();
  // The keyboard side switches a terminal to raw mode; the screen side reads nothing, so the
  // end of a piped answer leaves it writing.
  krm::FdTerminal keys(STDIN_FILENO, STDOUT_FILENO);
  krm::FdTerminal screen(-1, STDOUT_FILENO);
  krm::ConsoleTerminal console(keys, screen);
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
