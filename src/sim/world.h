// What the rules of the game work on: the state, the settings, the generator and the clock.
//
// Passed by reference to every rule; nothing in it talks to the caller or touches a file, so
// that a rule can run in a test, a fuzzer or a benchmark without a door or a directory.
#pragma once

#include <string>

#include "base/clock.h"
#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"

namespace krm {

struct World {
  World(GameState& g, const Settings& s, Random& r, const Clock& c)
      : state(g), settings(s), rng(r), clock(c) {}

  GameState& state;
  const Settings& settings;
  Random& rng;
  const Clock& clock;  // reseeds the generator before every damage event

  PlayerRecord& me() { return state.players[state.currentPlayer]; }
  const PlayerRecord& me() const { return state.players[state.currentPlayer]; }
  const std::string& myName() const { return state.names[state.currentPlayer]; }
};

}  // namespace krm
