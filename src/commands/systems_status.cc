/*
 * Prints one line for each tank system in a fixed order, with its label and a coloured verdict on
 * its level. The table entry of a system points to both the level field in the player's record and
 * the setting with the full level, so one loop serves them all.
 */
#include "commands/systems_status.h"

#include <algorithm>
#include <array>

#include "door/format.h"
#include "door/output.h"
#include "sim/geometry.h"
#include "sim/systems.h"

namespace krm {

std::string systemStatusText(const Context& ctx, int16_t level, int16_t maximum) {
  if (level <= 0) return colourCode(ctx.door, 6) + "DESTROYED!";
  // Level 1 counts as damaged whatever the maximum, so percentages appear only from level 2 up.
  if (level == 1) return colourCode(ctx.door, 2) + "Damaged!";
  const int divisor = std::max<int>(maximum, 1);
  // Halves round away from zero: level 5 of 8 is 62.5 and shows as 63%.
  const double percent = static_cast<double>(roundHalfAway(level * 100.0 / divisor));
  return colourCode(ctx.door, 1) + formatNumber(percent) + "% Operational";
}

void showSystemsStatus(Context& ctx) {
  // Without a valid player slot there is no record to read, so nothing is printed.
  if (!isPlayerSlot(ctx.state.currentPlayer)) return;
  const PlayerRecord& p = ctx.me();
  for (SystemId id : kStatusOrder) {
    const TankSystem& s = tankSystem(id);
    writeLine(ctx.door, std::string(s.statusLabel) +
                            systemStatusText(ctx, p.*s.level, ctx.settings[s.fullLevel]));
  }
  newLine(ctx.door);
}

void systemsStatusCommand(Context& ctx) {
  newLine(ctx.door);
  showSystemsStatus(ctx);
  newLine(ctx.door);
}

}  // namespace krm
