/*
 * Works out what the strikes stored in the state do to tanks and bases, and what their owners
 * earn. resolveStrikes pairs each owned strike with each tank on the map, turns the distance into
 * a damage value and hands that to applyDamage. resolveBaseMissiles tests the missiles against
 * bases and then empties the slots, so it has to run second: called first, it would leave
 * resolveStrikes nothing to work on.
 */
#include "sim/strikes.h"

#include <algorithm>
#include <limits>

#include "sim/geometry.h"

namespace krm {

namespace {

constexpr uint8_t kOwnBlastHits = 54;  // the tank that sets off its charge, wherever it is
constexpr int kBaseKillPoints = 10000;
constexpr int kStrikeSlotsPerMark = 4;

struct BlastRing {
  long long outerHundredths;  // of a kilometre, inclusive
  uint8_t hits;
};

// Ordered from the inside out, because blastDamage takes the first ring that reaches far enough.
constexpr std::array<BlastRing, 8> kBlastRings = {{
    {200, 147},
    {400, 96},
    {650, 64},
    {800, 43},
    {1000, 28},
    {1200, 14},
    {1450, 11},
    {2000, 8},
}};

bool isTankTarget(const PlayerRecord& p) {
  return p.accountId > 0 && p.tankX > 0;
}

// Each pair of a strike and a tank earns its owner more the closer the tank stands.
long long strikePoints(long long m) {
  // No radius applies here: a strike 12 km away earns 10 * 988 = 9880 points even when its damage
  // is 0.
  return 10 * (1000 - m);
}

void payOwner(World& ctx, int owner, long long points) {
  // A strike slot with a stray owner number still does its damage; there is no one to pay.
  if (isPlayerSlot(owner)) addScore(ctx.state.players[owner], points);
}

}  // namespace

void addScore(PlayerRecord& p, long long points) {
  // Added in 64 bits, so that the sum cannot overflow before it is clamped.
  const long long sum = static_cast<long long>(p.score) + points;
  p.score = static_cast<int32_t>(std::clamp<long long>(sum, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
}

uint8_t bandDamage(const Settings& settings, int m, int radius, Setting firstBand) {
  long long band = 0;
  if (radius < 1) {
    if (m != 0) return 0;
  } else {
    // round(m / radius * 100) in whole numbers, so that exact halves round up as they should.
    band = (200LL * m + radius) / (2LL * radius);
  }
  if (band < 0 || band > 100) return 0;
  // At m = radius the value is 100, which would index an eleventh setting; the cap keeps it in the
  // last band.
  const int index = static_cast<int>(std::min<long long>(band / 10, 9));
  return static_cast<uint8_t>(settings[static_cast<int>(firstBand) + index] & 0xFF);
}

uint8_t blastDamage(double d) {
  // Rounding to hundredths first settles the ring edges: 2.004 km counts as 200 and takes 147
  // hits, 2.01 km as 201 and takes 96.
  const long long hundredths = roundHalfAway(d * 100);
  for (const BlastRing& ring : kBlastRings) {
    if (hundredths <= ring.outerHundredths) return ring.hits;
  }
  return 0;
}

void resolveStrikes(World& ctx, const TankCodeSpots& spots, const TurnProgress& progress) {
  for (int k = 1; k <= kStrikeSlots; ++k) {
    // Counted before the empty slots are skipped, so the number of marks does not depend on how
    // many strikes there are.
    if (k % kStrikeSlotsPerMark == 0) progress(TurnMark::step);
    const ShellRecord& strike = ctx.state.strikes[k];
    if (strike.owner == 0) continue;
    for (int i = 1; i <= kPlayerSlots; ++i) {
      PlayerRecord& target = ctx.state.players[i];
      if (!isTankTarget(target)) continue;
      const double d = distance(strike.x, strike.y, target.tankX, target.tankY);
      const long long m = roundHalfAway(d);
      switch (strike.kind) {
        case kStrikeShell:
          applyDamage(ctx, i,
                      bandDamage(ctx.settings, static_cast<int>(m),
                                 ctx.settings[Setting::blastRadiusShell], Setting::shellDamage00),
                      spots[i]);
          payOwner(ctx, strike.owner, strikePoints(m));
          break;
        case kStrikeMissile:
          applyDamage(
              ctx, i,
              bandDamage(ctx.settings, static_cast<int>(m),
                         ctx.settings[Setting::blastRadiusMissile], Setting::missileDamage00),
              spots[i]);
          payOwner(ctx, strike.owner, strikePoints(m));
          break;
        case kStrikeDestruct:
          // Uses the unrounded distance, unlike the shells and missiles, and pays no points.
          applyDamage(ctx, i, i == strike.owner ? kOwnBlastHits : blastDamage(d), spots[i]);
          break;
        default:
          break;  // an unknown kind of strike lands nowhere
      }
    }
  }
}

void resolveBaseMissiles(World& ctx) {
  const int reach = ctx.settings[Setting::blastRadiusMissile];
  for (int k = 1; k <= kStrikeSlots; ++k) {
    ShellRecord& strike = ctx.state.strikes[k];
    if (strike.kind == kStrikeMissile) {
      for (int i = 1; i <= kPlayerSlots; ++i) {
        const PlayerRecord& p = ctx.state.players[i];
        if (p.baseX == 0) continue;
        // The comparison is strict, so a base exactly at the radius stands. The loop goes on after
        // a hit: one missile can destroy several bases and is paid for each.
        if (distance(strike.x, strike.y, p.baseX, p.baseY) < reach && p.accountId > 0) {
          applyDamage(ctx, i, kDamageBaseDestroyed);
          payOwner(ctx, strike.owner, kBaseKillPoints);
        }
      }
    }
    // Slot 1 fills entries 0 and 1, slot 40 entries 78 and 79. The position has to be copied
    // before the record is reset below.
    ctx.state.turn.strikeList[2 * (k - 1)] = strike.x;
    ctx.state.turn.strikeList[2 * (k - 1) + 1] = strike.y;
    strike = ShellRecord{};
  }
}

}  // namespace krm
