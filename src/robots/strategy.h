// The two levels of computer commander: each turns what its commander sees into the day's
// orders, and nothing else. Deterministic for a view and a generator state.
//
// easy: drives about at random, fires one rough shot at what its radar shows, repairs the
//   first damaged system it finds; never uses mines or the base missile.
// normal: hunts the nearest tank its sensors show, leads a moving target by the first leg of
//   its move, closes to a good firing range, turns out of a mine field it drove into, repairs
//   weapons and sensors first, goes home to its base to fill up and repair, and answers fire
//   near its base with the base missile.
#pragma once

#include "robots/orders.h"
#include "robots/roster.h"
#include "robots/view.h"
#include "sim/systems.h"
#include "state/random.h"

namespace krm {

// What a strategy knows of the rules: the full level of each system (the 100 % of the systems
// status), and how many raises a repair order has now, as damage control tells them.
struct RobotRules {
  std::array<int, kSystemCount> fullLevel{};
  int repairCapacity = 0;
  int shellRadiusKm = 0;
};

Orders easyOrders(const RobotView& view, const RobotRules& rules, Random& rng);
Orders normalOrders(const RobotView& view, const RobotRules& rules, Random& rng);
Orders ordersFor(RobotLevel level, const RobotView& view, const RobotRules& rules, Random& rng);

}  // namespace krm
