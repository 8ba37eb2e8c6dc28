// Damage control (D): the day's repair order, raised one level a key, within the crew's capacity.
#pragma once
#include "commands/context.h"
namespace krm {
void damageControl(Context& ctx);  // D
// The raises that one repair order can make for this tank now.
int16_t repairCapacity(const World& world, const PlayerRecord& me);
}  // namespace krm
