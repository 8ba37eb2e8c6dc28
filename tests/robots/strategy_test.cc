// What the normal level does with what it sees; the views are built by hand, as the strategy
// gets nothing else.
#include "robots/strategy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/geometry.h"
#include "support/test_world.h"

namespace krm::test {
namespace {

struct Fixture {
  Fixture() {
    w.seat(1, robotAccount(1), "Patton", 100, 100);
    w.become(1);
    view = buildRobotView(w.ctx, shellRangeTable(w.ctx));
    for (const TankSystem& s : kTankSystems) {
      rules.fullLevel[static_cast<size_t>(s.id)] = w.settings[s.fullLevel];
    }
    rules.repairCapacity = 3;
    rules.shellRadiusKm = w.settings[Setting::blastRadiusShell];
  }
  TestWorld w;
  RobotView view;
  RobotRules rules;
  Random rng{1};
};

// Where a shell of the turret order lands, in km east and north of the tank.
std::pair<double, double> impact(const RobotView& v, const TurretOrder& t) {
  const int a = (v.own.heading + t.rotation) % 360;
  const double r = v.shellRangeKm[t.elevation];
  return {cosDegrees(a) * r, sinDegrees(a) * r};
}

TEST(NormalLevel, LeadsAMovingTargetByItsFirstLeg) {
  Fixture f;
  f.view.own.heading = 90;
  // Ten km due north (90 degrees off a heading of 0 is north here: heading 90, bearing 0),
  // driving east at 30 km/h: six km on before the strikes.
  f.view.tracking = {TrackingContact{2, 10.0, 0, 0, 30}};
  const Orders o = normalOrders(f.view, f.rules, f.rng);
  ASSERT_TRUE(o.turret);
  EXPECT_GT(o.shells, 0);
  const auto [east, north] = impact(f.view, *o.turret);
  EXPECT_NEAR(east, 6, 1.5);
  EXPECT_NEAR(north, 10, 1.5);
  // A radar contact alone has no heading to lead by: aimed where it stands.
  Fixture g;
  g.view.own.heading = 90;
  g.view.radar = {RadarContact{2, 0, 10.0}};
  const Orders p = normalOrders(g.view, g.rules, g.rng);
  ASSERT_TRUE(p.turret);
  const auto [e2, n2] = impact(g.view, *p.turret);
  EXPECT_NEAR(e2, 0, 1.5);
  EXPECT_NEAR(n2, 10, 1.5);
}

TEST(NormalLevel, WithoutItsTrackingSystemItHoldsItsFire) {
  Fixture f;
  f.view.itsWorks = false;
  f.view.radar = {RadarContact{2, 0, 10.0}};
  EXPECT_EQ(normalOrders(f.view, f.rules, f.rng).shells, 0);
}

TEST(NormalLevel, TurnsOutOfAMineField) {
  Fixture f;
  f.view.own.heading = 90;
  f.view.own.targetSpeed = 30;
  f.view.hitByMine = true;
  const Orders o = normalOrders(f.view, f.rules, f.rng);
  ASSERT_TRUE(o.course);
  EXPECT_TRUE(o.course->heading == 0 || o.course->heading == 180) << o.course->heading;
}

TEST(NormalLevel, RepairsWeaponsAndSensorsFirstWithinTheCapacity) {
  Fixture f;
  f.view.own.sysRisc = 1;
  f.view.own.sysCannon = 8;
  f.view.own.sysRadar = 9;
  const Orders o = normalOrders(f.view, f.rules, f.rng);
  EXPECT_EQ(o.repairs, (std::vector<RepairKeys>{{'M', 2}, {'R', 1}}));
  f.view.own.repairsToday = 1;
  EXPECT_TRUE(normalOrders(f.view, f.rules, f.rng).repairs.empty());
}

TEST(NormalLevel, AnswersFireNearItsBaseWithTheBaseMissile) {
  Fixture f;
  f.view.radar = {RadarContact{2, 0, 25.0}};
  EXPECT_FALSE(normalOrders(f.view, f.rules, f.rng).missile);  // far off, no threat
  f.view.baseUnderFire = true;
  const Orders o = normalOrders(f.view, f.rules, f.rng);
  ASSERT_TRUE(o.missile);
  f.view.own.abmLaunchedToday = 1;
  EXPECT_FALSE(normalOrders(f.view, f.rules, f.rng).missile);
}

TEST(BothLevels, NeverOrderASpeedTheCommandWouldRefuse) {
  for (RobotLevel level : {RobotLevel::easy, RobotLevel::normal}) {
    for (int speed : {0, 5, 30, 60}) {
      for (uint8_t engine : {0, 1, 2, 10}) {
        Fixture f;
        f.view.own.speed = static_cast<uint8_t>(speed);
        f.view.own.sysEngine = engine;
        f.view.speeds = speedEntryRange(f.w.ctx, f.view.own);
        const Orders o = ordersFor(level, f.view, f.rules, f.rng);
        if (!o.course) continue;
        EXPECT_GE(o.course->speed, f.view.speeds.lo);
        EXPECT_LE(o.course->speed, f.view.speeds.hi);
        EXPECT_GE(o.course->heading, 0);
        EXPECT_LE(o.course->heading, 359);
      }
    }
  }
}

}  // namespace
}  // namespace krm::test
