/*
 * Turns the program's arguments into a DoorStart, so that a caller described by a drop file and
 * one described by positional parameters both end up as the same kind of command line. Options are
 * parsed first; a drop file, if named, is then read and rewritten as positional parameters.
 * Failures do not end the process here: they come back as an exit code in the DoorStart, which has
 * to be looked at before its other fields. The check for login accounts is a separate, later step,
 * because it reads the account from the door's session, which must be filled in by then.
 */
#include "game/door_start.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "base/io_error.h"
#include "base/small_file.h"
#include "door/drop_file.h"
#include "door/format.h"
#include "login/account_range.h"

namespace krm {

namespace {

constexpr const char* kUsage =
    "usage: krm [OPTIONS] ACCOUNT WIDTH MINUTES TERMINAL NAME [NAME2 [NAME3]]\n"
    "       krm [OPTIONS] --drop-file=PATH\n"
    "  --drop-file=PATH   read the caller from DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or CHAIN.TXT\n"
    "  --account=N        user number (DORINFOn.DEF has none; overrides the drop file's)\n"
    "  --node=N           node number, for the visit log krm.log\n"
    "  --idle-minutes=M   how long a prompt waits for a key; 0: no limit; default 5\n"
    "  --from-login       the caller comes from krm-login, which alone seats the numbers of\n"
    "                     its accounts (login-accounts in krm.conf; default 20000-32757)\n"
    "Run it in the game directory.\n";

// A drop file is a few hundred bytes; more than this is not read.
constexpr size_t kMostDropBytes = 64 * 1024;
constexpr long long kLowestAccount = 1;
constexpr long long kHighestAccount = 32767;  // the door keeps 16 bits of the account
// The error text in readOptions spells this limit out as 1440, so the two change together.
constexpr double kMostIdleMinutes = 24 * 60;

// An empty message prints nothing, which is how --help ends with code 0 and no error line. The
// other fields keep their defaults.
DoorStart failed(int code, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "krm: %s\n", message.c_str());
  DoorStart start;
  start.exitCode = code;
  return start;
}

// The optionals keep "not given" apart from a given 0: --node=0 still overrides the drop file's
// node, and --idle-minutes=0 replaces the default.
struct Options {
  std::optional<std::string> dropFile;
  std::optional<long long> account;
  std::optional<long long> node;
  std::optional<double> idleMinutes;
  bool help = false;
  bool fromLogin = false;
  std::vector<std::string> rest;
  std::string error;
};

// Stops at the first bad option with error set; an empty error means success. A repeated option
// overwrites the earlier value.
Options readOptions(const std::vector<std::string>& args) {
  Options o;
  size_t i = 0;
  for (; i < args.size() && args[i].starts_with("--"); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // Steps over the "--" itself, so that rest begins with the argument after it.
      ++i;
      break;
    }
    if (a == "--help") {
      o.help = true;
      continue;
    }
    if (a == "--from-login") {
      o.fromLogin = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> value;
    const size_t eq = a.find('=');
    if (eq != std::string::npos) name = a.substr(0, eq);
    const bool known = name == "--drop-file" || name == "--account" || name == "--node" ||
                       name == "--idle-minutes";
    // Anything else that begins with "--" is the account of an old command line (it reads as
    // 0): the positional parameters start here.
    if (!known) break;
    // Both "--node=3" and "--node 3" are taken. "--node=" gives an empty value, not a missing one,
    // and the separate form takes the next argument even if it begins with "--".
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (!value) {
      o.error = name + " needs a value";
      return o;
    }
    if (name == "--drop-file") {
      o.dropFile = *value;
      continue;
    }
    if (name == "--idle-minutes") {
      std::optional<double> m = parseReal(*value);
      // A NaN would pass both range comparisons, since each is false for it; isfinite is what
      // stops it.
      if (!m || !std::isfinite(*m) || *m < 0 || *m > kMostIdleMinutes) {
        o.error = "--idle-minutes wants minutes from 0 to 1440, not \"" + *value + "\"";
        return o;
      }
      o.idleMinutes = m;
      continue;
    }
    std::optional<long long> n = parseWholeNumber(*value, NumberForm::kDecimal);
    if (!n || *n < 0) {
      o.error = name + " wants a whole number, not \"" + *value + "\"";
      return o;
    }
    (name == "--account" ? o.account : o.node) = n;
  }
  // Here i is the first argument not consumed as an option, or args.size() when none is left,
  // which makes rest empty.
  o.rest.assign(args.begin() + static_cast<long>(i), args.end());
  return o;
}

// Read by name from wherever the BBS writes it (a link there is followed): anything but a
// regular file (a FIFO that no writer opens would block the open for ever) is refused as a
// missing one is.
std::optional<std::string> readDropFileBytes(const std::string& path, std::string& error) {
  SmallFile f = readSmallFile(path, kMostDropBytes, FollowLinks::kYes);
  if (!f.present || f.error != 0) {
    error = "cannot read the drop file " + path + ": " + errorText(f.present ? f.error : ENOENT);
    return std::nullopt;
  }
  return std::move(f.bytes);
}

// The text of a number of minutes that the command line reads back as the same seconds.
std::string minutesText(double seconds) {
  char text[40];
  // Ten decimals keep the rounding far below a second: 100 seconds become 1.6666666667 minutes,
  // which read back as 100.000000002 seconds.
  std::snprintf(text, sizeof text, "%.10f", seconds / 60);
  return text;
}

}  // namespace

