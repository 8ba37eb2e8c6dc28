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
// Waits for a key (upper-cased) that occurs in allowed and echoes it with a line end. Once the
// session is over it reads one key and answers for the caller: Q when allowed has it (so that
// no command runs for a caller who is gone), else the first allowed character.
char readChoice(Door& door, std::string_view allowed);

}  // namespace krm
