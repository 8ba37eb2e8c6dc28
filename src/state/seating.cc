/*
 * Matches accounts to player slots and counts the held ones; findSeat only looks, and takeSeat
 * does the writing.
 */
#include "state/seating.h"

namespace krm {

Seat findSeat(const GameState& state, int16_t account) {
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (state.players[k].accountId == account) return {Seat::returning, k};
  }
  // A separate pass, so that a free slot 2 cannot hide the account's own slot 5.
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (state.players[k].accountId == 0) return {Seat::free, k};
  }
  return {Seat::full, 0};
}

// Expects a slot in 1..kPlayerSlots; the record's other fields stay as they were.
void takeSeat(GameState& state, int slot, int16_t account, const std::string& name) {
  state.currentPlayer = static_cast<int16_t>(slot);
  state.players[slot].accountId = account;
  state.names[slot] = name;
}

bool gameStarted(const GameState& state, const Settings& settings) {
  int occupied = 0;
  for (int i = 1; i <= kPlayerSlots; ++i) {
    if (state.players[i].accountId > 0) ++occupied;
  }
  return occupied >= settings[Setting::minPlayers];
}

}  // namespace krm
