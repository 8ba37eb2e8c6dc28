#include "game/game_session.h"

#include "door/notice.h"
#include "door/output.h"
#include "state/state_files.h"
#include "sysop/bulletin.h"

namespace krm {

namespace {

// Another visit may be committing right now; a commit takes well under this, so a wait this
// short is not worth a line.
constexpr double kGraceSeconds = 0.5;
// How long a visit starting waits for the game before it gives up, as it always has.
constexpr double kStartWaitSeconds = 10.0;
// An order waits this long for another's: the limit of the other order and its commit, with
// room to spare. Only a tool that holds krm.lck keeps it longer.
constexpr double kOrderWaitSeconds = 3 * kOrderLimitSeconds;
constexpr double kSecondsPerDay = 86400;

constexpr const char* kStartWaitLine =
    "Another commander is on the battlefield; waiting up to ten seconds...";
constexpr const char* kBusyLine =
    "Another commander is on the battlefield right now. Please try again in a few minutes.";

// The lock, waited for as a waiter: the holder can tell that somebody waits.
std::optional<GameLock> waitForLock(GameSession& game, double seconds) {
  game.waiting.holdShared();
  std::optional<GameLock> lock = GameLock::acquire(game.dir, seconds);
  game.waiting.release();
  return lock;
}

void holdLock(Door& door, GameSession& game, GameLock&& lock) {
  game.lock.emplace(std::move(lock));
  game.lockedAt = clockSeconds(door);
}

}  // namespace

bool enterGame(Door& door, GameSession& game) {
  std::optional<GameLock> lock = waitForLock(game, kGraceSeconds);
  if (!lock) {
    writeNotice(door, kStartWaitLine);
    lock = waitForLock(game, kStartWaitSeconds - kGraceSeconds);
  }
  if (!lock) {
    writeNotice(door, kBusyLine);
    return false;
  }
  holdLock(door, game, std::move(*lock));
  game.presence.holdShared();
  return true;
}

void lockForOrder(Door& door, GameSession& game) {
  if (game.lock) return;
  std::optional<GameLock> lock = GameLock::acquire(game.dir, 0);
  if (!lock) lock = waitForLock(game, kGraceSeconds);
  if (!lock) {
    newLine(door);
    writeNotice(door, kOrderWaitLine);
    lock = waitForLock(game, kOrderWaitSeconds);
  }
  if (!lock) {
    writeNotice(door, kBusyLine);
    throw GameBusy{};
  }
  holdLock(door, game, std::move(*lock));
}

void unlockGame(GameSession& game) {
  game.lock.reset();
}

void readWorld(Context& ctx, GameSession& game) {
  const int16_t me = ctx.state.currentPlayer;
  WorldFilesRead read;
  loadWorld(game.dir, ctx.state, &read);
  ctx.state.currentPlayer = me;
  for (size_t i = 0; i < kWorldFileCount; ++i) {
    game.onDisk[i].reset();
    if (read[i] && worldFileMatches(ctx.state, i, *read[i])) game.onDisk[i] = std::move(read[i]);
  }
  game.stamp = GenerationStamp::take(game.dir);
}

bool refreshWorld(Context& ctx, GameSession& game) {
  // Only a commit cut short after its marker leaves the files half replaced. The .new files
  // of one cut short before it do no harm: the next commit replaces them or fails on them
  // before its own marker, and the next visit's start drops them.
  if (completeCommitNames(game.dir)) recoverCommit(game.dir);
  if (game.stamp.current(game.dir)) return false;
  readWorld(ctx, game);
  return true;
}

bool commitChanges(Context& ctx, GameSession& game) {
  bool same = !ctx.state.turn.pending;
  for (size_t i = 0; i < kWorldFileCount && same; ++i) {
    same = game.onDisk[i] && worldFileMatches(ctx.state, i, *game.onDisk[i]);
  }
  if (same) return false;
  // What the caller was told is out before the commit waits for the disk.
  ctx.door.term.flush();
  std::vector<FileImage> images = saveImages(ctx.state);
  commitFiles(game.dir, images);
  ctx.state.turn.pending = false;
  for (size_t i = 0; i < kWorldFileCount; ++i) game.onDisk[i] = std::move(images[i].bytes);
  game.stamp = GenerationStamp::take(game.dir);
  sysop::refreshBulletins(game.dir, ctx.state);
  return true;
}

void saveGame(Context& ctx, GameSession& game) {
  setColour(ctx.door, 6);
  writeLine(ctx.door, "+++ Saving +++");
  // The bulletins are made at every save, even of an unchanged game (a new one shows at once).
  if (!commitChanges(ctx, game)) sysop::refreshBulletins(game.dir, ctx.state);
}

OrderWatch::OrderWatch(Door& door, GameSession& game) : door_(door), game_(game) {
  door_.watch = this;
}

OrderWatch::~OrderWatch() {
  door_.watch = nullptr;
}

void OrderWatch::check(Door& door) {
  double held = clockSeconds(door) - game_.lockedAt;
  if (held < 0) held += kSecondsPerDay;  // past midnight
  if (held >= game_.orderLimitSeconds && game_.waiting.heldByOthers()) throw OrderCancelled{};
}

}  // namespace krm
