// What a tank's sensors make out: the contacts of the radar and of the tracking system, and the
// damage class that a player scan reports. The sensor commands show these; the computer
// commanders see the game only through them.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/world.h"

namespace krm {

constexpr double kRadarReach = 40;
constexpr double kTrackingReach = 30;
// The strikes of the last turn are seen from this far (km, rounded) up to the sight range;
// a nearer one hides them all behind its fallout.
constexpr long long kStrikeRadiationRange = 11;
constexpr long long kStrikeSightRange = 150;

struct RadarContact {
  int slot = 0;
  int16_t bearing = 0;  // relative to the current player's heading; -1 for the same cell
  double km = 0;
};

struct TrackingContact {
  int slot = 0;
  double km = 0;  // overestimated by a damaged tracking system
  int16_t bearing = 0;
  int16_t heading = 0;
  uint8_t targetSpeed = 0;
};

// The current player's radar sweep, in slot order; nothing when the radar does not work. A
// damaged radar loses each contact with a chance of four in ten (a draw per contact in reach).
std::vector<RadarContact> radarContacts(World& world);
// The current player's tracking scan, in slot order; nothing when the system does not work.
std::vector<TrackingContact> trackingContacts(World& world);

// The player scan's classes, from the nine levels added up.
enum class DamageClass { outOfCompetition, critical, heavy, moderate, light, slight, none };
DamageClass damageClassOf(int levelSum);

}  // namespace krm
