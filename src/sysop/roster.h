// The sysop's views of a game: the ten slots, one commander in full, the 56 settings.
// Plain ASCII, LF line ends, at most 80 columns for names of up to 20 characters.
#pragma once

#include <string>

#include "state/records.h"
#include "state/settings.h"

namespace krm::sysop {

// One line per slot: free or held, account, name, tank and base position, score, and how
// many of the nine systems work (level 2 or more).
std::string renderSlotList(const GameState& state);

// Every field of one slot (1..10), the system levels against the full levels of the settings.
std::string renderSlot(const GameState& state, const Settings& settings, int slot);

// Line, name and value of every setting.
std::string renderSettings(const Settings& settings);

}  // namespace krm::sysop
