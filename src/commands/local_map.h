#pragma once
#include "commands/context.h"
namespace krm {
void localMap(Context& ctx);     // L
void viewStrikes(Context& ctx);  // *
}  // namespace krm
