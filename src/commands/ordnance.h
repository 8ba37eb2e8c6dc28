// Ordnance: mines (M), the base missile (B) and the destruct sequence (!).
#pragma once
#include "commands/context.h"
namespace krm {
void mineArea(Context& ctx);           // M
void launchBaseMissile(Context& ctx);  // B
void destructSequence(Context& ctx);   // !
}  // namespace krm
