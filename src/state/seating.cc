#include "state/seating.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "state/state_files.h"

namespace krm {

namespace {

constexpr int kCommanderNameMax = 20;

// Asks for the commander's name until one is given or the visit is over.
std::string askCommanderName(Door& door) {
  std::string name;
  do {
    newLine(door);
    setColour(door, 5);
    write(door, "Enter your commander's name > ");
    name.clear();
    readLine(door, name, kCommanderNameMax, false);
  } while (name.empty() && !door.session.sessionOver);
  return name;
}

}  // namespace

void loadState(Context& ctx) {
  loadWorld(ctx.dir, ctx.state);

  GameState& s = ctx.state;
  Door& door = ctx.door;
  const int16_t account = door.session.callerAccount;
  s.currentPlayer = 0;

  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (s.players[k].accountId == account) {
      s.currentPlayer = static_cast<int16_t>(k);
      writeLine(door, "Welcome back to the battle field, " + s.names[k] + ".");
      return;
    }
  }

  int freeSlot = 0;
  for (int k = 1; k <= kPlayerSlots && freeSlot == 0; ++k) {
    if (s.players[k].accountId == 0) freeSlot = k;
  }
  if (freeSlot == 0) {
    newLine(door);
    newLine(door);
    writeLine(door, "Sorry, but all player slots are full.  Please wait until the next game.");
    return;
  }

  newLine(door);
  writeLine(door, "Welcome, " + door.session.callerName + ".");
  write(door, "Are you sure you want to enter the game? (Y/N)");
  if (!askYesNo(door)) return;

  s.currentPlayer = static_cast<int16_t>(freeSlot);
  s.players[freeSlot].accountId = account;
  s.names[freeSlot].clear();
  s.names[freeSlot] = askCommanderName(door);
  ctx.joined = !s.names[freeSlot].empty();
  if (s.names[freeSlot].empty()) {
    // The visit ended at the name prompt: give the slot back rather than let a nameless
    // commander hold it for the rest of the game.
    s.players[freeSlot].accountId = 0;
    s.currentPlayer = 0;
  }
}

void saveState(Context& ctx) {
  setColour(ctx.door, 6);
  writeLine(ctx.door, "+++ Saving +++");
  commitFiles(ctx.dir, saveImages(ctx.state));
  ctx.state.turn.pending = false;
}

}  // namespace krm
