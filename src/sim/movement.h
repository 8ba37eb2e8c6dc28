// The two movement legs of the daily turn, the mine sweep of a tank's path, the daily reset
// of the counters and the resupply at the base.
#pragma once

#include <cstdint>

#include "sim/damage.h"
#include "sim/geometry.h"
#include "sim/world.h"

namespace krm {

// The damage kind of a wall collision at this speed: one hit more for every 5 km/h. Speeds
// above 62 km/h stay at the hardest collision (253); anything higher would read as a mine
// or a destroyed base.
uint8_t wallCollisionKind(int speed);

// Counts and clears the other players' mines on the straight path from the tank's cell
// (tankX, tankY) towards the cell `to`. Samples outside the arena are skipped.
int pathMines(World& world, int player, Cell to);

// One fifth of the day's distance, before the strikes. Keeps spots[player] up to date with
// where the tank's code stands.
void firstMovementStep(World& world, int player, TankCodeSpots& spots);
// The other four fifths, after the strikes.
void secondMovementStep(World& world, int player, TankCodeSpots& spots);
// Clears the day's shot, repair, results and missile counters of the slot.
void dailyReset(PlayerRecord& p);
// Fills the stores of a slot whose tank stands close to its own base, slow enough.
void resupply(const World& world, PlayerRecord& p);

}  // namespace krm
