// What a commander is shown of rounds: the end of the round they fought in, once, at their
// next visit, and how the current round stands at the entry.
#pragma once

#include "door/session.h"
#include "round/hall_of_fame.h"

namespace krm {

// The round's end and its final standings (none when the hall of fame lost them).
void showRoundEnd(Door& door, const FinishedRound& round);

}  // namespace krm
