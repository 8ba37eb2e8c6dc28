// Gunnery: the turret (A), the main gun (F) and the booking of a shell in the strike table.
#pragma once
#include "commands/context.h"
namespace krm {
void alterTurret(Context& ctx);         // A
void fireMainGun(Context& ctx);         // F
void aimShell(Context& ctx, int slot);  // books the impact cell in a free strike slot

// The lowest-numbered free slot of the strike table, or 0 when all are taken.
int lowestFreeStrikeSlot(const GameState& state);
}  // namespace krm