DoorStart prepareDoorStart(Door& door, const std::vector<std::string>& args) {
  // Without a leading option the arguments pass through untouched, and idle time and node keep
  // their defaults.
  if (args.empty() || !args[0].starts_with("--")) {
    DoorStart start;
    start.commandLine = args;
    return start;
  }
  Options o = readOptions(args);
  // Tested before help, so a bad option given along with --help still ends with code 2.
  if (!o.error.empty()) return failed(2, o.error);
  if (o.help) {
    std::fputs(kUsage, stdout);
    std::fflush(stdout);
    return failed(0, "");
  }
  DoorStart start;
  start.fromLogin = o.fromLogin;
  if (o.idleMinutes) start.idleSeconds = *o.idleMinutes * 60;
  // A number above 65535 becomes 0, the mark for an unknown node. Clamping before the cast also
  // keeps the value within int.
  if (o.node) start.node = *o.node > 65535 ? 0 : static_cast<int>(*o.node);
  if (!o.dropFile) {
    start.commandLine = o.rest;
    return start;
  }
  if (!o.rest.empty()) {
    return failed(2, "with --drop-file the caller comes from the drop file; \"" + o.rest[0] +
                         "\" is one parameter too many");
  }
  std::string error;
  std::optional<std::string> bytes = readDropFileBytes(*o.dropFile, error);
  if (!bytes) return failed(2, error);
  DropResult drop = readDropFile(*o.dropFile, *bytes);
  if (!drop.info) return failed(2, "drop file " + *o.dropFile + ": " + drop.error);
  const DropInfo& d = *drop.info;
  // The option wins even when the drop file has a number of its own.
  std::optional<long long> account = o.account ? o.account : d.account;
  if (!account) {
    return failed(2, "drop file " + *o.dropFile + ": " + dropKindName(d.kind) +
                         " carries no user number; give it with --account=N");
  }
  // Tested while the number is still a long long, whichever source it came from; --account=0 gets
  // through readOptions and is refused here.
  if (*account < kLowestAccount || *account > kHighestAccount) {
    door.term.send("Sorry, this door can only seat user numbers 1 to 32767.\r\n");
    return failed(1, "account number " + std::to_string(*account) + " is outside 1..32767");
  }
  // Asks whether --node was given, not whether start.node is 0, so an option that came out as 0 is
  // not replaced by the drop file's node.
  if (!o.node && d.node > 0) start.node = d.node;
  const int width = d.columns > 0 ? d.columns : 80;
  // Same order as the positional form: account 12, 80 columns and 600 seconds left give "12",
  // "80", "10.0000000000", then the terminal word and the alias as one single argument, even if it
  // contains spaces.
  start.commandLine = {std::to_string(*account), std::to_string(width), minutesText(d.secondsLeft),
                       d.ansi ? "ansi" : "tty", d.alias};
  return start;
}

bool refuseCrossedAccount(Door& door, const DoorStart& start, const std::filesystem::path& dir) {
  // Returns before krm.conf is read, so a start from the login cannot fail on that file here.
  if (start.fromLogin) return false;
  const login::AccountRange range = login::readAccountRange(dir).range;
  const long long account = door.session.callerAccount;
  if (!range.holds(account)) return false;
  door.term.send(
      "Sorry, that user number belongs to one of this game's own logins; please tell the "
      "sysop.\r\n");
  std::fprintf(stderr,
               "krm: user number %lld is one of the login's accounts %s (login-accounts in "
               "krm.conf), which only krm-login seats\n",
               account, login::rangeText(range).c_str());
  return true;
}

}  // namespace krm
