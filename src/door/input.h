// Input from the caller. Once the session is over every operation returns at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session.h"

namespace krm {

// Waits for one byte. When the link is lost the session is over and 13 (Enter) is returned.
uint8_t readKey(Door& door);
bool keyWaiting(Door& door);
void pausePrompt(Door& door);
bool askYesNo(Door& door);
void readLine(Door& door, std::string& text, int maxLength, bool upper);
char readChoice(Door& door, std::string_view allowed);

}  // namespace krm
