// A slot as a new game prepares it: a base on open ground, the tank on the cell south of it,
// full ammunition and the systems at their reset levels, no commander. The reset prepares all
// ten this way; the sysop's free prepares one slot of a running game the same way.
#pragma once

#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"

namespace krm {

constexpr int kBaseAreaMin = 10;  // bases stand within 10..188 East and 10..187 South
constexpr int kBaseSpanX = 179;
constexpr int kBaseSpanY = 178;

// One draw of the slot's base cell, the tank one cell south; true when both are open ground.
bool drawSlotPlace(GameState& g, int slot, Random& rng);

// Puts the base and tank codes on the map at the drawn cells and fills every other field of
// the record as a new game has it. Settings that land in a byte field keep their low 8 bits.
void equipFreshSlot(GameState& g, int slot, const Settings& s);

// Hands the slot of a running game back as a free one, all or nothing: the old tank, base and
// mines of the slot leave the map (its cells become ground), its strikes not yet resolved and
// the messages waiting for it are dropped, and a fresh tank and base are drawn on open ground
// at least spacing km (rounded) from every other standing base, the name emptied. False, and
// the state unchanged, when no place is found within drawLimit draws.
bool freeSlot(GameState& g, int slot, const Settings& s, int spacing, Random& rng, int drawLimit);

}  // namespace krm
