// krm-init's command line. The program takes no argument: it resets the game in the current
// directory after asking. --help (or -h) alone prints the usage on standard output; anything
// else prints one line about it and the usage on standard error. Either way nothing is reset.
#pragma once

#include <optional>
#include <string>

namespace krm {

constexpr int kInitUsageExit = 2;  // a command line krm-init does not take

struct InitArguments {
  std::string out;              // for standard output
  std::string err;              // for standard error
  std::optional<int> exitCode;  // set when the program ends here without a reset
};

InitArguments readInitArguments(int argc, const char* const* argv);

}  // namespace krm
