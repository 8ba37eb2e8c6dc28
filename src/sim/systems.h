// The nine systems of a tank: one table of what each system is, and the orders in which the
// rules visit them.
#pragma once

#include <array>
#include <cstdint>

#include "state/records.h"
#include "state/settings.h"

namespace krm {

// A system works at level 2 or more; at 1 it is damaged (out of action, and it cannot fail
// any further), at 0 destroyed. A system at exactly 2 works, but sensors read it unreliably.
constexpr uint8_t kWorkingLevel = 2;
constexpr bool working(uint8_t level) {
  return level >= kWorkingLevel;
}

enum class SystemId : uint8_t {
  cannon,
  engine,
  radar,
  tracking,
  navigation,
  turret,
  damageControl,
  risc,
  mineDropper,
};
constexpr int kSystemCount = 9;

struct TankSystem {
  SystemId id;
  uint8_t PlayerRecord::*level;
  const char* statusLabel;    // its line of the systems status, up to the level
  char repairKey;             // the key that orders its repair in damage control
  Setting resetLevel;         // its level in a new game
  Setting fullLevel;          // its full level (100 %), where repairs stop
  const char* failureReport;  // what the crew says when the daily test finds it failed
};

// In the order of the settings (and of the repair checks of damage control).
constexpr std::array<TankSystem, kSystemCount> kTankSystems = {{
    {SystemId::cannon, &PlayerRecord::sysCannon, "[M]ain Cannon            :  ", 'M',
     Setting::initCannon, Setting::maxCannon, "Cannon control systems have failed, sir!"},
    {SystemId::engine, &PlayerRecord::sysEngine, "[E]ngine and Drivetrain  :  ", 'E',
     Setting::initEngine, Setting::maxEngine, "Drive systems have failed, sir!"},
    {SystemId::radar, &PlayerRecord::sysRadar, "[R]adar Systems          :  ", 'R',
     Setting::initRadar, Setting::maxRadar, "Radar systems have failed, sir!"},
    {SystemId::tracking, &PlayerRecord::sysTracking, "[I]ntellegent Tracking   :  ", 'I',
     Setting::initTracking, Setting::maxTracking, "ITS has shut down, sir!"},
    {SystemId::navigation, &PlayerRecord::sysNavigation, "[N]avagation Computer    :  ", 'N',
     Setting::initNavigation, Setting::maxNavigation, "Navagation computer is down, sir!"},
    {SystemId::turret, &PlayerRecord::sysTurret, "[T]urret Drives          :  ", 'T',
     Setting::initTurret, Setting::maxTurret, "Turret motors are jammed, sir!"},
    {SystemId::damageControl, &PlayerRecord::sysDamageControl, "Damage [C]ontrol/Repairs :  ", 'C',
     Setting::initDamageControl, Setting::maxDamageControl, "Damage control overloading, sir!"},
    {SystemId::risc, &PlayerRecord::sysRisc, "Rocket-boosted Ir [S]can :  ", 'S', Setting::initRisc,
     Setting::maxRisc, "RISC systems have shorted, sir!"},
    {SystemId::mineDropper, &PlayerRecord::sysMineDropper, "Mine [D]ropper           :  ", 'D',
     Setting::initMineDropper, Setting::maxMineDropper, "Mine-dropper failure, sir!"},
}};

constexpr const TankSystem& tankSystem(SystemId id) {
  return kTankSystems[static_cast<size_t>(id)];
}

using SystemOrder = std::array<SystemId, kSystemCount>;

// The lines of the systems status.
constexpr SystemOrder kStatusOrder = {
    SystemId::cannon, SystemId::mineDropper, SystemId::engine,
    SystemId::radar,  SystemId::tracking,    SystemId::navigation,
    SystemId::turret, SystemId::risc,        SystemId::damageControl};
// The order in which the hits of a damage event are drawn; a mine reaches the first five.
constexpr SystemOrder kHitDrawOrder = {
    SystemId::mineDropper, SystemId::engine,   SystemId::risc,
    SystemId::navigation,  SystemId::tracking, SystemId::turret,
    SystemId::radar,       SystemId::cannon,   SystemId::damageControl};
// The daily failure test.
constexpr SystemOrder kFailureTestOrder = {
    SystemId::radar,    SystemId::damageControl, SystemId::navigation,
    SystemId::engine,   SystemId::risc,          SystemId::mineDropper,
    SystemId::tracking, SystemId::turret,        SystemId::cannon};

// The nine levels added up.
inline int levelSum(const PlayerRecord& p) {
  int sum = 0;
  for (const TankSystem& s : kTankSystems) sum += p.*s.level;
  return sum;
}

}  // namespace krm
