// The daily turn: movement, strikes, resupply and the strike list, once per calendar day.
#pragma once

#include "sim/movement.h"  // pathMines and the movement legs
#include "sim/strikes.h"   // resolveStrikes, resolveBaseMissiles
#include "state/context.h"

namespace krm {

// Runs the turn when today's day of the month differs from the stored one; true when it ran.
// Its three files are kept in ctx.state.turn and written by the next save.
bool runDailyTurn(Context& ctx);

int pathMines(Context& ctx, int player);
void resolveStrikes(Context& ctx);
void resolveBaseMissiles(Context& ctx);

}  // namespace krm
