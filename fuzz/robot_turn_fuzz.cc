// The computer commanders' turns on an edited world, right after its daily turn.
//
// Whatever the records and settings hold, a strategy's view, its orders and their commands
// must neither crash nor leave another slot current than the caller's.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "robots/robot_turn.h"
#include "sim/daily_turn.h"
#include "state/state_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krm;
  FuzzedDataProvider in(data, size);
  fuzz::EditedWorld edited(in);
  GameState& state = edited.state;
  World& world = edited.world;
  const auto caller = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(0, kPlayerSlots));
  state.currentPlayer = caller;

  RobotRoster roster;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (!in.ConsumeBool()) continue;
    roster.entries.push_back({k, in.ConsumeBool() ? RobotLevel::normal : RobotLevel::easy, true});
    state.players[k].accountId = robotAccount(k);
  }
  try {
    runDailyTurn(world, [](TurnMark) {});
  } catch (const IoError&) {
    return 0;  // a damaged turn file ends the visit before any commander's turn
  }
  int skipped = 0;
  runRobotTurns(world, roster, [&](std::string_view) { ++skipped; });
  fuzz::require(state.currentPlayer == caller, "the caller's slot stays current");
  const std::vector<FileImage> images = saveImages(state);
  fuzz::require(!images.empty(), "the turn's world can be saved");
  return 0;
}
