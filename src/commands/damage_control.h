#pragma once
#include "state/context.h"
namespace krm {
void damageControl(Context& ctx);  // D
}  // namespace krm
