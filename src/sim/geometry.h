// Arena geometry: distances, bearings, compass words, travel and the shell's range.
#pragma once

#include <cstdint>
#include <string>

#include "sim/world.h"

namespace krm {

std::string compassText(int16_t angle);
double distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int16_t bearing(uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY);
// Relative to the current player's heading; -1 for the same cell.
int16_t relativeBearing(const World& world, uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY);

// A work position: a cell that a move or a shot aims at, in 16 bits, possibly beyond the wall.
struct Cell {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const Cell&) const = default;
};

// The player's tank cell moved by the offsets (magnitudes) along the angle. Offsets that would
// leave the 16-bit range stop at its edge.
Cell travel(const World& world, int player, int16_t dx, int16_t dy, int16_t angle);
// The nearest cell inside the arena; a result other than the cell itself is a wall hit.
Cell clampToArena(Cell cell);
// Metres that a shell flies from the current player's gun.
double shellRange(const World& world);

// Round half away from zero, as every "rounded" value of the game is.
long long roundHalfAway(double v);

// Cosine and sine of an angle in whole degrees. Exact at the multiples of 30 degrees, where
// the library's results miss 0.5 or 0 by a hair, so that a course of 120 degrees rounds its
// offsets exactly like one of 60 degrees.
double cosDegrees(int angle);
double sinDegrees(int angle);

}  // namespace krm
