// One menu order of a visit that shares its game: its dialogue without the lock, then its
// commit under it.
//
//  1. The world is brought to the last commit (refreshView: no lock when nobody committed).
//  2. The order's dialogue runs on that world without the game lock, on a tape (order_tape.h)
//     that keeps the caller's keys, the clock's readings and what the caller was shown.
//  3. An order that changed nothing (a look at the world) is over: it never locks.
//  4. Otherwise the game lock is taken, in turn. When nobody committed since step 1, the
//     order's world is committed as it is.
//  5. When somebody did, the world is read again and the order is typed again from its tape,
//     with the generator as it was before step 2, into the same command on that world, its
//     output kept apart. When the replay takes exactly the tape's keys and readings, ends as
//     the order did and writes byte for byte what the caller was shown, its world is committed:
//     the caller saw exactly what is committed, and every rule held on the world it acted on.
//     Otherwise the order is dropped with kOrderDroppedLine and nothing of it is kept.
#pragma once

#include <functional>

#include "commands/context.h"
#include "game/game_session.h"

namespace krm {

struct OrderOutcome {
  bool result = false;   // what the order returned (true: the caller chose to leave)
  bool reread = false;   // the world was read again: another program had committed
  bool dropped = false;  // the order clashed with another's and nothing of it was kept
};

// Runs order as above; order works on the context it is given, which may be a replay's.
OrderOutcome runSharedOrder(Context& ctx, GameSession& game,
                            const std::function<bool(Context&)>& order);

// The line a dropped order ends with.
constexpr const char* kOrderDroppedLine =
    "Another commander's order changed the battlefield while you gave yours: it is dropped, "
    "sir, and nothing of it is kept.";

}  // namespace krm
