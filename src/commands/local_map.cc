/*
 * Draws the map cells around the current player's tank and reports the stored strikes in sight of
 * it. The map is built row by row, and each cell's code passes through one function that hides
 * what the player may not know before choosing a character. The strike report walks the stored
 * list twice, first to see whether radiation blocks it, then to print.
 */
#include "commands/local_map.h"

#include <array>
#include <cstdint>
#include <string>

#include "door/format.h"
#include "door/output.h"
#include "sim/geometry.h"
#include "sim/sensing.h"
#include "sim/systems.h"

namespace krm {

namespace {

constexpr int kHalfWidth = 10;  // columns either side of the tank
constexpr int kHalfHeight = 5;  // rows either side of the tank
constexpr int kOutsideCode = 254;
constexpr int kOwnMineCode = 77;  // drawn as "M"
// Closer than this the crew sees nothing but the fallout.
constexpr long long kRadiationRange = kStrikeRadiationRange;
constexpr long long kSightRange = kStrikeSightRange;

bool navigationWorks(const PlayerRecord& me) {
  return working(me.sysNavigation);
}

bool slotFree(const Context& ctx, int slot) {
  return ctx.state.players[slot].accountId < 1;
}

char cellCharacter(const Context& ctx, int x, int y) {
  const int me = ctx.state.currentPlayer;
  // The arena test comes first, so the map is never indexed with the outside coordinates that a
  // tank near the wall produces.
  int code = insideArena(x, y) ? ctx.state.map.at(x, y) : kOutsideCode;
  // A free slot's leftovers and other commanders' mines look like plain ground.
  if (isTankCode(static_cast<uint8_t>(code)) && slotFree(ctx, code)) code = kGroundLight;
  // A base's code is its slot plus 10, so slot 3's base is 13.
  if (isBaseCode(static_cast<uint8_t>(code)) && slotFree(ctx, code - 10)) code = kGroundMedium;
  // Must run before the next test, which turns the mine codes still left into plain ground;
  // otherwise the player's own mines would vanish too.
  if (code == me + 20) code = kOwnMineCode;
  if (isMineCode(static_cast<uint8_t>(code))) code = kGroundMedium;

  if (isTankCode(static_cast<uint8_t>(code))) {
    if (code != me) return 'T';
    // The player's own tank shows the last digit of its slot, so slot 10 appears as "0".
    return static_cast<char>('0' + code % 10);
  }
  if (isBaseCode(static_cast<uint8_t>(code))) return code - 10 == me ? 'b' : 'B';
  if (code == kOutsideCode) return '#';
  // The ground shading goes out as the terminal's own code page bytes.
  return static_cast<char>(static_cast<uint8_t>(code));
}

}  // namespace

void localMap(Context& ctx) {
  Door& door = ctx.door;
  const PlayerRecord& me = ctx.me();
  const bool nav = navigationWorks(me);
  newLine(door);
  setColour(door, 2);
  if (nav) {
    writeLine(door, "    Start X: " + formatNumber(me.tankX - kHalfWidth) +
                        "                     End X: " + formatNumber(me.tankX + kHalfWidth));
  }
  for (int row = 0; row <= 2 * kHalfHeight; ++row) {
    const int y = me.tankY - kHalfHeight + row;
    std::string text;
    for (int col = 0; col <= 2 * kHalfWidth; ++col) {
      const int x = me.tankX - kHalfWidth + col;
      text += ' ';
      // With the blank before it each cell takes two columns, so the 21 cells of a row fill 42.
      text += cellCharacter(ctx, x, y);
    }
    if (nav) {
      writeLine(door, "   " + text + "  " + formatNumber(y));
    } else {
      writeLine(door, "   " + text);
    }
  }
}

void viewStrikes(Context& ctx) {
  Door& door = ctx.door;
  const PlayerRecord& me = ctx.me();
  newLine(door);
  const StrikeList& list = storedStrikeList(ctx.state.turn);

  auto roundedDistance = [&](uint8_t x, uint8_t y) {
    return roundHalfAway(distance(me.tankX, me.tankY, x, y));
  };

  // A separate pass, because one strike that is too close anywhere in the list must stop the
  // report before any line of it is printed.
  for (int k = 0; k < kStrikeSlots; ++k) {
    const uint8_t x = list[2 * k];
    const uint8_t y = list[2 * k + 1];
    // Entries are x, y pairs, and a zero in either marks one that holds no strike.
    if (x == 0 || y == 0) continue;
    if (roundedDistance(x, y) < kRadiationRange) {
      writeLine(door, "There is too much local radiation, sir!");
      return;
    }
  }

  bool seen = false;
  for (int k = 0; k < kStrikeSlots; ++k) {
    const uint8_t x = list[2 * k];
    const uint8_t y = list[2 * k + 1];
    if (x == 0 || y == 0) continue;
    const long long d = roundedDistance(x, y);
    if (d < kRadiationRange || d >= kSightRange) continue;
    // Reported to the nearest ten kilometres: the crew only sees the smoke.
    const long long r = roundHalfAway(static_cast<double>(d) / 10.0) * 10;
    setColour(door, 6);
    // The distance shown is in tens: 34 would read as 30, and 35 as 40. The bearing still uses the
    // exact cells.
    writeLine(door, "There is a strike " + formatNumber(static_cast<double>(r)) + " km, " +
                        compassText(bearing(me.tankX, me.tankY, x, y)) + " of us, sir!");
    seen = true;
  }
  if (!seen) writeLine(door, colourCode(door, 2) + "There is nothing in sight, sir.");
}

}  // namespace krm
