// What lies around the tank: the local map (L) and the strikes of the last turn in sight (*).
#pragma once
#include "commands/context.h"
namespace krm {
void localMap(Context& ctx);     // L
void viewStrikes(Context& ctx);  // *
}  // namespace krm
