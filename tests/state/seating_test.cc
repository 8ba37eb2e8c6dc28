/*
 * Checks how a caller is given one of the ten player slots. findSeat only picks the slot and says
 * whether the caller returns, is new or finds the game full; takeSeat then writes the caller into
 * it.
 */
#include "state/seating.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/world_builder.h"

namespace krm {
namespace {

struct SeatCase {
  const char* what;
  std::vector<int> accounts;  // slots 1..n; 0 is a free slot, the rest stay free
  int16_t caller;
  Seat::Kind kind;
  int slot;
};

// The caller's own slot wins over any free one, even a lower one, and only account 0 marks a slot
// as free. A full game answers with slot 0.
TEST(FindSeat, ReturningFreeOrFull) {
  const std::vector<SeatCase> cases = {
      {"an empty game", {}, 77, Seat::free, 1},
      {"the lowest free slot", {5, 0, 6, 0}, 77, Seat::free, 2},
      {"the own slot before a free one", {0, 0, 77}, 77, Seat::returning, 3},
      {"the first of two own slots", {1, 77, 2, 77}, 77, Seat::returning, 2},
      {"a negative account is not free", {-1, -5, 0}, 77, Seat::free, 3},
      {"all ten held", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 77, Seat::full, 0},
      {"all ten held, one by the caller", {1, 2, 3, 4, 5, 6, 7, 8, 9, 77}, 77, Seat::returning, 10},
  };
  for (const SeatCase& c : cases) {
    GameState g;
    // Slots count from 1, so accounts[0] belongs to slot 1; slots past the list keep account 0 and
    // stay free.
    for (size_t k = 0; k < c.accounts.size(); ++k) {
      g.players[k + 1].accountId = static_cast<int16_t>(c.accounts[k]);
    }
    const Seat seat = findSeat(g, c.caller);
    EXPECT_EQ(seat.kind, c.kind) << c.what;
    EXPECT_EQ(seat.slot, c.slot) << c.what;
  }
}

TEST(TakeSeat, GivesTheSlotItsCommander) {
  GameState g;
  // The slot starts with another name, so the test sees it replaced and not merely filled.
  g.names[4] = "OLD NAME";
  takeSeat(g, 4, 4711, "REX");
  EXPECT_EQ(g.currentPlayer, 4);
  EXPECT_EQ(g.players[4].accountId, 4711);
  EXPECT_EQ(g.names[4], "REX");
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (k != 4) {
      EXPECT_EQ(g.players[k].accountId, 0) << k;
    }
  }
}

}  // namespace
}  // namespace krm
