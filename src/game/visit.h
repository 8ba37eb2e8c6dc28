// One visit of the door, from the command line to the save. Returns the exit code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "door/session.h"
#include "state/random.h"

namespace krm {

// What the caller reads when a visit ends with a run-time error: the details (the file and
// the error) go to standard error and krm.log, for the sysop.
constexpr const char* kRunTimeErrorLine =
    "Sorry, the game cannot be played just now. The sysop has been told.";

// Runs the whole start-up, turn, entry status, results, menu and save sequence in dir.
// Throws IoError on an input/output error of a state or settings file.
int runVisit(Door& door, Random& rng, const std::filesystem::path& dir,
             const std::vector<std::string>& args);

}  // namespace krm
