/*
 * Opens the game for commands that write to it and words their failures, each as one prefixed line
 * on standard error.
 */
#include "sysop/locked_game.h"

#include "state/state_files.h"

namespace krm::sysop {

CommandResult failure(int code, const std::string& message) {
  return {code, "", "krm-sysop: " + message + "\n"};
}

CommandResult busy(const ReadOptions& opts) {
  return failure(kExitBusy, "a visit is running in " + opts.dir.string() +
                                "; try again when it has ended (or wait longer with --wait)");
}

std::optional<LockedGame> lockGame(const ReadOptions& opts, CommandResult& r) {
  std::optional<GameLock> lock = GameLock::acquire(opts.dir, opts.waitSeconds);
  if (!lock) {
    r = busy(opts);
    return std::nullopt;
  }
  // The order matters: the save may only be finished under the lock, and the world must be loaded
  // afterwards or it would miss that save.
  recoverCommit(opts.dir);
  LockedGame g{std::move(*lock), {}};
  loadWorld(opts.dir, g.state);
  return g;
}

}  // namespace krm::sysop
