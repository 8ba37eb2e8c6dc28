// Where a caller sits in the game: a pure function of the state and the caller's account.
#pragma once

#include <cstdint>
#include <string>

#include "state/records.h"
#include "state/settings.h"

namespace krm {

struct Seat {
  enum Kind { returning, free, full };
  Kind kind = full;
  int slot = 0;  // the caller's own slot (returning) or the lowest free one (free); else 0
};

// The first slot that holds the account; otherwise the lowest free slot; otherwise full.
Seat findSeat(const GameState& state, int16_t account);

// Gives the free slot to the account under the name and makes it the current player.
void takeSeat(GameState& state, int slot, int16_t account, const std::string& name);

// True when enough slots are held for the full menu (the minimum of players is met).
bool gameStarted(const GameState& state, const Settings& settings);

}  // namespace krm
