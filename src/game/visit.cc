#include "game/visit.h"

#include <ctime>
#include <optional>

#include "base/io_error.h"
#include "commands/context.h"
#include "door/input.h"
#include "door/output.h"
#include "door/text_display.h"
#include "game/door_start.h"
#include "game/game_session.h"
#include "game/menu.h"
#include "game/round_screen.h"
#include "game/turn_screen.h"
#include "game/visit_state.h"
#include "robots/robot_turn.h"
#include "round/round_turn.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "state/visit_log.h"

namespace krm {

namespace {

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

// The seating prompts of a new commander run without the game lock.
class PromptsWithoutLock final : public SeatingPause {
 public:
  PromptsWithoutLock(Context& ctx, GameSession& game) : ctx_(ctx), game_(game) {}
  void release() override { unlockGame(game_); }
  void retake() override {
    lockForOrder(ctx_.door, game_);
    refreshWorld(ctx_, game_);
  }

 private:
  Context& ctx_;
  GameSession& game_;
};

// Under the game lock, on the world as the last commit left it: runs the daily turn when it
// is due, with the computer commanders' turns and the round's part, and saves it, so that each
// day's turn runs once, whichever visit comes first.
DayTurn runDueDailyTurn(Context& ctx, GameSession& game, VisitLog& log, const LogCaller& who) {
  const DayTurn day = runGameDay(
      ctx, game.dir, turnProgressOnScreen(ctx.door),
      [&](std::string_view e) { log.append(who, e); }, std::time(nullptr));
  if (!day.ran) return day;
  saveGame(ctx, game);
  log.append(who, "daily turn run");
  if (day.ended) log.append(who, roundEndLogLine(*day.ended));
  return day;
}

// The end of the round the caller fought in, once: shown and paused for without the lock, and
// marked seen under it (a visit that ends at the pause shows it again next time).
void tellRoundEnd(Context& ctx, GameSession& game) {
  const int16_t account = ctx.door.session.callerAccount;
  const std::vector<FinishedRound> ends = untoldRoundEnds(game.dir, account);
  if (ends.empty()) return;
  commitChanges(ctx, game);
  unlockGame(game);
  for (const FinishedRound& end : ends) {
    showRoundEnd(ctx.door, end);
    pausePrompt(ctx.door);
  }
  lockForOrder(ctx.door, game);
  refreshWorld(ctx, game);
  if (ctx.door.session.sessionOver) return;
  try {
    markTold(game.dir, account);
  } catch (const IoError&) {
    // round.krm cannot be written: the caller is told again next time, nothing worse.
  }
}

// The day's results once a day, and the daily failure test of the caller's systems: the
// results are shown and paused for without the lock; marking them seen and the test are then
// committed together under it, on the world as last committed (a visit that ends at the pause
// shows them again next time).
void showDailyResultsShared(Context& ctx, GameSession& game) {
  if (ctx.me().resultsSeen != 0) return;
  commitChanges(ctx, game);
  unlockGame(game);
  showTextFile(ctx.door, (ctx.dir / kResultFile).string());
  pausePrompt(ctx.door);
  lockForOrder(ctx.door, game);
  refreshWorld(ctx, game);
  ctx.me().resultsSeen = 1;
  reportDailySystemChecks(ctx);
  commitChanges(ctx, game);
}

// The visit from the lock on; returns the exit code and the log's last word. Every step that
// changes the world runs under the game lock and is committed before the lock goes.
const char* playShared(Context& ctx, GameSession& game, VisitLog& log, const LogCaller& who) {
  Door& door = ctx.door;
  GameState& state = ctx.state;
  recoverCommit(game.dir);
  if (refuseRobotAccount(door, game.dir)) return "visit end: a computer commander's account";
  unlockGame(game);

  showOpeningScreens(ctx);
  lockForOrder(door, game);
  // The leftovers of a commit cut short before its marker went at the visit's start; only one
  // cut short after it (by a visit while the screens were shown) is finished here.
  if (completeCommitNames(game.dir)) recoverCommit(game.dir);
  readWorld(ctx, game);
  PromptsWithoutLock prompts(ctx, game);
  tellRoundEnd(ctx, game);
  auto seat = [&] {
    if (seatCaller(ctx, &prompts)) {
      log.append(who, "join: slot " + std::to_string(state.currentPlayer) + " as \"" +
                          ctx.myName() + "\"");
    }
    return state.currentPlayer != 0;
  };
  if (!seat()) {
    saveGame(ctx, game);
    return door.session.sessionOver ? overText(door.session) : "visit end: not seated";
  }
  if (runDueDailyTurn(ctx, game, log, who).ended) {
    // The caller's seat went with the round: told of its end, they may join the next one.
    tellRoundEnd(ctx, game);
    if (!seat()) {
      saveGame(ctx, game);
      return door.session.sessionOver ? overText(door.session) : "visit end: not seated";
    }
  }
  commitChanges(ctx, game);  // a new commander's seat, when no turn's save took it along
  Visit visit(ctx);
  visit.game = &game;
  if (!entryStatus(visit)) {
    saveGame(ctx, game);
    return "visit end: destroyed tank";
  }
  showDailyResultsShared(ctx, game);
  unlockGame(game);
  commandMenu(visit);
  lockForOrder(door, game);
  refreshWorld(ctx, game);
  saveGame(ctx, game);
  return door.session.sessionOver ? overText(door.session) : "visit end: quit";
}

// The visit from the settings on; returns the exit code.
int playVisit(Door& door, Random& rng, const std::filesystem::path& dir, VisitLog& log,
              const LogCaller& who) {
  Settings settings = readSettings(dir);
  GameSession game(dir);
  if (!enterGame(door, game)) {
    log.append(who, "visit end: busy game");
    return 0;
  }
  GameState state;
  Context ctx(door, state, settings, rng, dir);
  try {
    log.append(who, playShared(ctx, game, log, who));
  } catch (const GameBusy&) {
    log.append(who, "visit end: busy game");
  }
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
    if (refuseCrossedAccount(door, start, dir)) {
      log.append(who, "visit end: a login account's number from a BBS");
      log.reportFailure();
      return 1;
    }
    int code = playVisit(door, rng, dir, log, who);
    log.reportFailure();
    return code;
  } catch (const IoError& e) {
    log.append(who, "visit end: run-time error: " + runTimeErrorReport("krm", e));
    throw;
  }
}

}  // namespace krm
