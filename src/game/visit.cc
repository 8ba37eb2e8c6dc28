#include "game/visit.h"

#include "base/io_error.h"
#include "commands/context.h"
#include "door/notice.h"
#include "door/output.h"
#include "game/door_start.h"
#include "game/menu.h"
#include "game/turn_screen.h"
#include "game/visit_state.h"
#include "robots/robot_turn.h"
#include "state/game_lock.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "state/visit_log.h"
#include "sysop/bulletin.h"

namespace krm {

namespace {

// Another node may be saving its visit right now; a save takes well under this.
constexpr double kLockWaitSeconds = 10.0;

// How a visit whose session went over ended, for the log.
const char* overText(const Session& s) {
  switch (s.ended) {
    case SessionEnd::kIdle:
      return "visit end: idle";
    case SessionEnd::kTimeUsedUp:
      return "visit end: time used up";
    case SessionEnd::kHangUp:
    case SessionEnd::kNone:
      break;
  }
  return "visit end: hang-up";
}

// The visit from the settings on; returns the exit code and the log's last word.
int playVisit(Door& door, Random& rng, const std::filesystem::path& dir, VisitLog& log,
              const LogCaller& who) {
  Settings settings = readSettings(dir);

  // Two visits at once would each write back the state they loaded; the later save would
  // wipe out the earlier visit's orders. The lock lasts until the process ends.
  std::optional<GameLock> lock = GameLock::acquire(dir, 0);
  if (!lock) {
    writeNotice(door, "Another commander is on the battlefield; waiting up to ten seconds...");
    lock = GameLock::acquire(dir, kLockWaitSeconds);
  }
  if (!lock) {
    writeNotice(door,
                "Another commander is on the battlefield right now. Please try again in a few "
                "minutes.");
    log.append(who, "visit end: busy game");
    return 0;
  }
  recoverCommit(dir);
  if (refuseRobotAccount(door, dir)) {
    log.append(who, "visit end: a computer commander's account");
    return 0;
  }

  GameState state;
  Context ctx(door, state, settings, rng, dir);

  showOpeningScreens(ctx);
  if (loadState(ctx)) {
    log.append(
        who, "join: slot " + std::to_string(state.currentPlayer) + " as \"" + ctx.myName() + "\"");
  }
  if (state.currentPlayer == 0) {
    saveState(ctx);
    sysop::refreshBulletins(dir, state);
    log.append(who, door.session.sessionOver ? overText(door.session) : "visit end: not seated");
    return 0;
  }
  if (runDailyTurnAndRobots(ctx, dir, turnProgressOnScreen(door),
                            [&](std::string_view e) { log.append(who, e); })) {
    log.append(who, "daily turn run");
    saveState(ctx);
    sysop::refreshBulletins(dir, state);
  }
  Visit visit(ctx);
  if (!entryStatus(visit)) {
    saveState(ctx);
    sysop::refreshBulletins(dir, state);
    log.append(who, "visit end: destroyed tank");
    return 0;
  }
  showDailyResults(ctx);
  commandMenu(visit);
  saveState(ctx);
  sysop::refreshBulletins(dir, state);
  log.append(who, door.session.sessionOver ? overText(door.session) : "visit end: quit");
  return 0;
}

}  // namespace

int runVisit(Door& door, Random& rng, const std::filesystem::path& dir,
             const std::vector<std::string>& args) {
  DoorStart start = prepareDoorStart(door, args);
  if (start.exitCode) return *start.exitCode;
  door.idleLimitSeconds = start.idleSeconds;
  if (!readCommandLine(door, start.commandLine)) return 0;

  VisitLog log(dir);
  const LogCaller who{start.node, door.session.callerAccount, door.session.callerName};
  log.append(who, "visit start");
  try {
    int code = playVisit(door, rng, dir, log, who);
    log.reportFailure();
    return code;
  } catch (const IoError& e) {
    log.append(who, "visit end: run-time error: " + runTimeErrorReport("krm", e));
    throw;
  }
}

}  // namespace krm
