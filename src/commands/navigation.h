// Driving: the tank status (T), course and speed (C) and the navigation computer (N).
#pragma once
#include "commands/context.h"
namespace krm {
void tankStatus(Context& ctx);         // T
void changeCourseSpeed(Context& ctx);  // C
void navComputer(Context& ctx);        // N
}  // namespace krm
