#include "game/visit_state.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "state/seating.h"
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

void showGameFull(Door& door) {
  newLine(door);
  newLine(door);
  writeLine(door, "Sorry, but all player slots are full.  Please wait until the next game.");
}

}  // namespace

bool loadState(Context& ctx) {
  loadWorld(ctx.dir, ctx.state);
  return seatCaller(ctx, nullptr);
}

bool seatCaller(Context& ctx, SeatingPause* pause) {
  GameState& s = ctx.state;
  Door& door = ctx.door;
  const int16_t account = door.session.callerAccount;
  s.currentPlayer = 0;

  Seat seat = findSeat(s, account);
  if (seat.kind == Seat::returning) {
    s.currentPlayer = static_cast<int16_t>(seat.slot);
    writeLine(door, "Welcome back to the battle field, " + s.names[seat.slot] + ".");
    return false;
  }
  if (seat.kind == Seat::full) {
    showGameFull(door);
    return false;
  }

  if (pause) pause->release();
  newLine(door);
  writeLine(door, "Welcome, " + door.session.callerName + ".");
  write(door, "Are you sure you want to enter the game? (Y/N)");
  const bool sure = askYesNo(door);
  const std::string name = sure ? askCommanderName(door) : "";
  if (pause) {
    pause->retake();
    seat = findSeat(s, account);
    if (seat.kind == Seat::returning) {  // the same caller on another node, in the meantime
      s.currentPlayer = static_cast<int16_t>(seat.slot);
      return false;
    }
    if (seat.kind == Seat::full) {
      if (!name.empty()) showGameFull(door);
      return false;
    }
  }
  if (!sure) return false;
  if (name.empty()) {
    // The visit ended at the name prompt: the slot stays free rather than held by a nameless
    // commander for the rest of the game; a name left over in it is gone.
    s.names[seat.slot].clear();
    return false;
  }
  takeSeat(s, seat.slot, account, name);
  return true;
}

void saveState(Context& ctx) {
  setColour(ctx.door, 6);
  writeLine(ctx.door, "+++ Saving +++");
  commitFiles(ctx.dir, saveImages(ctx.state));
  ctx.state.turn.pending = false;
}

}  // namespace krm
