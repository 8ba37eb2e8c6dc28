// Tank systems and damage: damage events, the day's log, the daily failure test, the status.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "sim/world.h"

namespace krm {

// Damage kinds that are not taken from the settings.
constexpr uint8_t kDamageNone = 0;
constexpr uint8_t kDamageWallFirst = 241;  // 1 hit; each further kind one hit more
constexpr uint8_t kDamageWallLast = 253;   // 13 hits, the hardest collision there is
constexpr uint8_t kDamageMine = 254;
constexpr uint8_t kDamageBaseDestroyed = 255;

// Where a tank's code stands on the map while a damage event runs. During the daily turn a
// moving tank is lifted off the map, so its code need not be at (tankX, tankY); a destruction
// gives the ground back only to the cell that really shows the tank.
struct TankCodeSpot {
  bool onMap = true;
  int16_t x = 0;
  int16_t y = 0;
};

// One spot per player slot, [1..10]; element 0 unused.
using TankCodeSpots = std::array<TankCodeSpot, kPlayerSlots + 1>;

// Every tank's code at its own cell (tankX, tankY), as it stands outside the moving turn.
TankCodeSpots spotsAtTanks(const GameState& state);

// A damage event on the player's tank (or base, kind 255), with its lines in the day's log.
// Returns true when the tank is destroyed by it (every system at 0 after the hits).
// This form takes the tank's code to stand at (tankX, tankY).
bool applyDamage(World& world, int player, uint8_t kind);
bool applyDamage(World& world, int player, uint8_t kind, const TankCodeSpot& spot);

// Adds one line to the day's event log (result.tnk), saved with the turn.
void appendResult(World& world, std::string_view line);
// The daily failure test of one system at this level (a draw of the generator).
bool systemFails(World& world, uint8_t level);
// The failure test of the current player's nine systems in their order; a failed system drops
// to 1 (damaged). Returns the crew's report of each failure, in order, for the caller to see.
std::vector<const char*> dailySystemChecks(World& world);

}  // namespace krm
