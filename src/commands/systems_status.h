// The systems status (S): every system's level as a share of its full level.
#pragma once

#include <cstdint>
#include <string>

#include "commands/context.h"

namespace krm {

// "DESTROYED!", "Damaged!" or the level in per cent of the maximum, in its colour. A maximum
// below 1 counts as 1, so a bad settings line cannot divide by zero.
std::string systemStatusText(const Context& ctx, int16_t level, int16_t maximum);
// The nine status lines and a blank line, as damage control shows them too.
void showSystemsStatus(Context& ctx);
void systemsStatusCommand(Context& ctx);  // S

}  // namespace krm
