// The reset program's work: a new arena, ten prepared slots, and the eight state files.
#pragma once

#include <filesystem>

#include "door/session.h"
#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"

namespace krm {

// A reset game built in memory. Fails (returns false) when the bases cannot be spaced as
// settings[3] asks within the placement bound.
bool buildNewGame(const Settings& settings, Random& rng, GameState& out, Door& console);

// Runs the whole reset program on the console; returns the exit code.
int runReset(Door& console, Random& rng, const std::filesystem::path& dir);

}  // namespace krm
