/*
 * Turns the current player's radar and tracking levels into lists of the other tanks they make
 * out, and sorts a sum of system levels into a damage class. Both scans share one set of
 * exclusions and draw from world.rng only when their system stands exactly at kWorkingLevel. A
 * draw advances that shared generator, so reordering the tests shifts the draws that follow.
 */
#include "sim/sensing.h"

#include "sim/geometry.h"
#include "sim/systems.h"

namespace krm {

namespace {

double distanceTo(const PlayerRecord& own, const PlayerRecord& other) {
  return distance(own.tankX, own.tankY, other.tankX, other.tankY);
}

int16_t bearingTo(const World& world, const PlayerRecord& own, const PlayerRecord& other) {
  return relativeBearing(world, own.tankX, own.tankY, other.tankX, other.tankY);
}

}  // namespace

std::vector<RadarContact> radarContacts(World& world) {
  std::vector<RadarContact> seen;
  const PlayerRecord& own = world.me();
  if (!working(own.sysRadar)) return seen;
  for (int i = 1; i <= kPlayerSlots; ++i) {
    const PlayerRecord& other = world.state.players[i];
    if (other.accountId <= 0 || i == world.state.currentPlayer || other.tankX == 0) continue;
    const int16_t b = bearingTo(world, own, other);
    const double d = distanceTo(own, other);
    if (d > kRadarReach) continue;
    if (own.sysRadar == kWorkingLevel && world.rng.random(10) >= 6) continue;
    seen.push_back({i, b, d});
  }
  return seen;
}

std::vector<TrackingContact> trackingContacts(World& world) {
  std::vector<TrackingContact> seen;
  const PlayerRecord& own = world.me();
  if (!working(own.sysTracking)) return seen;
  for (int i = 1; i <= kPlayerSlots; ++i) {
    const PlayerRecord& other = world.state.players[i];
    double d = distanceTo(own, other);
    if (i == world.state.currentPlayer || d > kTrackingReach || other.accountId <= 0 ||
        other.tankX == 0) {
      continue;
    }
    // A damaged tracking computer overestimates the range by up to the range itself.
    if (own.sysTracking == kWorkingLevel) {
      // The reach test has already used the true distance, so a tank at 28 km can be reported well
      // beyond kTrackingReach.
      d += world.rng.random(static_cast<int>(roundHalfAway(d)));
    }
    seen.push_back({i, d, bearingTo(world, own, other), other.heading, other.targetSpeed});
  }
  return seen;
}

// Each bound belongs to the worse class: 10 is still critical and 11 heavy, 44 is slight and 45
// none.
DamageClass damageClassOf(int sum) {
  if (sum <= 0) return DamageClass::outOfCompetition;
  if (sum <= 10) return DamageClass::critical;
  if (sum <= 20) return DamageClass::heavy;
  if (sum <= 30) return DamageClass::moderate;
  if (sum <= 37) return DamageClass::light;
  if (sum <= 44) return DamageClass::slight;
  return DamageClass::none;
}

}  // namespace krm
