// Building blocks for test games: commanders placed as a reset leaves them, and small text helpers.
#pragma once

#include <string>
#include <string_view>

#include "state/records.h"
#include "state/settings.h"

namespace krm::test {

// The shipped data/tankcfg.cfg, read once.
const Settings& shippedSettings();

// Puts a commander in the slot: tank at (x, y), base on the cell North of it, the stores the
// settings give at a reset, every system at its full level, the last results seen. An account
// of 0 leaves the slot free with its tank and base standing, as a reset does.
PlayerRecord& seatCommander(GameState& g, const Settings& s, int slot, int account,
                            const std::string& name, int x, int y);

// All nine system levels set to one level (levelSum in sim/systems.h adds them up).
void setAllLevels(PlayerRecord& p, uint8_t level);

// How often part occurs in text (overlapping occurrences count).
int occurrences(std::string_view text, std::string_view part);

}  // namespace krm::test
