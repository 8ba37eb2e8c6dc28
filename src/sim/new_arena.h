// A new arena: the map drawn afresh, ten slots prepared on it with their bases spaced, and no
// strike pending. The reset program draws one with its progress on the console; the end of a
// round draws one without a word.
#pragma once

#include <functional>

#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"

namespace krm {

// How many placements one slot may draw before the reset gives up. A spacing that still fits
// is met within a few hundred draws; only a spacing too large for ten bases comes near this.
constexpr int kPlacementDrawLimit = 20000;

// True when the base of the slot keeps at least spacing km (rounded distance) from the bases
// of every lower-numbered slot. Slot 1 always passes.
bool baseSpacingOk(const GameState& state, int slot, int spacing);

// Every cell of the map drawn as ground; column is told each x from 1 to the arena's size
// once it is drawn.
void drawArenaMap(GameState& g, Random& rng, const std::function<void(int x)>& column);

// Draws base and tank cells until both are open ground and the base keeps its distance;
// rejected is told of every draw thrown back. False when the bound runs out first.
bool placeArenaSlot(GameState& g, int slot, int spacing, Random& rng,
                    const std::function<void()>& rejected);

// The strikes and the strike list emptied.
void clearArenaStrikes(GameState& g);

// A whole new arena in out, quietly; false when the bases cannot be spaced within the bound.
bool buildArena(const Settings& settings, Random& rng, GameState& out);

}  // namespace krm
