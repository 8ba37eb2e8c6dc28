// A game directory for whole visits in one process: small screens, a world of free slots, and
// the world written as the state files.
#pragma once

#include "state/records.h"
#include "support/game_dir.h"

namespace krm::test {

// The shipped settings and one-line screens (each line ends with the line-end marker), which
// keep a visit's transcript short.
void writeSmallScreens(const GameDir& dir);
// Open ground everywhere and every slot free, with its tank and base standing, as a reset
// leaves them.
void freeEverySlot(GameState& world);
// The world as the state files, with the last turn on the given day of the month.
void writeWorldFiles(const GameDir& dir, const GameState& world, int day);
// The world as the state files in dir hold it now.
GameState savedWorld(const GameDir& dir);

}  // namespace krm::test
