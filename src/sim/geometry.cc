#include "sim/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace krm {

namespace {

constexpr double kGravity = -9.8;    // metres per second squared, pointing down
constexpr double kLaunchHeight = 2;  // metres above the ground at the muzzle
constexpr double kTimeStep = 0.5;    // seconds between two samples of the trajectory

// The work position is 16 bits wide; an offset that would leave that range stops at its edge
// instead of wrapping round to the far side of the arena.
int16_t toWorkCoordinate(int value) {
  if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(value);
}

}  // namespace

long long roundHalfAway(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // std::round already rounds halves away from zero
  // Beyond this the double cannot be converted; no game quantity comes near it.
  constexpr double kLimit = 9.0e18;
  if (r >= kLimit) return static_cast<long long>(kLimit);
  if (r <= -kLimit) return -static_cast<long long>(kLimit);
  return static_cast<long long>(r);
}

double cosDegrees(int angle) {
  const long long a = ((static_cast<long long>(angle) % 360) + 360) % 360;
  // Fold into the first quadrant, where the exact values are known.
  long long ref = a;
  double sign = 1;
  if (a > 90 && a <= 180) {
    ref = 180 - a;
    sign = -1;
  } else if (a > 180 && a < 270) {
    ref = a - 180;
    sign = -1;
  } else if (a >= 270) {
    ref = 360 - a;
  }
  double value = 0;
  if (ref == 0) {
    value = 1;
  } else if (ref == 60) {
    value = 0.5;
  } else if (ref == 90) {
    value = 0;
  } else {
    value = std::cos(static_cast<double>(ref) * std::numbers::pi / 180.0);
  }
  return sign * value;
}

double sinDegrees(int angle) {
  return cosDegrees(static_cast<int>((static_cast<long long>(angle) - 90) % 360));
}

std::string compassText(int16_t angle) {
  std::string text;
  if ((angle >= 0 && angle <= 44) || (angle >= 316 && angle <= 359)) {
    text = "East ";
  } else if (angle >= 46 && angle <= 134) {
    text = "North ";
  } else if (angle >= 136 && angle <= 224) {
    text = "West ";
  } else if (angle >= 226 && angle <= 314) {
    text = "South ";
  }
  if (angle >= 1 && angle <= 89) {
    text += "Northeast";
  } else if (angle >= 91 && angle <= 179) {
    text += "Northwest";
  } else if (angle >= 181 && angle <= 269) {
    text += "Southwest";
  } else if (angle >= 271 && angle <= 359) {
    text += "Southeast";
  }
  return text;
}

double distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The differences are exact in 64 bits and their squares in floating point, so that no
  // pair of 32-bit arguments can overflow.
  const double dx = static_cast<double>(static_cast<int64_t>(x1) - x2);
  const double dy = static_cast<double>(static_cast<int64_t>(y1) - y2);
  return std::sqrt(dx * dx + dy * dy);
}

int16_t bearing(uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY) {
  if (toX == fromX) {
    if (toY > fromY) return 270;
    if (toY < fromY) return 90;
    return 0;
  }
  if (toY == fromY) return toX > fromX ? 0 : 180;

  const int ax = std::abs(toX - fromX);
  const int ay = std::abs(toY - fromY);
  // The arc tangent of 1 in degrees is a hair off 45 in floating point; a true diagonal must
  // still read as 45, so it is not left to the library.
  int theta = 45;
  if (ax != ay) {
    theta = static_cast<int>(std::atan(static_cast<double>(ay) / ax) * 180.0 / std::numbers::pi);
  }
  if (toX > fromX && toY < fromY) return static_cast<int16_t>(theta);
  if (toX < fromX && toY < fromY) return static_cast<int16_t>(180 - theta);
  if (toX < fromX) return static_cast<int16_t>(180 + theta);
  return static_cast<int16_t>(360 - theta);
}

int16_t relativeBearing(const World& ctx, uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY) {
  if (fromX == toX && fromY == toY) return -1;
  const int b = bearing(fromX, fromY, toX, toY);
  const int cp = ctx.state.currentPlayer;
  const int h = isPlayerSlot(cp) ? ctx.state.players[cp].heading : 0;
  return static_cast<int16_t>(b >= h ? b - h : b - h + 360);
}

Cell travel(const World& ctx, int player, int16_t dx, int16_t dy, int16_t angle) {
  if (!isPlayerSlot(player)) return {};
  const PlayerRecord& p = ctx.state.players[player];
  int x = p.tankX;
  int y = p.tankY;
  if (angle == 0) {
    x += dx;
  } else if (angle >= 1 && angle <= 89) {
    x += dx;
    y -= dy;
  } else if (angle == 90) {
    y -= dy;
  } else if (angle >= 91 && angle <= 179) {
    x -= dx;
    y -= dy;
  } else if (angle == 180) {
    x -= dx;
  } else if (angle >= 181 && angle <= 269) {
    x -= dx;
    y += dy;
  } else if (angle == 270) {
    y += dy;
  } else if (angle >= 271 && angle <= 359) {
    x += dx;
    y += dy;
  }
  return {toWorkCoordinate(x), toWorkCoordinate(y)};
}

Cell clampToArena(Cell cell) {
  const auto inside = [](int16_t v) {
    return static_cast<int16_t>(std::clamp<int>(v, 1, kArenaSize));
  };
  return {inside(cell.x), inside(cell.y)};
}

double shellRange(const World& ctx) {
  const int cp = ctx.state.currentPlayer;
  const int elevation = isPlayerSlot(cp) ? ctx.state.players[cp].turretElevation : 0;
  const double theta = elevation * std::numbers::pi / 180.0;
  const double muzzleSpeed = muzzleSpeedFor(ctx.settings);
  const double vx = std::cos(theta) * muzzleSpeed;
  const double vy = std::sin(theta) * muzzleSpeed;
  double t = 0;
  double h = 0;
  double hPrev = 0;
  do {
    hPrev = h;
    t += kTimeStep;
    h = (kGravity * t * t) / 2 + vy * t + kLaunchHeight;
  } while (h >= hPrev);  // "until h < hPrev", put so that a NaN ends the loop too
  return vx * t * 2;
}

}  // namespace krm
