#include "commands/gunnery.h"

#include <cmath>
#include <string>

#include "commands/number_entry.h"
#include "door/format.h"
#include "door/input.h"
#include "door/output.h"
#include "sim/geometry.h"
#include "sim/systems.h"

namespace krm {

namespace {

// Any offset of this size leaves the arena from every cell, so capping the offsets here keeps
// the work position in 16 bits without turning a wall hit into a hit inside the arena.
constexpr long long kOffsetCap = 2 * kArenaSize;

int16_t cappedOffset(double cells) {
  const long long v = roundHalfAway(cells);
  return static_cast<int16_t>(v > kOffsetCap ? kOffsetCap : v);
}

}  // namespace

int lowestFreeStrikeSlot(const GameState& state) {
  for (int slot = 1; slot <= kStrikeSlots; ++slot) {
    if (state.strikes[slot].owner == 0) return slot;
  }
  return 0;
}

void alterTurret(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& p = ctx.me();

  newLine(door);
  if (!working(p.sysTurret)) {
    setColour(door, 2);
    writeLine(door, "Turret motors are inoperative, sir!");
    return;
  }
  writeLine(door, "Current Rotation: " + formatNumber(p.turretRotation) + " degrees.");
  writeLine(door, "       Elevation: " + formatNumber(p.turretElevation) + " degrees.");

  Entry rotation;
  Entry elevation;
  for (;;) {
    newLine(door);
    write(door, "Enter new Rotation (0 - 359 or <Enter> Aborts) >");
    rotation = readNumberEntry(ctx, 3);
    if (rotation.empty) {
      newLine(door);
      return;
    }
    newLine(door);

    write(door, "Enter new Elevation (5 - 45 or <Enter> Aborts) >");
    elevation = readNumberEntry(ctx, 2);
    if (elevation.empty) {
      newLine(door);
      return;
    }
    newLine(door);

    if (entryWithin(rotation, 0, 359) && entryWithin(elevation, 5, 45)) break;
  }

  newLine(door);
  p.turretRotation = static_cast<int16_t>(*rotation.value);
  p.turretElevation = static_cast<int16_t>(*elevation.value);

  if (working(p.sysTracking)) {
    writeLine(door, "ITS reports: a shell will travel " + formatReal(shellRange(ctx) / 1000, 2) +
                        " kilometers.");
  }
}

void aimShell(Context& ctx, int slot) {
  if (slot < 1 || slot > kStrikeSlots) return;
  const PlayerRecord& p = ctx.me();

  const double range = shellRange(ctx);
  int a = p.heading + p.turretRotation;
  if (a > 359) a -= 360;
  // Only a corrupt record gets here with another angle; travel keeps such a shell at the tank,
  // and the value must not wrap into 0..359 on its way into 16 bits.
  if (a < 0 || a > 359) a = -1;

  // The exact cosines of the movement code, so that a shell and a tank driving the same way
  // round their offsets alike.
  const int16_t dx = cappedOffset(std::fabs(cosDegrees(a) * range / 1000));
  const int16_t dy = cappedOffset(std::fabs(sinDegrees(a) * range / 1000));
  const Cell impact = travel(ctx, ctx.state.currentPlayer, dx, dy, static_cast<int16_t>(a));

  if (!insideArena(impact.x, impact.y)) {
    writeLine(ctx.door, "The shell will hit the arena wall, sir!");
    return;
  }
  ShellRecord& shell = ctx.state.strikes[slot];
  shell.x = static_cast<uint8_t>(impact.x);
  shell.y = static_cast<uint8_t>(impact.y);
  shell.range = Real48::fromDouble(range);
  // Set last: a slot counts as taken from this moment on.
  shell.owner = static_cast<uint8_t>(ctx.state.currentPlayer);
}

void fireMainGun(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& p = ctx.me();

  newLine(door);
  if (!working(p.sysCannon)) {
    writeLine(door, "Main gun inoperative, sir!");
    return;
  }
  // The heat limit counts shots already fired, so one more than the limit goes out each day.
  if (p.shotsToday > ctx.settings[Setting::gunHeatLimit]) {
    writeLine(door, "Gun is overheated, sir!");
    return;
  }
  if (p.shells == 0) {
    writeLine(door, "Out of ammunition, sir!");
    return;
  }

  writeLine(door, "Tank Heading is: " + formatNumber(p.heading) + " degrees.");
  writeLine(door, "Turret rotation: " + formatNumber(p.turretRotation) + " degrees off heading.");
  writeLine(door,
            "      Elevation: " + formatNumber(p.turretElevation) + " degrees from horizontal.");
  newLine(door);
  write(door, "Do you wish to fire using these settings? (Y/N) >");
  if (!askYesNo(door)) return;

  const int slot = lowestFreeStrikeSlot(ctx.state);
  if (slot == 0) return;

  aimShell(ctx, slot);
  ShellRecord& shell = ctx.state.strikes[slot];
  if (shell.owner == 0) {
    // The slot stays wholly free: a free slot with a kind in it would be a half-booked strike.
    writeLine(door, "Aborted, sir!");
    return;
  }
  shell.kind = kStrikeShell;

  ++p.shotsToday;
  newLine(door);
  writeLine(door, "Shell fired, sir!");
  --p.shells;
}

}  // namespace krm
