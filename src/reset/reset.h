// The reset program's work: a new arena, ten prepared slots, and the eight state files.
#pragma once

#include <cstdint>
#include <filesystem>

#include "door/session.h"
#include "sim/new_arena.h"
#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"

namespace krm {

// The operator's screen is cleared with ANSI when it is a terminal; a pipe or a file gets
// nothing, so that a log of the run starts with the title.
enum class ScreenClear { kNone, kAnsi };

// Exit code of a reset that was refused before anything was written (a visit holds the game,
// or the bases cannot be spaced). A confirmed or declined reset ends with 0.
constexpr int kResetRefused = 1;

// A reset game built in memory, with the map, slot and shell progress lines on the console.
// Fails (returns false) when the bases cannot be spaced as the base spacing asks within the
// placement bound; the progress line is ended either way.
bool buildNewGame(const Settings& settings, Random& rng, GameState& out, Door& console);

// Runs the whole reset program on the console; returns the exit code.
int runReset(Door& console, Random& rng, const std::filesystem::path& dir, ScreenClear clear);

// The same, clearing the screen with ANSI when standard output is a terminal.
int runReset(Door& console, Random& rng, const std::filesystem::path& dir);

}  // namespace krm
