// The game as krm-sysop's writing commands hold it: under the exclusive game lock, as a visit
// gives an order, with an interrupted save finished and the world loaded.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/io_error.h"
#include "state/game_lock.h"
#include "state/records.h"
#include "sysop/sysop_commands.h"

namespace krm::sysop {

struct LockedGame {
  GameLock lock;
  GameState state;
};

// One line on standard error, "krm-sysop: " first.
CommandResult failure(int code, const std::string& message);

// A visit held the game for longer than the wait.
CommandResult busy(const ReadOptions& opts);

// The game under the lock; empty (and why in r) when a visit holds it longer than the wait.
// Throws IoError when the world cannot be read.
std::optional<LockedGame> lockGame(const ReadOptions& opts, CommandResult& r);

// Runs f, turning an IoError into a one-line failure with exit code kExitBusy.
template <typename F>
CommandResult guarded(F&& f) {
  try {
    return f();
  } catch (const IoError& e) {
    return failure(kExitBusy, e.what());
  }
}

}  // namespace krm::sysop
