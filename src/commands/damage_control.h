#pragma once
#include "commands/context.h"
namespace krm {
void damageControl(Context& ctx);  // D
}  // namespace krm
