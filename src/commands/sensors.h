// The sensors: radar (R), tracking (I), the RISC rocket (O) and the player scan (P).
#pragma once
#include "commands/context.h"
namespace krm {
void radarScan(Context& ctx);     // R
void trackingScan(Context& ctx);  // I
void launchRisc(Context& ctx);    // O
void playerScan(Context& ctx);    // P
}  // namespace krm
