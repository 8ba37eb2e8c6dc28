// krm: the game door. Started by the BBS for one caller, in the game directory.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "door/buffered_terminal.h"
#include "door/fd_terminal.h"
#include "door/standard_streams.h"
#include "game/visit.h"

int main(int argc, char** argv) {
  // A BBS may start the door with a descriptor missing; the self-pipe of the hang-up handling
  // would take its number and be read as the caller's keys.
  if (!krm::openMissingStandardStreams()) return 1;
  std::vector<std::string> args(argv + 1, argv + argc);
  krm::installHangupHandlers();
  krm::FdTerminal link(STDIN_FILENO, STDOUT_FILENO);
  // The screens go out a byte per door write; gathered, each screen up to its prompt is one
  // write call, not thousands. Declared after the link, so its last bytes go out before the
  // terminal is put back.
  krm::BufferedTerminal term(link, krm::BufferedTerminal::kQuietInterval,
                             krm::BufferedTerminal::HandOn::kBeforeWaits);
  krm::SystemClock clock;
  krm::Door door(term, clock);
  krm::Random rng(krm::Random::kDoorSeed);
  // The caller's terminal gets its own colours back, whatever the end.
  auto resetColours = [&] {
    if (door.session.ansiEnabled && !term.linkLost()) term.send("\x1b[0m");
  };
  try {
    int code = krm::runVisit(door, rng, ".", args);
    resetColours();
    return code;
  } catch (const krm::IoError& e) {
    resetColours();
    // One plain line, on a line of its own, rather than a blank or half-drawn screen.
    if (!term.linkLost()) term.send(std::string("\r\n") + krm::kRunTimeErrorLine + "\r\n");
    // What the caller was shown comes before the report, as it happened.
    term.flush();
    std::fprintf(stderr, "%s\n", krm::runTimeErrorReport("krm", e).c_str());
    return krm::exitCodeFor(e);
  } catch (...) {
    // Whatever ends the program, the caller has seen what the door sent.
    term.flush();
    throw;
  }
}
