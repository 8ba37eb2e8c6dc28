#include "robots/strategy.h"

#include <algorithm>
#include <cmath>

#include "sim/geometry.h"
#include "sim/systems.h"

namespace krm {

namespace {

constexpr int kShellsPerDay = 2;    // a computer commander leaves most of the strike table free
constexpr int kHomeShells = 6;      // fewer shells than this: back to the base to fill up
constexpr double kHomeReach = 5;    // km from the base where a tank stops to resupply
constexpr double kFiringRange = 9;  // km the normal level closes to
constexpr int kCruise = 25;
constexpr int kArenaMargin = 8;  // km a patrol keeps from the wall

struct Point {
  double x = 0;
  double y = 0;
};

int normalised(int angle) {
  angle %= 360;
  return angle < 0 ? angle + 360 : angle;
}

Point along(Point from, int angle, double km) {
  return {from.x + cosDegrees(angle) * km, from.y - sinDegrees(angle) * km};
}

Point own(const RobotView& v) {
  return {static_cast<double>(v.own.tankX), static_cast<double>(v.own.tankY)};
}

int bearingTo(Point from, Point to) {
  auto clampCell = [](double c) {
    return static_cast<uint8_t>(std::clamp<long long>(roundHalfAway(c), 1, kArenaSize));
  };
  return bearing(clampCell(from.x), clampCell(from.y), clampCell(to.x), clampCell(to.y));
}

double km(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The speed towards a wish that the course order takes now.
int speedWithin(const RobotView& v, int wish) {
  return std::clamp(wish, v.speeds.lo, v.speeds.hi);
}

// No farther along the heading than the wall minus a margin, for a day's drive.
int safeSpeed(const RobotView& v, int heading, int wish) {
  const Point at = own(v);
  int s = wish;
  while (s > 0) {
    const Point to = along(at, heading, s);
    if (to.x >= kArenaMargin && to.x <= kArenaSize - kArenaMargin && to.y >= kArenaMargin &&
        to.y <= kArenaSize - kArenaMargin) {
      break;
    }
    s -= 5;
  }
  return speedWithin(v, std::max(s, 0));
}

// The elevation whose ITS range is nearest the distance, or 0 when none lands within tolerance.
int elevationFor(const RobotView& v, double distance, double tolerance) {
  int best = 0;
  double miss = tolerance;
  for (int e = kLowestElevation; e <= kHighestElevation; ++e) {
    const double m = std::fabs(v.shellRangeKm[e] - distance);
    if (m < miss) {
      miss = m;
      best = e;
    }
  }
  return best;
}

void aimAt(const RobotView& v, Orders& o, Point target, double tolerance, int shells) {
  if (!v.itsWorks || !working(v.own.sysTurret) || !working(v.own.sysCannon)) return;
  const Point at = own(v);
  const int e = elevationFor(v, km(at, target), tolerance);
  if (e == 0) return;
  o.turret = TurretOrder{normalised(bearingTo(at, target) - v.own.heading), e};
  o.shells = std::min({shells, v.shotsLeftToday, static_cast<int>(v.own.shells)});
}

// Raises in the order given, each system up to its full level, within the capacity.
void repairIn(const RobotView& v, const RobotRules& rules, Orders& o,
              const std::array<SystemId, kSystemCount>& order) {
  if (v.own.repairsToday != 0 || v.own.sysDamageControl == 0) return;
  int left = rules.repairCapacity;
  for (SystemId id : order) {
    const TankSystem& s = tankSystem(id);
    const int missing = rules.fullLevel[static_cast<size_t>(id)] - v.own.*s.level;
    if (left <= 0 || missing <= 0) continue;
    const int raises = std::min(left, missing);
    o.repairs.push_back({s.repairKey, raises});
    left -= raises;
  }
}

Point contactPoint(const RobotView& v, int relBearing, double distance) {
  return along(own(v), normalised(v.own.heading + relBearing), distance);
}

}  // namespace

Orders easyOrders(const RobotView& v, const RobotRules& rules, Random& rng) {
  Orders o;
  if (v.own.tankX == 0) return o;
  repairIn(v, rules, o, kStatusOrder);
  if (!o.repairs.empty()) o.repairs = {{o.repairs.front().key, 1}};
  if (!v.radar.empty()) {
    const RadarContact& c = v.radar.front();
    // A rough shot: the range is guessed to within a few km.
    const double guess = c.km + rng.random(9) - 4;
    aimAt(v, o, contactPoint(v, c.bearing, guess), 3, 1);
  }
  if (working(v.own.sysNavigation) && rng.random(3) == 0) {
    const int heading = rng.random(360);
    o.course = CourseOrder{heading, safeSpeed(v, heading, 10 + rng.random(20))};
  } else {
    o.course = CourseOrder{v.own.heading, safeSpeed(v, v.own.heading, v.own.targetSpeed)};
  }
  return o;
}

Orders normalOrders(const RobotView& v, const RobotRules& rules, Random& rng) {
  Orders o;
  if (v.own.tankX == 0) return o;
  constexpr std::array<SystemId, kSystemCount> kRepairOrder = {
      SystemId::cannon,        SystemId::turret,      SystemId::tracking,
      SystemId::radar,         SystemId::engine,      SystemId::navigation,
      SystemId::damageControl, SystemId::mineDropper, SystemId::risc};
  repairIn(v, rules, o, kRepairOrder);

  const Point at = own(v);
  // The target: the nearest tank that the tracking system shows (it tells heading and speed,
  // so the shot leads it by the first leg of its move); else the nearest radar contact.
  std::optional<Point> target;
  double best = 1e9;
  for (const TrackingContact& c : v.tracking) {
    if (c.km >= best) continue;
    best = c.km;
    target = along(contactPoint(v, c.bearing, c.km), c.heading, c.targetSpeed / 5.0);
  }
  if (!target) {
    for (const RadarContact& c : v.radar) {
      if (c.km >= best) continue;
      best = c.km;
      target = contactPoint(v, c.bearing, c.km);
    }
  }

  if (target) {
    aimAt(v, o, *target, std::max(1, rules.shellRadiusKm) * 0.5, kShellsPerDay);
    if (v.own.baseX > 0 && v.own.abmsLeft > 0 && v.own.abmLaunchedToday == 0 &&
        (v.baseUnderFire || best < kFiringRange + 3)) {
      o.missile = Target{static_cast<int>(std::clamp<long long>(roundHalfAway(target->x), 1, 200)),
                         static_cast<int>(std::clamp<long long>(roundHalfAway(target->y), 1, 200))};
    }
    if (best < 6 && v.own.mines > 0 && working(v.own.sysMineDropper)) o.mine = true;
  }

  // Where to drive: home when low on shells or badly hurt, at the target to firing range,
  // out of a mine field sideways, else on patrol.
  int heading = v.own.heading;
  int speed = kCruise;
  const bool hurt = levelSum(v.own) < 55;
  const Point base{static_cast<double>(v.own.baseX), static_cast<double>(v.own.baseY)};
  if (v.own.baseX > 0 && (v.own.shells < kHomeShells || hurt) && !target) {
    const double d = km(at, base);
    heading = bearingTo(at, base);
    speed = d <= kHomeReach ? 0 : static_cast<int>(std::min(d - 2, 40.0));
  } else if (v.hitByMine) {
    heading = normalised(v.own.heading + (rng.random(2) == 0 ? 90 : -90));
    speed = kCruise;
  } else if (target) {
    const double d = km(at, *target);
    heading = bearingTo(at, *target);
    speed = d > kFiringRange ? static_cast<int>(std::min(d - kFiringRange, 40.0)) : 0;
  } else {
    // Patrol: a day's wandering towards a point of the arena drawn for the day.
    const Point aim{kArenaMargin + rng.random(kArenaSize - 2 * kArenaMargin) + 0.0,
                    kArenaMargin + rng.random(kArenaSize - 2 * kArenaMargin) + 0.0};
    heading = bearingTo(at, aim);
    speed = 30;
  }
  if (!working(v.own.sysNavigation)) heading = v.own.heading;
  o.course = CourseOrder{heading, safeSpeed(v, heading, speed)};
  return o;
}

Orders ordersFor(RobotLevel level, const RobotView& view, const RobotRules& rules, Random& rng) {
  return level == RobotLevel::easy ? easyOrders(view, rules, rng) : normalOrders(view, rules, rng);
}

}  // namespace krm
