/*
 * Turns a damage kind into hits on a tank's nine systems, logs the outcome and takes a destroyed
 * tank off the map. applyDamage gets the hits from effectOf, lets placeHits spend them on a copy
 * of the levels, then stores that back. The daily failure test lowers the same levels but hands
 * its reports to the caller instead of the log.
 */
#include "sim/damage.h"

#include <algorithm>

#include "sim/geometry.h"
#include "sim/systems.h"

namespace krm {

namespace {

constexpr size_t kLogLineMax = 255;  // a log line is a short string

struct DamageEffect {
  const char* text;  // nullptr: the kind writes no "suffered" line
  int hitCount;
  int targetSystems;  // how many systems, in draw order, a hit is drawn among
};

DamageEffect effectOf(uint8_t kind) {
  switch (kind) {
    case 0:
      return {nullptr, 0, 0};
    case 1:
      return {" slight damage.", 1, 9};
    case 2:
      return {" minor damage from debris.", 2, 9};
    case 3:
      return {" light shock damage!", 3, 9};
    case 4:
      return {" Moderate blast damage!", 4, 9};
    case 5:
      return {" HEAVY damage!", 5, 9};
    case kDamageMine:
      return {" Moderate damage from a mine!", 4, 5};
    case kDamageBaseDestroyed:
      return {nullptr, 0, 0};
    default:
      break;
  }
  // Kinds outside the table carry their hit count themselves: 12 means 12 hits, while wall kinds
  // count from 240, so 243 means 3.
  if (kind >= kDamageWallFirst) return {" damage from wall collision!", kind - 240, 9};
  return {" MASSIVE DAMAGE!", kind, 9};
}

bool allZero(const std::array<int, 10>& levels, int upTo) {
  for (int j = 1; j <= upTo; ++j) {
    if (levels[j] != 0) return false;
  }
  return true;
}

// A draw on a system already at 0 does not count and is repeated. If a mine's four hits meet
// levels 1, 0, 0, 0, 0 in the first five, the first hit empties that group and the other three are
// drawn among all nine; without that widening the loop would never end.
void placeHits(World& ctx, std::array<int, 10>& levels, int hitCount, int targetSystems) {
  int placed = 0;
  while (placed < hitCount) {
    const int j = ctx.rng.random(targetSystems) + 1;
    bool hit = true;
    levels[j] -= 1;
    if (levels[j] < 0) {
      levels[j] = 0;
      hit = false;
    }
    // Once the lower group is gone a mine's blast reaches the rest of the tank.
    if (targetSystems == 5 && allZero(levels, 5)) targetSystems = 9;
    // Nothing left to hit: the remaining hits are spent on a wreck.
    if (allZero(levels, 9)) hit = true;
    if (hit) ++placed;
  }
}

}  // namespace

TankCodeSpots spotsAtTanks(const GameState& state) {
  TankCodeSpots spots{};
  for (int i = 1; i <= kPlayerSlots; ++i) {
    spots[i] = {true, state.players[i].tankX, state.players[i].tankY};
  }
  return spots;
}

bool applyDamage(World& ctx, int player, uint8_t kind) {
  if (!isPlayerSlot(player)) return false;
  const PlayerRecord& p = ctx.state.players[player];
  return applyDamage(ctx, player, kind, TankCodeSpot{true, p.tankX, p.tankY});
}

bool applyDamage(World& ctx, int player, uint8_t kind, const TankCodeSpot& spot) {
  if (kind == kDamageNone || !isPlayerSlot(player)) return false;
  reseedFromClock(ctx.rng, ctx.clock);

  PlayerRecord& p = ctx.state.players[player];
  const std::string& name = ctx.state.names[player];
  const DamageEffect effect = effectOf(kind);

  if (kind == kDamageBaseDestroyed) {
    appendResult(ctx, name + "'s base was DESTROYED!");
    ctx.state.map.set(p.baseX, p.baseY, p.groundUnderTank);
    p.baseX = 0;
    return false;
  }

  appendResult(ctx, name + "'s tank suffered" + effect.text);

  std::array<int, 10> levels{};
  // The copy is in draw order, so the five systems a mine reaches first are the head of
  // kHitDrawOrder.
  for (int j = 1; j <= 9; ++j) levels[j] = p.*tankSystem(kHitDrawOrder[j - 1]).level;
  placeHits(ctx, levels, effect.hitCount, effect.targetSystems);
  for (int j = 1; j <= 9; ++j) {
    p.*tankSystem(kHitDrawOrder[j - 1]).level = static_cast<uint8_t>(levels[j]);
  }

  if (!allZero(levels, 9)) return false;
  // A tankX of 0 means the tank was destroyed earlier, as when a second mine on the same path
  // strikes a wreck. A tank lifted off the map has had its ground restored already.
  if (p.tankX > 0 && spot.onMap) ctx.state.map.set(spot.x, spot.y, p.groundUnderTank);
  p.tankX = 0;
  p.targetSpeed = 0;
  p.speed = 0;
  appendResult(ctx, name + "'s tank is destroyed!");
  return true;
}

void appendResult(World& ctx, std::string_view line) {
  ctx.state.turn.resultLog.append(line.substr(0, kLogLineMax));
  ctx.state.turn.resultLog.append("\r\n");
}

bool systemFails(World& ctx, uint8_t level) {
  if (!working(level)) return false;
  // At level 4 the threshold is 74, so draws of 75 to 100 fail the system; from level 6 up it
  // exceeds 100 and no draw can.
  const long long k = roundHalfAway(level * 18.6);
  const int r = ctx.rng.random(101);
  return k < r;
}

std::vector<const char*> dailySystemChecks(World& ctx) {
  std::vector<const char*> reports;
  if (!isPlayerSlot(ctx.state.currentPlayer)) return reports;
  PlayerRecord& p = ctx.me();
  for (SystemId id : kFailureTestOrder) {
    const TankSystem& system = tankSystem(id);
    if (!systemFails(ctx, p.*system.level)) continue;
    reports.push_back(system.failureReport);
    p.*system.level = 1;
    // A failed engine caps both speeds at 2, the same limit secondMovementStep sets for engine
    // level 1.
    if (id == SystemId::engine) {
      p.speed = std::min<uint8_t>(p.speed, 2);
      p.targetSpeed = std::min<uint8_t>(p.targetSpeed, 2);
    }
  }
  return reports;
}

}  // namespace krm
