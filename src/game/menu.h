// The command menu with its dispatch table, the entry status and the daily results screen.
#pragma once

#include <cstdint>

#include "commands/context.h"

namespace krm {

// What a visit alone keeps besides its context: fixed by the entry status, used by the menu.
struct Visit {
  explicit Visit(Context& c) : ctx(c) {}
  Context& ctx;
  bool gameStarted = false;     // enough commanders for the full menu, fixed for the visit
  int16_t pendingMessages = 0;  // messages still to deliver to the caller
};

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
