// The daily turn: movement, strikes, resupply and the strike list, once per calendar day.
#pragma once

#include "sim/turn_progress.h"
#include "sim/world.h"

namespace krm {

// Runs the turn when today's day of the month (from the world's clock) differs from the stored
// one (state.turn, loaded with the world); true when it ran. The turn's three files are kept in
// state.turn and written by the next save. Reports its progress through progress.
bool runDailyTurn(World& world, const TurnProgress& progress);

}  // namespace krm
