// How krm was started: its own options, the drop file, and the command line the visit runs on.
//
//   krm [OPTIONS] ACCOUNT WIDTH MINUTES TERMINAL NAME [NAME2 [NAME3]]
//   krm [OPTIONS] --drop-file=PATH
//
// Options come first; the first argument that is not one of the options below (or the one
// after "--") starts the positional command line. Only these exact option names are taken, so
// an old command line whose account is some other text beginning with "--" (which reads as 0)
// still runs as before.
//
//   --drop-file=PATH   read the caller from DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or CHAIN.TXT
//   --account=N        the user number, for a DORINFOn.DEF (which has none) or to override
//   --node=N           the node number, for the visit log
//   --idle-minutes=M   how long a prompt waits for a key (decimals allowed; 0: no limit;
//                      default 5)
//   --help
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/session.h"

namespace krm {

struct DoorStart {
  std::vector<std::string> commandLine;  // positional, as readCommandLine takes it
  int node = 0;                          // 0: not known
  double idleSeconds = kDefaultIdleSeconds;
  std::optional<int> exitCode;  // set when the program must end now, with this code
};

// Reads the options and the drop file. Errors are one line on standard error (exit 2); a user
// number the door cannot seat is refused with a line to the caller (exit 1). Reads no game
// file and writes none.
DoorStart prepareDoorStart(Door& door, const std::vector<std::string>& args);

}  // namespace krm
