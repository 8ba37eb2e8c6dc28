// krm: the game door. Started by the BBS for one caller, in the game directory.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/fd_terminal.h"
#include "game/visit.h"
#include "state/io_error.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  krm::installHangupHandlers();
  krm::FdTerminal term(STDIN_FILENO, STDOUT_FILENO);
  krm::SystemClock clock;
  krm::Door door(term, clock);
  krm::Random rng(krm::Random::kDoorSeed);
  try {
    return krm::runVisit(door, rng, ".", args);
  } catch (const krm::IoError& e) {
    std::fprintf(stderr, "%s\n", krm::runTimeErrorReport("krm", e).c_str());
    return krm::exitCodeFor(e);
  }
}
