// The command menu with its dispatch table, the entry status and the daily results screen.
#pragma once

#include <cstdint>

#include "commands/context.h"

namespace krm {

struct GameSession;

// What a visit alone keeps besides its context: fixed by the entry status, used by the menu.
struct Visit {
  explicit Visit(Context& c) : ctx(c) {}
  Context& ctx;
  bool gameStarted = false;     // enough commanders for the full menu, fixed for the visit
  int16_t pendingMessages = 0;  // messages still to deliver to the caller
  // The files shared with other visits: each order's dialogue runs on the world as last
  // committed, and the order is committed under the game lock before the menu comes back
  // (shared_order.h). None: the world in ctx is the visit's alone.
  GameSession* game = nullptr;
};

// The messages in the world for the caller.
int16_t messagesForCaller(const GameState& state);

void showOpeningScreens(Context& ctx);
// Returns false when the visit ends here, to be saved (the caller's tank is destroyed).
bool entryStatus(Visit& visit);
// The day's results, once a day, and the daily failure test of the systems.
void showDailyResults(Context& ctx);
// The daily failure test of the caller's systems, with "Fizzzzzle!  POP!" and the crew's
// report for each failure.
void reportDailySystemChecks(Context& ctx);
void commandMenu(Visit& visit);
void showInstructions(Context& ctx);

}  // namespace krm
