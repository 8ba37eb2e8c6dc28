/*
 * Carries out three orders: laying a cluster of mines around the tank, launching a missile from
 * the base, and arming or standing down the tank's own destruct charge. Mines are written to the
 * shared map at once. The missile and the charge are only entered in the shared strike table,
 * whose slots count from 1, so that slot 0 can mean the table is full. Mines and missiles are
 * taken off the stock only after the commander has confirmed, so an abort costs nothing.
 */
#include "commands/ordnance.h"

#include <algorithm>
#include <string>

#include "commands/gunnery.h"
#include "commands/number_entry.h"
#include "door/format.h"
#include "door/input.h"
#include "door/output.h"
#include "sim/geometry.h"
#include "sim/systems.h"
#include "state/random.h"

namespace krm {

namespace {

// The draws of a cluster cover 20 columns and 10 rows from the area's north-west corner.
constexpr int kDrawColumns = 20;
constexpr int kDrawRows = 10;

// A guard against a generator that never reaches the last open cell: with even one open cell
// among the 200 that can be drawn, missing it this often has no practical chance.
constexpr long long kDrawsPerMine = 100000;

// Both corners belong to the area. mineArea clips them to 1..kArenaSize first, and the reads of
// the map below depend on that.
struct MineArea {
  int x1, y1, x2, y2;
};

// Open cells that a draw can reach; the cluster cannot lay more mines than that.
int openCellsWithinReach(const ArenaMap& map, const MineArea& a) {
  // The draws reach one column and one row less than a full area has. For a tank at (50,50) the
  // area is 40..60 by 45..55, but the draws cover 40..59 by 45..54, and only those cells may be
  // counted.
  const int xEnd = std::min(a.x2, a.x1 + kDrawColumns - 1);
  const int yEnd = std::min(a.y2, a.y1 + kDrawRows - 1);
  int open = 0;
  for (int x = a.x1; x <= xEnd; ++x) {
    for (int y = a.y1; y <= yEnd; ++y) {
      if (isGround(map.at(x, y))) ++open;
    }
  }
  return open;
}

void layCluster(Context& ctx, const MineArea& a) {
  ArenaMap& map = ctx.state.map;
  // The code in a map cell tells whose mine it is: the player in slot 3 lays 23.
  const auto mineCode = static_cast<uint8_t>(ctx.state.currentPlayer + 20);
  // With draws from 0 to 7 a cluster holds 4 to 11 mines.
  int n = ctx.rng.random(8) + 4;
  // When the area holds less open ground than the cluster has mines, the drawing could never
  // finish: the cluster then ends once the open ground is used up.
  int open = openCellsWithinReach(map, a);
  long long drawsLeft = kDrawsPerMine;
  // Any one of the three counts ends the drawing: all mines laid, no open cell left, or too many
  // misses in a row. The last count starts afresh after each mine.
  while (n > 0 && open > 0 && drawsLeft > 0) {
    const int x = a.x1 + ctx.rng.random(kDrawColumns);
    const int y = a.y1 + ctx.rng.random(kDrawRows);
    --drawsLeft;
    // Near a map edge the area is smaller than the span of the draws. A tank at x = 195 has the
    // area 185..200 while draws reach 204, so the bounds must be tested before the map is read. A
    // miss costs one draw and no mine.
    if (x <= a.x2 && y <= a.y2 && isGround(map.at(x, y))) {
      map.set(x, y, mineCode);
      --n;
      --open;
      drawsLeft = kDrawsPerMine;
    }
  }
}

}  // namespace

void mineArea(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& p = ctx.me();

  newLine(door);
  if (!working(p.sysMineDropper)) {
    setColour(door, 2);
    writeLine(door, "Mine dropper inoperative, sir!");
    return;
  }
  if (p.mines == 0) {
    setColour(door, 2);
    writeLine(door, "Out of mines, sir!");
    return;
  }

  // Worked out in int, so a corner may fall below 1 before it is clipped: a tank at x = 4 gives -6
  // to 14, which becomes 1 to 14.
  MineArea a{p.tankX - 10, p.tankY - 5, p.tankX + 10, p.tankY + 5};
  a.x1 = std::max(a.x1, 1);
  a.x2 = std::min(a.x2, kArenaSize);
  a.y1 = std::max(a.y1, 1);
  a.y2 = std::min(a.y2, kArenaSize);

  setColour(door, 1);
  write(door, "Mine area (" + formatNumber(a.x1) + "," + formatNumber(a.y1) + ") to (" +
                  formatNumber(a.x2) + "," + formatNumber(a.y2) + ")? (Y/N) >");
  if (!askYesNo(door)) return;

  setColour(door, 2);
  writeLine(door, "Ejecting cluster mine!");
  reseedFromClock(ctx.rng, ctx.door.clock);
  layCluster(ctx, a);
  // The stock counts clusters and not single mines, so it falls by one however many cells were
  // mined.
  --p.mines;
  writeLine(door, "Area mined, sir!");
}

void launchBaseMissile(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& p = ctx.me();

  newLine(door);
  if (p.baseX == 0) {
    setColour(door, 6);
    writeLine(door, "There is no reply from our base, sir!");
    return;
  }
  if (p.abmsLeft < 1) {
    setColour(door, 6);
    writeLine(door, "Base to " + ctx.myName() + ". . .  No more missles left.");
    return;
  }
  if (p.abmLaunchedToday != 0) {
    setColour(door, 6);
    writeLine(door, "BASE to " + ctx.myName() + ". . .  Launch computers already engaged.");
    return;
  }
  // The slot is only looked up here. It is taken when the record is filled in after the last
  // question, so an abort on the way uses up neither a slot nor a missile.
  const int slot = lowestFreeStrikeSlot(ctx.state);
  if (slot == 0) {
    setColour(door, 5);
    writeLine(door, "All flight trajectories full. . .Aborted.");
    return;
  }

  Entry x;
  Entry y;
  for (;;) {
    newLine(door);
    setColour(door, 2);
    write(door, "X-Coordinate (1 - 200, or <Enter> Aborts.) >");
    x = readNumberEntry(ctx, 3);
    newLine(door);
    if (x.empty) return;

    setColour(door, 2);
    write(door, "Y-Coordinate (1 - 200, or <Enter> Aborts.) >");
    y = readNumberEntry(ctx, 3);
    newLine(door);
    if (y.empty) return;

    if (entryWithin(x, 1, kArenaSize) && entryWithin(y, 1, kArenaSize)) break;
  }
  // Both values exist here: the loop is left by its break only when entryWithin has found a number
  // in each entry.
  const auto tx = static_cast<uint8_t>(*x.value);
  const auto ty = static_cast<uint8_t>(*y.value);

  newLine(door);
  setColour(door, 2);
  write(door, "Are you sure you want to launch an ABM at (" + formatNumber(tx) + "," +
                  formatNumber(ty) + ")? (Y/N) > ");
  if (askYesNo(door)) {
    ShellRecord& missile = ctx.state.strikes[slot];
    missile.owner = static_cast<uint8_t>(ctx.state.currentPlayer);
    missile.x = tx;
    missile.y = ty;
    // Measured from the base, where the missile starts, and not from the tank; rounded to a whole
    // number before it is stored.
    missile.range =
        Real48::fromDouble(static_cast<double>(roundHalfAway(distance(p.baseX, p.baseY, tx, ty))));
    missile.kind = kStrikeMissile;
    newLine(door);
    writeLine(door, "Launch computers engaged.");
    // While this is set the check at the top refuses another launch. None of the commands here
    // clears it.
    p.abmLaunchedToday = 1;
    --p.abmsLeft;
  }
  newLine(door);
}

// The same order works both ways. If the commander already has a charge in the strike table it
// only offers to remove it, otherwise it offers to arm one, so repeating the order cannot add a
// second.
void destructSequence(Context& ctx) {
  Door& door = ctx.door;
  const PlayerRecord& p = ctx.me();
  const auto me = static_cast<uint8_t>(ctx.state.currentPlayer);
  auto isMyCharge = [me](const ShellRecord& s) {
    return s.owner == me && s.kind == kStrikeDestruct;
  };

  newLine(door);
  bool engaged = false;
  for (int slot = 1; slot <= kStrikeSlots; ++slot)
    engaged = engaged || isMyCharge(ctx.state.strikes[slot]);

  if (engaged) {
    write(door, "Confirm stand-down from DESTRUCT Sequence (Y/N) > ");
    if (!askYesNo(door)) return;
    newLine(door);
    // Every charge of this commander goes, so that "aborted" is true even for a table that
    // somehow holds two.
    for (int slot = 1; slot <= kStrikeSlots; ++slot) {
      if (isMyCharge(ctx.state.strikes[slot])) ctx.state.strikes[slot] = ShellRecord{};
    }
    setColour(door, 2);
    writeLine(door, "DESTRUCT sequence aborted, sir.");
    return;
  }

  setColour(door, 2);
  write(door, "Enter \"DESTRUCT\" to engage destruct sequence. >");
  std::string word;
  // Nine characters are read for a word of eight, so that "DESTRUCTS" stays different and is not
  // cut down to a match. Upper-casing is on, so "destruct" is accepted.
  readLine(door, word, 9, true);
  newLine(door);
  if (word != "DESTRUCT") {
    setColour(door, 2);
    writeLine(door, "Aborted, sir.");
    return;
  }
  const int slot = lowestFreeStrikeSlot(ctx.state);
  if (slot == 0) {
    writeLine(door, "Cannot self-destruct at this time, sir!");
    return;
  }
  ShellRecord& charge = ctx.state.strikes[slot];
  charge.owner = me;
  // The charge holds a copy of the tank's position at the time of the order.
  charge.x = p.tankX;
  charge.y = p.tankY;
  charge.range = Real48::fromDouble(0);
  charge.kind = kStrikeDestruct;
  setColour(door, 6);
  writeLine(door, "DESTRUCT sequence activated, sir!");
}

}  // namespace krm
