#include "commands/damage_control.h"

#include <algorithm>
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

// Everything a key of a repair order can change.
struct RepairState {
  RepairOrder order;
  std::array<uint8_t, kSystemCount> levels{};
  bool operator==(const RepairState&) const = default;
};

RepairState stateOf(const RepairOrder& order, const PlayerRecord& me) {
  RepairState s{order, {}};
  for (size_t i = 0; i < kTankSystems.size(); ++i) s.levels[i] = me.*kTankSystems[i].level;
  return s;
}

// Right after a key whose level stood at 255: each further key of its run raises nothing
// again, and the pass before it lowers the first level above its full level by one, for
// nothing. Lowers the levels as up to `keys` such keys would, while the key's own level is not
// the one lowered, and returns how many keys that took.
int lowerForBlockedKeys(PlayerRecord& me, const Settings& settings, char key, int keys) {
  int passed = 0;
  while (passed < keys) {
    const TankSystem* first = nullptr;
    for (const TankSystem& s : kTankSystems) {
      if (me.*s.level > settings[s.fullLevel] && me.*s.level > 0) {
        first = &s;
        break;
      }
    }
    if (first == nullptr || first->repairKey == key) break;
    uint8_t& level = me.*first->level;
    const int floor = std::max<int>(settings[first->fullLevel], 0);
    const int lowered = std::min(keys - passed, level - floor);
    level = static_cast<uint8_t>(level - lowered);
    passed += lowered;
  }
  return passed;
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

std::string_view repairRefusal(const PlayerRecord& me) {
  if (me.repairsToday != 0) return "Repairs already in progress, sir!";
  if (me.sysDamageControl == 0) return "Damage control systems inoperative, sir!";
  return "";
}

RepairOrder startRepairOrder(const World& world, const PlayerRecord& me) {
  RepairOrder order;
  order.left = repairCapacity(world, me);
  return order;
}

bool settleRepairs(RepairOrder& order, PlayerRecord& me, const Settings& settings) {
  bool takenBack = false;
  if (order.raised) {
    // A raise is charged only here, one pass later, so that a raise beyond the full level can
    // be taken back for nothing.
    for (const TankSystem& s : kTankSystems) {
      uint8_t& level = me.*s.level;
      // A level of 0 is never lowered, whatever a negative maximum in the settings says.
      if (level > settings[s.fullLevel] && level > 0) {
        level = static_cast<uint8_t>(level - 1);
        takenBack = true;
        break;
      }
    }
    if (!takenBack && order.blocked) takenBack = true;
    if (!takenBack) order.left = static_cast<int16_t>(order.left - 1);
  }
  order.raised = false;
  order.blocked = false;
  return takenBack;
}

bool repairKeyDue(const RepairOrder& order) {
  return !order.quit && order.left > 0;
}

void takeRepairKey(RepairOrder& order, PlayerRecord& me, char key) {
  if (key == 'Q') {
    order.quit = true;
    if (!order.anyChoice) order.aborted = true;
  } else {
    for (const TankSystem& s : kTankSystems) {
      if (s.repairKey != key) continue;
      uint8_t& level = me.*s.level;
      if (level < kLevelFull) {
        level = static_cast<uint8_t>(level + 1);
      } else {
        order.blocked = true;
      }
    }
    order.raised = true;
  }
  order.anyChoice = true;
}

bool finishRepairOrder(const RepairOrder& order, PlayerRecord& me) {
  if (order.aborted) return false;
  me.repairsToday = 1;
  return true;
}

bool typeRepairKeys(const World& world, PlayerRecord& me, std::span<const RepairKeys> keys) {
  long long total = 0;
  for (const RepairKeys& run : keys) total += run.count > 0 ? run.count : 0;
  if (!repairRefusal(me).empty()) return total == 0;
  RepairOrder order = startRepairOrder(world, me);
  bool prompted = false;  // the pass before the prompt ran and the prompt waits for a key
  auto prompt = [&] {
    if (!prompted) settleRepairs(order, me, world.settings);
    prompted = true;
    return repairKeyDue(order);
  };
  long long taken = 0;
  for (const RepairKeys& run : keys) {
    const char key =
        run.key >= 'a' && run.key <= 'z' ? static_cast<char>(run.key - 'a' + 'A') : run.key;
    const bool offered = kRepairOrderKeys.find(key) != std::string_view::npos;
    for (int n = 0; n < run.count; ++n) {
      const bool fresh = !prompted;
      const RepairState before = stateOf(order, me);
      if (!prompt()) {
        finishRepairOrder(order, me);
        return false;
      }
      if (!offered) {
        // The prompt passes over keys it does not offer and waits on.
        taken += run.count - n;
        break;
      }
      takeRepairKey(order, me, key);
      prompted = false;
      ++taken;
      if (order.quit) {
        finishRepairOrder(order, me);
        return taken == total;
      }
      if (order.blocked) {
        const int passed = lowerForBlockedKeys(me, world.settings, key, run.count - n - 1);
        taken += passed;
        n += passed;
        if (passed > 0) continue;
      }
      if (fresh && stateOf(order, me) == before) {
        taken += run.count - n - 1;
        break;
      }
    }
  }
  if (prompt()) {
    // Nobody is left to answer: the order ends as on Q.
    takeRepairKey(order, me, 'Q');
    finishRepairOrder(order, me);
    return false;
  }
  finishRepairOrder(order, me);
  return true;
}

void damageControl(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& me = ctx.me();
  newLine(door);
  const std::string_view refusal = repairRefusal(me);
  if (!refusal.empty()) {
    setColour(door, 2);
    writeLine(door, refusal);
    return;
  }

  RepairOrder order = startRepairOrder(ctx, me);
  for (;;) {
    newLine(door);
    if (settleRepairs(order, me, ctx.settings)) needsNoRepair(door);
    if (!repairKeyDue(order)) break;

    setColour(door, 1);
    writeLine(door,
              "The system can handle up to " + formatNumber(order.left) + " more repair(s), sir.");
    newLine(door);
    showSystemsStatus(ctx);
    newLine(door);
    setColour(door, 5);
    write(door, "Increase which system? (M,D,E,R,I,N,T,C,S, or <Q>uit.) > ");
    // Once the visit is over the answer is Q, which ends the order.
    takeRepairKey(order, me, readChoice(door, kRepairOrderKeys));
    if (order.quit) break;
  }

  newLine(door);
  setColour(door, 6);
  if (finishRepairOrder(order, me)) {
    writeLine(door, "Repairs locked in and working!");
  } else {
    setColour(door, 2);
    writeLine(door, "Aborted, sir.");
  }
}

}  // namespace krm
