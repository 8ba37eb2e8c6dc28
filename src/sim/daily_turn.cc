#include "sim/daily_turn.h"

#include "door/output.h"
#include "state/state_files.h"

namespace krm {

bool runDailyTurn(Context& ctx) {
  const int16_t storedDay = readStoredDay(ctx.dir);
  const int today = ctx.door.clock.now().dayOfMonth;
  if (storedDay == today) return false;

  TurnFiles& turn = ctx.state.turn;
  turn.pending = true;
  turn.day = static_cast<int16_t>(today);
  turn.resultLog.clear();
  turn.strikeList.fill(0);

  newLine(ctx.door);
  write(ctx.door, "Updating Results.");
  // Until a tank moves, its code stands on its own cell.
  TankCodeSpots spots = spotsAtTanks(ctx.state);
  for (int i = 1; i <= kPlayerSlots; ++i) {
    write(ctx.door, " .");
    firstMovementStep(ctx, i, spots);
  }

  newLine(ctx.door);
  write(ctx.door, "Resolving damage.");
  resolveStrikes(ctx, spots);

  newLine(ctx.door);
  write(ctx.door, "Moving player.");
  for (int i = 1; i <= kPlayerSlots; ++i) {
    write(ctx.door, " .");
    secondMovementStep(ctx, i, spots);
    PlayerRecord& p = ctx.state.players[i];
    dailyReset(p);
    resupply(ctx, p);
  }
  newLine(ctx.door);

  resolveBaseMissiles(ctx);
  return true;
}

}  // namespace krm
