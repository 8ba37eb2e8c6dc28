/*
 * Fills a RobotView for the current player in two stages: status, messages and player scan first,
 * then radar, tracking and strikes once the game has started. The shell ranges come from outside:
 * shellRangeTable computes them, and buildRobotView passes them on only while the ITS works.
 */
#include "robots/view.h"

#include "sim/geometry.h"
#include "sim/systems.h"
#include "state/seating.h"

namespace krm {

namespace {

// A strike this close to the own base reads as a missile aimed at it.
constexpr double kBaseThreatKm = 12;

void seeStrikes(const World& world, RobotView& v) {
  const PlayerRecord& me = world.me();
  const StrikeList& list = world.state.turn.strikeList;
  for (int k = 0; k < kStrikeSlots; ++k) {
    const uint8_t x = list[2 * k];
    const uint8_t y = list[2 * k + 1];
    if (x == 0 || y == 0) continue;
    const long long d = roundHalfAway(distance(me.tankX, me.tankY, x, y));
    // One strike this close blanks the whole list, even sightings already added from earlier
    // slots, and ends the scan.
    if (d < kStrikeRadiationRange) {
      v.strikes.clear();
      return;
    }
    if (d >= kStrikeSightRange) continue;
    // Distances are rounded twice: 44.6 km becomes 45, then 4.5 becomes 5, so 50 is reported.
    v.strikes.push_back(
        {roundHalfAway(static_cast<double>(d) / 10.0) * 10, bearing(me.tankX, me.tankY, x, y)});
    // The base reports what landed on its doorstep.
    if (me.baseX > 0 && distance(me.baseX, me.baseY, x, y) <= kBaseThreatKm) {
      v.baseUnderFire = true;
    }
  }
}

}  // namespace

// shellRange reads the elevation from the current player's record, so each angle is written there
// in turn and the real one put back afterwards. Entries below 5 stay 0.
RangeTable shellRangeTable(World& world) {
  RangeTable table{};
  PlayerRecord& me = world.me();
  const int16_t kept = me.turretElevation;
  for (int e = kLowestElevation; e <= kHighestElevation; ++e) {
    me.turretElevation = static_cast<int16_t>(e);
    table[e] = shellRange(world) / 1000;
  }
  me.turretElevation = kept;
  return table;
}

RobotView buildRobotView(World& world, const RangeTable& ranges) {
  RobotView v;
  const GameState& s = world.state;
  v.slot = s.currentPlayer;
  v.name = world.myName();
  v.day = s.turn.dayError ? 0 : s.turn.day;
  v.own = world.me();
  v.itsWorks = working(v.own.sysTracking);
  if (v.itsWorks) v.shellRangeKm = ranges;
  v.speeds = speedEntryRange(world, v.own);
  v.shotsLeftToday = std::max(0, world.settings[Setting::gunHeatLimit] + 1 - v.own.shotsToday);
  for (int i = 1; i <= kMessageSlots; ++i) {
    const MessageRecord& m = s.messages[i];
    if (m.recipient == v.slot) v.messages.push_back({m.sender, m.text});
  }
  // The text must match the mine line that applyDamage composes, word for word and in case.
  v.hitByMine = s.turn.resultLog.find(v.name + "'s tank suffered Moderate damage from a mine!") !=
                std::string::npos;
  v.started = gameStarted(s, world.settings);
  for (int i = 1; i <= kPlayerSlots; ++i) {
    const PlayerRecord& p = s.players[i];
    if (v.started) v.scores[i] = p.score;
    if (p.accountId <= 0) continue;
    v.scan[i] = {true, s.names[i], damageClassOf(levelSum(p)), p.baseX == 0};
  }
  if (!v.started) return v;
  v.radar = radarContacts(world);
  v.tracking = trackingContacts(world);
  if (!s.turn.strikeListError) seeStrikes(world, v);
  return v;
}

}  // namespace krm
