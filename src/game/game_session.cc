#include "game/game_session.h"

#include "door/notice.h"
#include "door/output.h"
#include "league/exchange.h"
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
constexpr double kOrderWaitSeconds = 180;

constexpr const char* kStartWaitLine =
    "Another commander is on the battlefield; waiting up to ten seconds...";
constexpr const char* kBusyLine =
    "Another commander is on the battlefield right now. Please try again in a few minutes.";

// The lock, exclusive or to read, waited for as a waiter: the holder can tell that somebody
// waits.
std::optional<GameLock> waitForLock(GameSession& game, double seconds, bool toRead = false) {
  game.waiting.holdShared();
  std::optional<GameLock> lock = toRead
                                     ? GameLock::acquireToRead(game.dir, seconds, &game.lockHandles)
                                     : GameLock::acquire(game.dir, seconds, &game.lockHandles);
  game.waiting.release();
  return lock;
}

// The lock for an order or a look at the last commit, in turn; throws GameBusy.
GameLock lockInTurn(Door& door, GameSession& game, bool toRead) {
  std::optional<GameLock> lock = toRead ? GameLock::acquireToRead(game.dir, 0, &game.lockHandles)
                                        : GameLock::acquire(game.dir, 0, &game.lockHandles);
  if (!lock) lock = waitForLock(game, kGraceSeconds, toRead);
  if (!lock) {
    newLine(door);
    writeNotice(door, kOrderWaitLine);
    lock = waitForLock(game, kOrderWaitSeconds, toRead);
  }
  if (!lock) {
    writeNotice(door, kBusyLine);
    throw GameBusy{};
  }
  return std::move(*lock);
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
  game.lock.emplace(std::move(*lock));
  game.presence.holdShared();
  return true;
}

void lockForOrder(Door& door, GameSession& game) {
  if (game.lock) return;
  game.lock.emplace(lockInTurn(door, game, false));
}

bool refreshView(Context& ctx, GameSession& game) {
  if (game.lock) return refreshWorld(ctx, game);
  // Nobody began a commit since (every commit first replaces the generation file, and one cut
  // short after its marker had begun so too): nothing to read, and no lock to take.
  if (game.stamp.noCommitSince(game.dir)) return false;
  {
    const GameLock shared = lockInTurn(ctx.door, game, true);
    if (!completeCommitNames(game.dir)) {
      if (game.stamp.current(game.dir)) return false;
      readWorld(ctx, game);
      return true;
    }
  }
  // A commit cut short after its marker: finished under the exclusive lock.
  lockForOrder(ctx.door, game);
  const bool reread = refreshWorld(ctx, game);
  unlockGame(game);
  return reread;
}

void unlockGame(GameSession& game) {
  game.lock.reset();
}

void readWorld(Context& ctx, GameSession& game) {
  const int16_t me = ctx.state.currentPlayer;
  WorldFilesRead read;
  OpenedStateFiles opened;
  loadWorld(game.dir, ctx.state, &read, &opened);
  ctx.state.currentPlayer = me;
  for (size_t i = 0; i < kWorldFileCount; ++i) {
    game.onDisk[i].reset();
    if (read[i] && worldFileMatches(ctx.state, i, *read[i])) game.onDisk[i] = std::move(read[i]);
  }
  game.stamp = GenerationStamp::take(game.dir, &opened);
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

std::optional<std::vector<FileImage>> changedImages(const Context& ctx, const GameSession& game) {
  // A world file that holds just what it would be written with is left as it is; that is told
  // record by record, and the world is encoded only when something is to be written.
  std::array<bool, kWorldFileCount> differs{};
  bool any = ctx.state.turn.pending;
  for (size_t i = 0; i < kWorldFileCount; ++i) {
    differs[i] = !game.onDisk[i] || !worldFileMatches(ctx.state, i, *game.onDisk[i]);
    any = any || differs[i];
  }
  if (!any) return std::nullopt;
  std::vector<FileImage> images = saveImages(ctx.state);
  std::vector<FileImage> changed;
  for (size_t i = 0; i < images.size(); ++i) {
    if (i < kWorldFileCount && !differs[i]) continue;
    changed.push_back(std::move(images[i]));
  }
  return changed;
}

bool commitChanges(Context& ctx, GameSession& game) {
  const std::optional<std::vector<FileImage>> images = changedImages(ctx, game);
  if (!images) return false;
  commitImages(ctx, game, *images);
  return true;
}

void commitImages(Context& ctx, GameSession& game, const std::vector<FileImage>& images) {
  const bool dailyTurn = ctx.state.turn.pending;
  // What the caller was told is out before the commit waits for the disk.
  ctx.door.term.flush();
  commitFiles(game.dir, images);
  ctx.state.turn.pending = false;
  for (const FileImage& image : images) {
    for (size_t i = 0; i < kWorldFileCount; ++i) {
      if (image.name == kWorldFileNames[i]) game.onDisk[i] = image.bytes;
    }
  }
  game.stamp = GenerationStamp::take(game.dir);
  if (dailyTurn) league::sendStandings(game.dir, ctx.state, std::time(nullptr), "krm", 1.0);
  sysop::refreshBulletins(game.dir, ctx.state);
}

void saveGame(Context& ctx, GameSession& game) {
  setColour(ctx.door, 6);
  writeLine(ctx.door, "+++ Saving +++");
  // The bulletins are made at every save, even of an unchanged game (a new one shows at once).
  if (!commitChanges(ctx, game)) sysop::refreshBulletins(game.dir, ctx.state);
}

}  // namespace krm
