#include "commands/damage_control.h"

#include <array>
#include <cstdint>
#include <limits>

#include "commands/systems_status.h"
#include "door/format.h"
#include "door/input.h"
#include "door/output.h"
#include "sim/damage.h"
#include "sim/geometry.h"
#include "sim/systems.h"

namespace krm {

namespace {

// Standing still this close to a standing base, the crew works with the base's workshop.
constexpr double kBaseWorkshopReach = 6.0;
constexpr uint8_t kLevelFull = std::numeric_limits<uint8_t>::max();

int16_t clampToInt16(long long v) {
  if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(v);
}

void needsNoRepair(Door& door) {
  setColour(door, 2);
  writeLine(door, "That system does not need repair, sir.");
  newLine(door);
}

}  // namespace

int16_t repairCapacity(const World& ctx, const PlayerRecord& me) {
  const bool atBase = distance(me.tankX, me.tankY, me.baseX, me.baseY) < kBaseWorkshopReach &&
                      me.speed == 0 && me.baseX > 0;
  if (!atBase) return me.sysDamageControl;
  // An odd factor in the settings must not wrap the capacity round.
  return clampToInt16(
      roundHalfAway(ctx.settings[Setting::baseRepairTenths] / 10.0 * me.sysDamageControl));
}

void damageControl(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& me = ctx.me();
  newLine(door);
  if (me.repairsToday != 0) {
    setColour(door, 2);
    writeLine(door, "Repairs already in progress, sir!");
    return;
  }
  if (me.sysDamageControl == 0) {
    setColour(door, 2);
    writeLine(door, "Damage control systems inoperative, sir!");
    return;
  }

  int16_t repairCapacity = krm::repairCapacity(ctx, me);
  int repaired = 0;
  bool anyChoice = false;
  bool aborted = false;
  // A raise that found its level already at the top of the byte: nothing was raised.
  bool raiseBlocked = false;

  do {
    newLine(door);
    // A raise is charged only here, one pass later, so that a raise beyond the full level
    // can be taken back for nothing.
    for (const TankSystem& s : kTankSystems) {
      uint8_t& level = me.*s.level;
      // A level of 0 is never lowered, whatever a negative maximum in the settings says.
      if (repaired == 1 && level > ctx.settings[s.fullLevel] && level > 0) {
        level = static_cast<uint8_t>(level - 1);
        needsNoRepair(door);
        repaired = 0;
      }
    }
    if (repaired == 1 && raiseBlocked) {
      needsNoRepair(door);
      repaired = 0;
    }
    raiseBlocked = false;
    repairCapacity = static_cast<int16_t>(repairCapacity - repaired);
    repaired = 0;
    if (repairCapacity <= 0) break;

    setColour(door, 1);
    writeLine(door, "The system can handle up to " + formatNumber(repairCapacity) +
                        " more repair(s), sir.");
    newLine(door);
    showSystemsStatus(ctx);
    newLine(door);
    setColour(door, 5);
    write(door, "Increase which system? (M,D,E,R,I,N,T,C,S, or <Q>uit.) > ");
    // Once the visit is over the answer is Q, which ends the order.
    const char key = readChoice(door, "MDERINTCQS");

    if (key == 'Q') {
      repairCapacity = 0;
      if (!anyChoice) aborted = true;
    } else {
      for (const TankSystem& s : kTankSystems) {
        if (s.repairKey != key) continue;
        uint8_t& level = me.*s.level;
        if (level < kLevelFull) {
          level = static_cast<uint8_t>(level + 1);
        } else {
          raiseBlocked = true;
        }
      }
    }
    repaired = 1;
    anyChoice = true;
  } while (repairCapacity >= 1);

  newLine(door);
  setColour(door, 6);
  if (!aborted) {
    writeLine(door, "Repairs locked in and working!");
    me.repairsToday = 1;
  } else {
    setColour(door, 2);
    writeLine(door, "Aborted, sir.");
  }
}

}  // namespace krm
