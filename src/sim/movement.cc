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

// Offsets of one leg along the heading, as magnitudes for travel.
void legOffsets(int16_t heading, double length, int16_t& dx, int16_t& dy) {
  dx = static_cast<int16_t>(roundHalfAway(std::fabs(cosDegrees(heading) * length)));
  dy = static_cast<int16_t>(roundHalfAway(std::fabs(sinDegrees(heading) * length)));
}

void stopTank(PlayerRecord& p) {
  p.speed = 0;
  p.targetSpeed = 0;
}

void putOnMap(World& world, int player, Cell at, TankCodeSpot& spot) {
  PlayerRecord& p = world.state.players[player];
  p.groundUnderTank = world.state.map.at(at.x, at.y);
  world.state.map.set(at.x, at.y, static_cast<uint8_t>(player));
  spot = {true, at.x, at.y};
}

// The mines on the way to `to`, each a damage event; true when one of them destroyed the tank.
bool sweepForMines(World& world, int player, const TankCodeSpot& spot, Cell to) {
  const int n = pathMines(world, player, to);
  bool destroyed = false;
  for (int k = 0; k < n; ++k) destroyed |= applyDamage(world, player, kDamageMine, spot);
  return destroyed;
}

// The leg ends at `at`, which lies in the arena by now; a tank destroyed on the way keeps
// only the row (its x is 0).
void takeWorkPosition(PlayerRecord& p, Cell at, bool destroyed) {
  p.tankX = destroyed ? 0 : static_cast<uint8_t>(std::clamp<int>(at.x, 0, kArenaSize));
  p.tankY = static_cast<uint8_t>(std::clamp<int>(at.y, 0, kArenaSize));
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

int pathMines(World& ctx, int player, Cell to) {
  if (!isPlayerSlot(player)) return 0;
  const PlayerRecord& p = ctx.state.players[player];
  const int x0 = p.tankX;
  const int y0 = p.tankY;
  const double c = cosDegrees(p.heading);
  const double s = sinDegrees(p.heading);
  const double length = distance(x0, y0, to.x, to.y);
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

void firstMovementStep(World& ctx, int player, TankCodeSpots& spots) {
  if (!isPlayerSlot(player)) return;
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
  const Cell to = travel(ctx, player, dx, dy, p.heading);
  const Cell at = clampToArena(to);
  if (at != to) {
    const bool wrecked = applyDamage(ctx, player, wallCollisionKind(p.speed), spots[player]);
    stopTank(p);
    if (wrecked) return;
    // Stopped at the wall: the tank stands there for the rest of the turn.
    putOnMap(ctx, player, at, spots[player]);
  }
  const bool destroyed = sweepForMines(ctx, player, spots[player], at);
  takeWorkPosition(p, at, destroyed);
}

void secondMovementStep(World& ctx, int player, TankCodeSpots& spots) {
  if (!isPlayerSlot(player)) return;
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
  const Cell to = travel(ctx, player, dx, dy, p.heading);
  const Cell at = clampToArena(to);
  if (at != to) {
    const bool wrecked = applyDamage(ctx, player, wallCollisionKind(p.speed), spots[player]);
    stopTank(p);
    if (wrecked) return;
  }
  const bool destroyed = sweepForMines(ctx, player, spots[player], at);
  takeWorkPosition(p, at, destroyed);
  if (!destroyed) putOnMap(ctx, player, at, spots[player]);
}

void dailyReset(PlayerRecord& p) {
  p.shotsToday = 0;
  p.repairsToday = 0;
  p.resultsSeen = 0;
  p.abmLaunchedToday = 0;
}

void resupply(const World& ctx, PlayerRecord& p) {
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
