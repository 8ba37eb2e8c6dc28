/*
 * Plays a day for all slots in fixed phases, with the strikes falling between the two movement
 * legs and the base missiles last. The spots array runs through the phases, telling damage events
 * which cell, if any, shows each tank.
 */
#include "sim/daily_turn.h"

#include "sim/movement.h"
#include "sim/strikes.h"

namespace krm {

bool runDailyTurn(World& world, const TurnProgress& progress) {
  TurnFiles& turn = world.state.turn;
  const int today = world.clock.now().dayOfMonth;
  if (storedDay(turn) == today) return false;

  beginTurn(turn, static_cast<int16_t>(today));

  progress(TurnMark::firstLeg);
  // Until a tank moves, its code stands on its own cell.
  TankCodeSpots spots = spotsAtTanks(world.state);
  for (int i = 1; i <= kPlayerSlots; ++i) {
    progress(TurnMark::step);
    firstMovementStep(world, i, spots);
  }

  progress(TurnMark::strikes);
  resolveStrikes(world, spots, progress);

  progress(TurnMark::secondLeg);
  for (int i = 1; i <= kPlayerSlots; ++i) {
    progress(TurnMark::step);
    secondMovementStep(world, i, spots);
    PlayerRecord& p = world.state.players[i];
    dailyReset(p);
    // Comes after the slot's second leg, because the distance to the base counts from where the
    // tank ends its day.
    resupply(world, p);
  }
  progress(TurnMark::done);

  resolveBaseMissiles(world);
  return true;
}

}  // namespace krm
