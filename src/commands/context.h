// What a command works on: the rules' world, the caller's door and the game directory.
//
// Passed by reference to every command, so that a test can run a whole visit in one process.
// A Context is a World, so every rule takes it as it stands.
#pragma once

#include <filesystem>

#include "door/session.h"
#include "sim/world.h"

namespace krm {

struct Context : World {
  Context(Door& d, GameState& g, const Settings& s, Random& r, std::filesystem::path gameDir)
      : World(g, s, r, d.clock), door(d), dir(std::move(gameDir)) {}

  Door& door;
  std::filesystem::path dir;  // the game directory
};

}  // namespace krm
