// The strikes of the daily turn: shells, base missiles and destruct blasts against tanks,
// missiles against bases, the scores they earn and the day's strike list.
#pragma once

#include <cstdint>

#include "sim/damage.h"
#include "sim/turn_progress.h"
#include "sim/world.h"

namespace krm {

// Adds points, held at the ends of the 32-bit score instead of wrapping round.
void addScore(PlayerRecord& p, long long points);

// The damage kind that a shell (firstBand shellDamage00) or a missile (missileDamage00) deals
// at m whole kilometres from its strike point, with the given radius; 0 beyond the radius; the
// ten bands are the ten settings from firstBand on. A radius below 1 reaches only its own cell
// (m = 0, the first band).
uint8_t bandDamage(const Settings& settings, int m, int radius, Setting firstBand);
// The hits of a destruct blast on another tank at d km; 0 beyond 20 km.
uint8_t blastDamage(double d);

// Damages the tanks near every strike and pays the owners; spots tells where every tank's
// code stands (spotsAtTanks when no tank is on the move). Marks its progress once for every
// four strike slots.
void resolveStrikes(World& world, const TankCodeSpots& spots, const TurnProgress& progress);

// Missiles against bases, then the strike list (ctx.state.turn.strikeList) and the clearing
// of all strike slots.
void resolveBaseMissiles(World& world);

}  // namespace krm
