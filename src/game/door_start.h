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
//   --from-login       the caller comes from krm-login: the account is one of its accounts
//   --help
#pragma once

#include <filesystem>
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
  bool fromLogin = false;       // started by krm-login (--from-login)
};

// Reads the options and the drop file. Errors are one line on standard error (exit 2); a user
// number the door cannot seat is refused with a line to the caller (exit 1). Reads no game
// file and writes none.
DoorStart prepareDoorStart(Door& door, const std::vector<std::string>& args);

// A BBS caller is never seated as a login commander: true (after a line to the caller and one
// on standard error) when the caller did not come through krm-login and the account is one of
// the login's accounts of dir's game (login/account_range.h). Throws IoError when krm.conf
// cannot be read.
bool refuseCrossedAccount(Door& door, const DoorStart& start, const std::filesystem::path& dir);

}  // namespace krm
