#include "robots/robot_turn.h"

#include <exception>
#include <string>

#include "base/io_error.h"
#include "commands/damage_control.h"
#include "door/notice.h"
#include "robots/orders.h"
#include "robots/strategy.h"
#include "robots/view.h"
#include "sim/daily_turn.h"
#include "sim/damage.h"
#include "sim/systems.h"

namespace krm {

namespace {

RobotRules rulesFor(const World& world) {
  RobotRules r;
  for (const TankSystem& s : kTankSystems) {
    r.fullLevel[static_cast<size_t>(s.id)] = world.settings[s.fullLevel];
  }
  r.repairCapacity = repairCapacity(world, world.me());
  r.shellRadiusKm = world.settings[Setting::blastRadiusShell];
  return r;
}

// One commander's turn as a visit would take it; "" when done, else why it was skipped.
std::string takeTurn(World& world, const RobotEntry& entry, const RangeTable& ranges,
                     const Strategy& strategy) {
  PlayerRecord& me = world.me();
  if (me.tankX == 0) return "";  // a destroyed tank has no turn
  if (me.resultsSeen == 0) {
    me.resultsSeen = 1;
    dailySystemChecks(world);
  }
  const RobotView view = buildRobotView(world, ranges);
  // Read, as the menu delivers them to a caller.
  for (int i = 1; i <= kMessageSlots; ++i) {
    if (world.state.messages[i].recipient == entry.slot) world.state.messages[i] = MessageRecord{};
  }
  Random strategyRng(robotSeed(world.state, entry.slot));
  Orders orders = strategy(entry.level, view, rulesFor(world), strategyRng);
  // Before the game has started the menu offers damage control alone of the orders.
  if (!view.started) {
    Orders repairsOnly;
    repairsOnly.repairs = orders.repairs;
    orders = repairsOnly;
  }
  const std::string refused = applyOrders(world, orders);
  return refused.empty() ? "" : "order refused: " + refused;
}

}  // namespace

uint32_t robotSeed(const GameState& state, int slot) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t byte) {
    h ^= byte & 0xFF;
    h *= 16777619u;
  };
  mix(static_cast<uint32_t>(slot));
  mix(static_cast<uint32_t>(state.turn.day));
  for (int i = 1; i <= kPlayerSlots; ++i) {
    mix(state.players[i].baseX);
    mix(state.players[i].baseY);
  }
  return h;
}

void runRobotTurns(World& world, const RobotRoster& roster, const RobotNote& note) {
  runRobotTurns(world, roster, note, ordersFor);
}

void runRobotTurns(World& world, const RobotRoster& roster, const RobotNote& note,
                   const Strategy& strategy) {
  const int16_t caller = world.state.currentPlayer;
  std::optional<RangeTable> ranges;
  for (const RobotEntry& entry : roster.entries) {
    if (!entry.on || !seated(world.state, entry)) continue;
    world.state.currentPlayer = static_cast<int16_t>(entry.slot);
    if (!ranges) ranges = shellRangeTable(world);
    // Kept whole, so that a commander whose turn fails leaves no half of its orders behind.
    const GameState before = world.state;
    const uint32_t seed = world.rng.seed();
    std::string fault;
    try {
      fault = takeTurn(world, entry, *ranges, strategy);
    } catch (const std::exception& e) {
      fault = std::string("strategy fault: ") + e.what();
    }
    if (!fault.empty()) {
      world.state = before;
      world.rng.reseed(seed);
      note("computer commander " + std::to_string(entry.slot) + " skipped today: " + fault);
    }
  }
  world.state.currentPlayer = caller;
}

bool runDailyTurnAndRobots(World& world, const std::filesystem::path& dir,
                           const TurnProgress& progress, const RobotNote& note) {
  if (!runDailyTurn(world, progress)) return false;
  RobotRoster roster;
  try {
    roster = readRoster(dir);
  } catch (const IoError& e) {
    // The turn and its save go on; the commanders wait for a roster that can be read.
    note(std::string("computer commanders skipped today: ") + e.what());
    return true;
  }
  if (!roster.entries.empty()) runRobotTurns(world, roster, note);
  return true;
}

bool refuseRobotAccount(Door& door, const std::filesystem::path& dir) {
  bool refused = false;
  try {
    refused = isRobotAccount(readRoster(dir), door.session.callerAccount);
  } catch (const IoError&) {
    // Which slots are commanders' is not known: none of their accounts gets in.
    const int16_t a = door.session.callerAccount;
    refused = a > kRobotAccountBase && a <= kRobotAccountBase + kPlayerSlots;
  }
  if (!refused) return false;
  writeNotice(door, "That account number belongs to a computer commander of this game.");
  return true;
}

}  // namespace krm
