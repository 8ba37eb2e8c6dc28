// krm: the game door. Started by the BBS for one caller, in the game directory.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/buffered_terminal.h"
#include "door/fd_terminal.h"
#include "game/visit.h"
#include "base/io_error.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  krm::installHangupHandlers();
  krm::FdTerminal link(STDIN_FILENO, STDOUT_FILENO);
  // The screens go out a byte per door write; gathered, they cost a few write calls, not
  // thousands. Declared after the link, so its last bytes go out before the terminal is put
  // back.
  krm::BufferedTerminal term(link);
  krm::SystemClock clock;
  krm::Door door(term, clock);
  krm::Random rng(krm::Random::kDoorSeed);
  try {
    return krm::runVisit(door, rng, ".", args);
  } catch (const krm::IoError& e) {
    // What the caller was shown comes before the report, as it happened.
    term.flush();
    std::fprintf(stderr, "%s\n", krm::runTimeErrorReport("krm", e).c_str());
    return krm::exitCodeFor(e);
  }
}
