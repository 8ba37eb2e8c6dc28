/*
 * Builds an arena in a fixed order: a blank state, random ground in every cell, the slots from the
 * lowest up, and last the emptied strikes. Each slot is placed and then equipped before the next
 * is drawn, so its base and tank codes are already on the map when later slots look for open
 * ground.
 */
#include "sim/new_arena.h"

#include <cmath>

#include "sim/fresh_slot.h"

namespace krm {

bool baseSpacingOk(const GameState& state, int slot, int spacing) {
  if (slot < 1 || slot > kPlayerSlots) return false;
  const PlayerRecord& me = state.players[slot];
  bool ok = true;
  // Higher slots have no place yet. Offsets of 10 and 11 km give 14.87, rounded to 15, which
  // passes a spacing of 15.
  for (int j = 1; j < slot; ++j) {
    const PlayerRecord& other = state.players[j];
    const int32_t dx = int32_t{other.baseX} - me.baseX;
    const int32_t dy = int32_t{other.baseY} - me.baseY;
    const long d = std::lround(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (d < spacing) ok = false;
  }
  return ok;
}

void drawArenaMap(GameState& g, Random& rng, const std::function<void(int x)>& column) {
  for (int x = 1; x <= kArenaSize; ++x) {
    column(x);
    for (int y = 1; y <= kArenaSize; ++y) {
      g.map.set(x, y, static_cast<uint8_t>(kGroundLight + rng.random(3)));
    }
  }
}

bool placeArenaSlot(GameState& g, int slot, int spacing, Random& rng,
                    const std::function<void()>& rejected) {
  for (int draw = 0; draw < kPlacementDrawLimit; ++draw) {
    if (drawSlotPlace(g, slot, rng) && baseSpacingOk(g, slot, spacing)) return true;
    rejected();
  }
  return false;
}

void clearArenaStrikes(GameState& g) {
  g.strikes.fill(ShellRecord{});
  g.turn.strikeList.fill(0);
}

bool buildArena(const Settings& settings, Random& rng, GameState& out) {
  out = GameState{};
  drawArenaMap(out, rng, [](int) {});
  for (int slot = 1; slot <= kPlayerSlots; ++slot) {
    out.players[slot] = PlayerRecord{};
    // On failure out is left half built, so the caller must not use it.
    if (!placeArenaSlot(out, slot, settings[Setting::baseSpacing], rng, [] {})) return false;
    equipFreshSlot(out, slot, settings);
  }
  clearArenaStrikes(out);
  return true;
}

}  // namespace krm
