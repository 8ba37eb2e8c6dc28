// What a computer commander can know: only what its sensors show.
#include <gtest/gtest.h>

#include "robots/orders.h"
#include "robots/view.h"
#include "support/test_world.h"

namespace krm::test {
namespace {

bool inView(const RobotView& v, int slot) {
  for (const RadarContact& c : v.radar) {
    if (c.slot == slot) return true;
  }
  for (const TrackingContact& c : v.tracking) {
    if (c.slot == slot) return true;
  }
  return false;
}

TEST(RobotView, ATankBeyondRadarRangeIsNotInTheView) {
  struct Case {
    int dy;
    bool seen;
  };
  for (const Case& c : {Case{20, true}, Case{39, true}, Case{41, false}, Case{90, false}}) {
    SCOPED_TRACE(c.dy);
    TestWorld w;
    w.seat(1, 32758, "Patton", 100, 60);
    w.seat(2, 1002, "ALICE", 100, 60 + c.dy);
    w.become(1);
    const RobotView v = buildRobotView(w.ctx, shellRangeTable(w.ctx));
    EXPECT_EQ(inView(v, 2), c.seen);
    // The player scan names every commander, but no position of any.
    EXPECT_TRUE(v.scan[2].present);
  }
}

TEST(RobotView, BrokenSensorsShowNothing) {
  TestWorld w;
  PlayerRecord& me = w.seat(1, 32758, "Patton", 100, 60);
  w.seat(2, 1002, "ALICE", 100, 70);
  w.become(1);
  me.sysRadar = 1;
  me.sysTracking = 0;
  const RobotView v = buildRobotView(w.ctx, shellRangeTable(w.ctx));
  EXPECT_FALSE(inView(v, 2));
  EXPECT_FALSE(v.itsWorks);
}

// Orders go through the menu's commands, so their limits hold: a gun that overheats, a
// missile a day, a speed the order cannot take.
TEST(RobotOrders, TheCommandsLimitsRefuseWhatACallerCouldNotDo) {
  TestWorld w;
  PlayerRecord& me = w.seat(1, 32758, "Patton", 100, 100);
  w.become(1);
  Orders fire;
  fire.turret = TurretOrder{90, 30};
  fire.shells = w.settings[Setting::gunHeatLimit] + 1;
  EXPECT_EQ(applyOrders(w.ctx, fire), "");
  EXPECT_EQ(me.shotsToday, fire.shells);
  Orders more;
  more.shells = 1;
  EXPECT_EQ(applyOrders(w.ctx, more), "shell");

  Orders missile;
  missile.missile = Target{50, 50};
  EXPECT_EQ(applyOrders(w.ctx, missile), "");
  EXPECT_EQ(applyOrders(w.ctx, missile), "missile");

  Orders tooFast;
  tooFast.course = CourseOrder{0, me.speed + w.settings[Setting::speedIncreaseMax] + 1};
  EXPECT_EQ(applyOrders(w.ctx, tooFast), "course");
  Orders ok;
  ok.course = CourseOrder{45, 5};
  ok.repairs = {{'M', 1}};
  me.sysCannon = 3;
  EXPECT_EQ(applyOrders(w.ctx, ok), "");
  EXPECT_EQ(me.heading, 45);
  EXPECT_EQ(me.sysCannon, 4);
  EXPECT_EQ(me.repairsToday, 1);
  // What the orders typed never reaches the caller's screen.
  EXPECT_EQ(w.term.takeOutput(), "");
}

}  // namespace
}  // namespace krm::test
