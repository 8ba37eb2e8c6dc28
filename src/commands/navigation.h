// Driving: the tank status (T), course and speed (C) and the navigation computer (N).
#pragma once
#include "commands/context.h"
namespace krm {
void tankStatus(Context& ctx);         // T
void changeCourseSpeed(Context& ctx);  // C
void navComputer(Context& ctx);        // N

// The speeds that the course and speed order takes from this tank now (lo <= hi).
struct SpeedRange {
  int lo = 0;
  int hi = 0;
};
SpeedRange speedEntryRange(const World& world, const PlayerRecord& p);
}  // namespace krm
