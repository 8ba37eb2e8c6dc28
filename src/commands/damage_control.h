// Damage control (D): the day's repair order, raised one level a key, within the crew's capacity.
#pragma once
#include "commands/context.h"
namespace krm {
void damageControl(Context& ctx);  // D
}  // namespace krm
