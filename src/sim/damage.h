// Tank systems and damage: damage events, the day's log, the daily failure test, the status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/context.h"

namespace krm {

void applyDamage(Context& ctx, int player, uint8_t kind);
// Adds one line to the day's event log (result.tnk), saved with the turn.
void appendResult(Context& ctx, std::string_view line);
bool systemFails(Context& ctx, uint8_t level);
void dailySystemChecks(Context& ctx);
std::string systemStatusText(const Context& ctx, int16_t level, int16_t maximum);
void showSystemsStatus(Context& ctx);
void systemsStatusCommand(Context& ctx);

}  // namespace krm
