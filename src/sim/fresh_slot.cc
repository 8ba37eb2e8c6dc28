/*
 * Gives a player slot a new base and tank at a random place, after wiping what its former holder
 * left on the map and in the strikes, messages and names. A place is drawn first, then checked for
 * ground and spacing, and only then equipped, because drawing sets the record's coordinates
 * without touching the map. freeSlot does all this on a copy and hands it over only when a place
 * was found.
 */
#include "sim/fresh_slot.h"

#include <cmath>

#include "sim/systems.h"

namespace krm {

namespace {

bool farFromOtherBases(const GameState& g, int slot, int spacing) {
  const PlayerRecord& me = g.players[slot];
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& other = g.players[k];
    if (k == slot || other.baseX == 0) continue;
    const int32_t dx = int32_t{other.baseX} - me.baseX;
    const int32_t dy = int32_t{other.baseY} - me.baseY;
    // The distance is rounded before the comparison: offsets of 2 and 2 give 2.83, which counts as
    // 3 and satisfies a spacing of 3. Slots whose baseX is 0 have no base and are passed over.
    if (std::lround(std::sqrt(static_cast<double>(dx * dx + dy * dy))) < spacing) return false;
  }
  return true;
}

}  // namespace

// The tank goes one cell further in y than the base, and both cells must be ground. On false the
// record keeps the rejected coordinates, so the caller must draw again or discard it.
bool drawSlotPlace(GameState& g, int slot, Random& rng) {
  PlayerRecord& p = g.players[slot];
  p.baseX = static_cast<uint8_t>(kBaseAreaMin + rng.random(kBaseSpanX));
  p.baseY = static_cast<uint8_t>(kBaseAreaMin + rng.random(kBaseSpanY));
  p.tankX = p.baseX;
  p.tankY = static_cast<uint8_t>(p.baseY + 1);
  return isGround(g.map.at(p.baseX, p.baseY)) && isGround(g.map.at(p.tankX, p.tankY));
}

void equipFreshSlot(GameState& g, int slot, const Settings& s) {
  PlayerRecord& p = g.players[slot];
  g.map.set(p.baseX, p.baseY, static_cast<uint8_t>(slot + 10));
  // The ground is saved before the tank's code covers it; the other way round, the tank would
  // later give back its own code as ground. Slot 3 shows as 3 for its tank and 13 for its base.
  p.groundUnderTank = g.map.at(p.tankX, p.tankY);
  g.map.set(p.tankX, p.tankY, static_cast<uint8_t>(slot));
  p.targetSpeed = 0;
  p.heading = 0;
  p.turretRotation = 0;
  p.turretElevation = 0;
  p.shells = static_cast<uint8_t>(s[Setting::shellsMax]);
  p.mines = static_cast<uint8_t>(s[Setting::minesMax]);
  for (const TankSystem& system : kTankSystems) {
    p.*system.level = static_cast<uint8_t>(s[system.resetLevel]);
  }
  p.abmLaunchedToday = 0;
  p.shotsToday = 0;
  p.repairsToday = 0;
  p.expertMode = 0;
  p.speed = 0;
  p.resultsSeen = 0;
  p.abmsLeft = 9;
  p.riscsLeft = s[Setting::riscsMax];
}

bool freeSlot(GameState& g, int slot, const Settings& s, int spacing, Random& rng, int drawLimit) {
  if (!isPlayerSlot(slot)) return false;
  // If every draw fails, g still has the old commander in place, though the generator has
  // advanced.
  GameState next = g;
  PlayerRecord& old = next.players[slot];
  // Done before the sweep below, which would turn the tank's cell into light ground instead of
  // what it stood on. The map is checked first because the cell may show something else.
  if (old.tankX != 0 && next.map.at(old.tankX, old.tankY) == slot) {
    next.map.set(old.tankX, old.tankY, old.groundUnderTank);
  }
  // The old base's and mines' cells become ground as an exploded mine's does.
  const auto tankCode = static_cast<uint8_t>(slot);
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      const uint8_t code = next.map.at(x, y);
      if (code == slot + 10 || code == slot + 20) {
        next.map.set(x, y, static_cast<uint8_t>(kGroundLight + rng.random(2)));
      } else if (code == tankCode) {
        next.map.set(x, y, kGroundLight);  // a stray tank code the record no longer names
      }
    }
  }
  for (ShellRecord& strike : next.strikes) {
    if (strike.owner == slot) strike = ShellRecord{};
  }
  for (MessageRecord& m : next.messages) {
    if (m.recipient == slot) m = MessageRecord{};
  }
  // Cleared only now, since the steps above still needed the old tank's position and ground.
  old = PlayerRecord{};
  next.names[slot].clear();
  for (int draw = 0; draw < drawLimit; ++draw) {
    if (drawSlotPlace(next, slot, rng) && farFromOtherBases(next, slot, spacing)) {
      equipFreshSlot(next, slot, s);
      // The current player must not go on pointing at a slot whose commander is gone.
      if (next.currentPlayer == slot) next.currentPlayer = 0;
      g = std::move(next);
      return true;
    }
  }
  return false;
}

}  // namespace krm
