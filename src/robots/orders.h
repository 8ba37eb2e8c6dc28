// A computer commander's orders for the day, and their application through the menu's own
// commands: each order is typed, as its keys, into the command that a caller would use, on a
// door with no caller. Every limit of a command therefore holds for a computer commander too.
// The repair order goes through damage control's own rules as runs of keys, without the
// systems status that the command draws at every key: its cost follows what it changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/damage_control.h"
#include "sim/world.h"

namespace krm {

struct CourseOrder {
  int heading = 0;  // 0..359
  int speed = 0;
};
struct TurretOrder {
  int rotation = 0;   // 0..359, off the heading
  int elevation = 5;  // 5..45
};
struct Target {
  int x = 0;
  int y = 0;
};
struct MessageOrder {
  std::string to;  // the commander's name
  std::string text;
};

// In the order they are given: repairs, turret, shells, mines, missile, destruct, course,
// message. The shells go along the heading the tank has before the course order.
struct Orders {
  // Damage control keys in runs, one raise a key (M, D, E, R, I, N, T, C, S).
  std::vector<RepairKeys> repairs;
  std::optional<TurretOrder> turret;
  int shells = 0;
  bool mine = false;
  std::optional<Target> missile;
  bool destruct = false;
  std::optional<CourseOrder> course;
  std::optional<MessageOrder> message;
};

// Gives the orders as the current player. Returns "" when every order was carried out, else
// what was refused (an order that its command did not take as given).
std::string applyOrders(World& world, const Orders& orders);

}  // namespace krm
