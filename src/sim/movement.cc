#include "sim/movement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/geometry.h"
#include "sim/strikes.h"

namespace krm {

namespace {

constexpr double kFirstLegDivisor = 5;   // one fifth of the day's distance before the strikes
constexpr double kSecondLegShare = 0.8;  // the rest after them
constexpr double kSweepStep = 0.25;      // km between two samples of a mine sweep
constexpr int kDrivingPoints = 500;      // for every day on the move
constexpr double kResupplyReach = 6.0;   // km from the own base
constexpr int kResupplySpeedLimit = 6;   // km/h; a faster tank drives past its base

bool validPlayer(int player) {
  return player >= 1 && player <= kPlayerSlots;
}

// Offsets of one leg along the heading, as magnitudes for travel.
void legOffsets(int16_t heading, double length, int16_t& dx, int16_t& dy) {
  dx = static_cast<int16_t>(roundHalfAway(std::fabs(cosDegrees(heading) * length)));
  dy = static_cast<int16_t>(roundHalfAway(std::fabs(sinDegrees(heading) * length)));
}

void stopTank(PlayerRecord& p) {
  p.speed = 0;
  p.targetSpeed = 0;
}

void putOnMap(Context& ctx, int player, TankCodeSpot& spot) {
  PlayerRecord& p = ctx.state.players[player];
  p.groundUnderTank = ctx.state.map.at(ctx.newX, ctx.newY);
  ctx.state.map.set(ctx.newX, ctx.newY, static_cast<uint8_t>(player));
  spot = {true, ctx.newX, ctx.newY};
}

void sweepForMines(Context& ctx, int player, const TankCodeSpot& spot) {
  const int n = pathMines(ctx, player);
  for (int k = 0; k < n; ++k) applyDamage(ctx, player, kDamageMine, spot);
}

// A work position of 0 means the tank was destroyed on the way; every other one lies in the
// arena by now.
void takeWorkPosition(Context& ctx, PlayerRecord& p) {
  p.tankX = static_cast<uint8_t>(std::clamp<int>(ctx.newX, 0, kArenaSize));
  p.tankY = static_cast<uint8_t>(std::clamp<int>(ctx.newY, 0, kArenaSize));
}

template <typename Field>
Field filledTo(Field have, int added, int most) {
  const long long sum = static_cast<long long>(have) + added;
  const long long value = std::min<long long>(sum, most);
  return static_cast<Field>(std::clamp<long long>(value, std::numeric_limits<Field>::min(),
                                                  std::numeric_limits<Field>::max()));
}

}  // namespace

uint8_t wallCollisionKind(int speed) {
  const long long kind = kDamageWallFirst + roundHalfAway(speed / 5.0);
  return static_cast<uint8_t>(std::clamp<long long>(kind, kDamageWallFirst, kDamageWallLast));
}

int pathMines(Context& ctx, int player) {
  if (!validPlayer(player)) return 0;
  const PlayerRecord& p = ctx.state.players[player];
  const int x0 = p.tankX;
  const int y0 = p.tankY;
  const double c = cosDegrees(p.heading);
  const double s = sinDegrees(p.heading);
  const double length = distance(x0, y0, ctx.newX, ctx.newY);
  const int ownMine = player + 20;
  int count = 0;
  double travelled = 0;
  do {
    travelled += kSweepStep;
    const long long cx = x0 + roundHalfAway(c * travelled);
    const long long cy = y0 - roundHalfAway(s * travelled);
    if (cx < 1 || cx > kArenaSize || cy < 1 || cy > kArenaSize) {
      continue;  // beyond the wall there is nothing to read or to clear
    }
    const uint8_t code = ctx.state.map.at(static_cast<int>(cx), static_cast<int>(cy));
    if (isMineCode(code) && code != ownMine) {
      ++count;
      ctx.state.map.set(static_cast<int>(cx), static_cast<int>(cy),
                        static_cast<uint8_t>(kGroundLight + ctx.rng.random(2)));
    }
  } while (length > travelled);
  return count;
}

void firstMovementStep(Context& ctx, int player, TankCodeSpots& spots) {
  if (!validPlayer(player)) return;
  PlayerRecord& p = ctx.state.players[player];
  if (p.accountId <= 0) return;
  p.speed = p.targetSpeed;
  if (p.speed == 0 || p.tankX == 0) return;

  addScore(p, kDrivingPoints);
  int16_t dx = 0;
  int16_t dy = 0;
  legOffsets(p.heading, p.speed / kFirstLegDivisor, dx, dy);

  ctx.state.map.set(p.tankX, p.tankY, p.groundUnderTank);
  spots[player].onMap = false;
  travel(ctx, player, dx, dy, p.heading);
  if (clampToArena(ctx)) {
    applyDamage(ctx, player, wallCollisionKind(p.speed), spots[player]);
    stopTank(p);
    if (p.tankX == 0) return;
    // Stopped at the wall: the tank stands there for the rest of the turn.
    putOnMap(ctx, player, spots[player]);
  }
  sweepForMines(ctx, player, spots[player]);
  takeWorkPosition(ctx, p);
}

void secondMovementStep(Context& ctx, int player, TankCodeSpots& spots) {
  if (!validPlayer(player)) return;
  PlayerRecord& p = ctx.state.players[player];
  if (p.speed == 0 || p.accountId <= 0 || p.tankX == 0) return;

  // A crippled engine can no longer keep up the ordered speed.
  if (p.sysEngine == 1 && p.targetSpeed > 2) {
    p.speed = 2;
    p.targetSpeed = 2;
  }
  if (p.sysEngine == 0 && p.targetSpeed > 1) {
    p.speed = 1;
    p.targetSpeed = 1;
  }
  int16_t dx = 0;
  int16_t dy = 0;
  legOffsets(p.heading, p.speed * kSecondLegShare, dx, dy);
  travel(ctx, player, dx, dy, p.heading);
  if (clampToArena(ctx)) {
    applyDamage(ctx, player, wallCollisionKind(p.speed), spots[player]);
    stopTank(p);
    if (p.tankX == 0) return;
  }
  sweepForMines(ctx, player, spots[player]);
  takeWorkPosition(ctx, p);
  if (ctx.newX > 0) putOnMap(ctx, player, spots[player]);
}

void dailyReset(PlayerRecord& p) {
  p.shotsToday = 0;
  p.repairsToday = 0;
  p.resultsSeen = 0;
  p.abmLaunchedToday = 0;
}

void resupply(Context& ctx, PlayerRecord& p) {
  if (p.baseX == 0) return;
  if (distance(p.tankX, p.tankY, p.baseX, p.baseY) >= kResupplyReach) return;
  if (p.speed >= kResupplySpeedLimit) return;
  p.mines =
      filledTo(p.mines, ctx.settings[Setting::minesResupply], ctx.settings[Setting::minesMax]);
  p.shells =
      filledTo(p.shells, ctx.settings[Setting::shellsResupply], ctx.settings[Setting::shellsMax]);
  p.riscsLeft =
      filledTo(p.riscsLeft, ctx.settings[Setting::riscsResupply], ctx.settings[Setting::riscsMax]);
}

}  // namespace krm
