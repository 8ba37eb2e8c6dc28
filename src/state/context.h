// What one run of a program works on: the state, the settings, the door, the generator.
//
// Passed by reference to every operation, so that a test can run a whole visit in one process.
#pragma once

#include <cstdint>
#include <filesystem>

#include "door/session.h"
#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"

namespace krm {

struct Context {
  Context(Door& d, GameState& g, Settings& s, Random& r, std::filesystem::path gameDir)
      : door(d), state(g), settings(s), rng(r), dir(std::move(gameDir)) {}

  Door& door;
  GameState& state;
  Settings& settings;
  Random& rng;
  std::filesystem::path dir;  // the game directory

  double muzzleSpeed = 0;  // metres per second, derived from the settings at start-up
  int16_t newX = 0;        // the work position of movement and firing
  int16_t newY = 0;
  bool gameStarted = false;     // fixed for the visit by the entry status
  int16_t pendingMessages = 0;  // messages still to deliver to the caller
  bool joined = false;          // the caller took a free slot in this visit

  PlayerRecord& me() { return state.players[state.currentPlayer]; }
  const std::string& myName() const { return state.names[state.currentPlayer]; }
};

}  // namespace krm
