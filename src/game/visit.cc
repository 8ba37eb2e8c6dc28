#include "game/visit.h"

#include "commands/context.h"
#include "door/output.h"
#include "game/menu.h"
#include "game/turn_screen.h"
#include "game/visit_state.h"
#include "sim/daily_turn.h"
#include "state/game_lock.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "sysop/bulletin.h"

namespace krm {

namespace {

// Another node may be saving its visit right now; a save takes well under this.
constexpr double kLockWaitSeconds = 10.0;

}  // namespace

int runVisit(Door& door, Random& rng, const std::filesystem::path& dir,
             const std::vector<std::string>& args) {
  if (!readCommandLine(door, args)) return 0;
  Settings settings = readSettings(dir);

  // Two visits at once would each write back the state they loaded; the later save would
  // wipe out the earlier visit's orders. The lock lasts until the process ends.
  std::optional<GameLock> lock = GameLock::acquire(dir, kLockWaitSeconds);
  if (!lock) {
    writeLine(door,
              "Another commander is on the battlefield right now. Please try again in a few "
              "minutes.");
    return 0;
  }
  recoverCommit(dir);

  GameState state;
  Context ctx(door, state, settings, rng, dir);

  showOpeningScreens(ctx);
  loadState(ctx);
  // The bulletins of krm.conf follow every save that may change the standings; a visit of a
  // game without them writes nothing more.
  if (state.currentPlayer == 0) {
    saveState(ctx);
    sysop::refreshBulletins(dir, state);
    return 0;
  }
  if (runDailyTurn(ctx, turnProgressOnScreen(door))) {
    saveState(ctx);
    sysop::refreshBulletins(dir, state);
  }
  Visit visit(ctx);
  if (!entryStatus(visit)) {
    saveState(ctx);
    sysop::refreshBulletins(dir, state);
    return 0;
  }
  showDailyResults(ctx);
  commandMenu(visit);
  saveState(ctx);
  sysop::refreshBulletins(dir, state);
  return 0;
}

}  // namespace krm
