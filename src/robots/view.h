// What a computer commander knows of the game: what its commander could see at the menu.
//
// A RobotView is built only by buildRobotView, from the functions that the menu's own screens
// use: the tank's own record (T, S), the radar and tracking scans (R, I), the player scan (P),
// the scores (V), the strikes of the last turn in sight (*), the messages to it and the day's
// results. A strategy gets a const RobotView and nothing else of the game, so it cannot reach
// a tank its sensors do not show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/navigation.h"
#include "sim/sensing.h"
#include "sim/world.h"

namespace krm {

// The ITS report of the shell's range at each elevation the turret takes (5..45 degrees).
constexpr int kLowestElevation = 5;
constexpr int kHighestElevation = 45;
using RangeTable = std::array<double, kHighestElevation + 1>;  // km, [5..45]
RangeTable shellRangeTable(World& world);

struct ScanLine {  // one line of the player scan
  bool present = false;
  std::string name;
  DamageClass damage = DamageClass::none;
  bool baseDestroyed = false;
};

struct SeenMessage {
  int sender = 0;
  std::string text;
};

struct StrikeInSight {
  long long km = 0;  // to the nearest ten
  int16_t bearing = 0;
};

struct RobotView {
  int slot = 0;
  // The game has its minimum of commanders: the full menu is open. Before that the menu has
  // only the status screens, the player scan and damage control, so the view holds no
  // radar, tracking, strikes or scores, and only repairs are carried out.
  bool started = true;
  std::string name;
  int day = 0;       // the day of the month of the last turn
  PlayerRecord own;  // the tank's own record, as the status screens show it
  bool itsWorks = false;
  RangeTable shellRangeKm{};  // only when the ITS works
  SpeedRange speeds;          // what the course and speed order takes now
  int shotsLeftToday = 0;     // before the gun overheats
  std::vector<RadarContact> radar;
  std::vector<TrackingContact> tracking;
  std::array<ScanLine, kPlayerSlots + 1> scan{};
  std::array<int32_t, kPlayerSlots + 1> scores{};
  std::vector<StrikeInSight> strikes;
  std::vector<SeenMessage> messages;
  bool hitByMine = false;      // the day's results tell of a mine under this tank
  bool baseUnderFire = false;  // a strike of the last turn came down near the own base
};

// The view of the current player (world.state.currentPlayer), with the draws its scans make.
RobotView buildRobotView(World& world, const RangeTable& ranges);

}  // namespace krm
