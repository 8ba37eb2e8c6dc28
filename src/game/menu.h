// The command menu with its dispatch table, the entry status and the daily results screen.
#pragma once

#include "state/context.h"

namespace krm {

void showOpeningScreens(Context& ctx);
// Returns false when the visit ends here (the caller's tank is destroyed; already saved).
bool entryStatus(Context& ctx);
void showDailyResults(Context& ctx);
void commandMenu(Context& ctx);
void showInstructions(Context& ctx);

}  // namespace krm
