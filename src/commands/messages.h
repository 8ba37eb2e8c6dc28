// Between commanders: sending a message (") and the scores (V).
#pragma once
#include <string>
#include "commands/context.h"
namespace krm {
void sendMessage(Context& ctx);  // "
void viewScores(Context& ctx);   // V, and the entry status of a destroyed tank
int findPlayerByName(const Context& ctx, const std::string& name);
}  // namespace krm
