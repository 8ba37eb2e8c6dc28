// Arena geometry: distances, bearings, compass words, travel and the shell's range.
#pragma once

#include <cstdint>
#include <string>

#include "state/context.h"

namespace krm {

std::string compassText(int16_t angle);
double distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int16_t bearing(uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY);
// Relative to the current player's heading; -1 for the same cell.
int16_t relativeBearing(const Context& ctx, uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY);
// Sets ctx.newX/newY to the player's tank moved by the offsets along the angle.
void travel(Context& ctx, int player, int16_t dx, int16_t dy, int16_t angle);
// Brings ctx.newX/newY into the arena; true when that took a correction (a wall hit).
bool clampToArena(Context& ctx);
// Metres that a shell flies from the current player's gun.
double shellRange(const Context& ctx);

// Round half away from zero, as every "rounded" value of the game is.
long long roundHalfAway(double v);

// Cosine and sine of an angle in whole degrees. Exact at the multiples of 30 degrees, where
// the library's results miss 0.5 or 0 by a hair, so that a course of 120 degrees rounds its
// offsets exactly like one of 60 degrees.
double cosDegrees(int angle);
double sinDegrees(int angle);

}  // namespace krm
