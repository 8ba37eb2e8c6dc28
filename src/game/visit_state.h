// The start and end of a visit's state: the load with the seating prompts, and the save.
#pragma once

#include "commands/context.h"

namespace krm {

// Reads the world files, then finds the caller's slot by account number or lets the caller
// join the lowest free one. Sets state.currentPlayer (0 when the caller has no slot).
void loadState(Context& ctx);

// "+++ Saving +++", then writes the world (and a pending turn's files) all or nothing.
void saveState(Context& ctx);

}  // namespace krm
