/*
 * Sorts the command line into three outcomes by argument count and first argument; an unset
 * exitCode is what lets the reset go on.
 */
#include "reset/init_arguments.h"

#include <string_view>

namespace krm {

namespace {

constexpr const char* kUsage =
    "usage: krm-init\n"
    "Starts a new KRM game in the current directory: a new arena, ten free slots and the\n"
    "computer commanders of robots.cfg seated again. Asks \"Are you sure you want to reset\n"
    "the program? (Y/N)\" first; refused while a visit is in the game. Takes no arguments.\n";

}  // namespace

InitArguments readInitArguments(int argc, const char* const* argv) {
  InitArguments a;
  if (argc <= 1) return a;
  const std::string_view first = argv[1];
  // With a second argument, --help falls through to the error, which quotes only the first.
  if (argc == 2 && (first == "--help" || first == "-h")) {
    a.out = kUsage;
    a.exitCode = 0;
    return a;
  }
  a.err = "krm-init: takes no arguments (\"" + std::string(first) + "\" given)\n" + kUsage;
  a.exitCode = kInitUsageExit;
  return a;
}

}  // namespace krm
