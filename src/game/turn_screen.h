// The daily turn as the caller sees it: a line for each stage of the turn, a mark for each step.
#pragma once

#include "door/session.h"
#include "sim/turn_progress.h"

namespace krm {

// Writes the turn's progress to the caller: "Updating Results.", "Resolving damage." and
// "Moving player." each on a new line, " ." for every step, and a line end when it is done.
TurnProgress turnProgressOnScreen(Door& door);

}  // namespace krm
