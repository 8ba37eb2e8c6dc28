// The start and end of a visit's state: the load with the seating prompts, and the save.
#pragma once

#include "commands/context.h"

namespace krm {

// Lets the game go while a new caller answers the seating prompts, and takes it back after.
struct SeatingPause {
  virtual ~SeatingPause() = default;
  virtual void release() = 0;
  // Takes the game back, with the world read again when another visit changed it meanwhile.
  virtual void retake() = 0;
};

// Finds the caller's slot in the world by account number or lets the caller join the lowest
// free one. Sets state.currentPlayer (0 when the caller has no slot). True when the caller
// joined the game in this visit. With a pause, the prompts run without the game, and the
// seat is found again on the world as it is after them: a slot taken meanwhile by another
// new commander gives the next free one, or the full-game line.
bool seatCaller(Context& ctx, SeatingPause* pause);

// Reads the world files, then seatCaller without a pause.
bool loadState(Context& ctx);

// "+++ Saving +++", then writes the world (and a pending turn's files) all or nothing.
void saveState(Context& ctx);

}  // namespace krm
