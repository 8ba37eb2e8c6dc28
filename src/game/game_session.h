// How one visit shares the game's files with the other visits playing at the same time.
//
// The game lock guards a commit, not a visit nor an order's dialogue: a visit holds it while it
// seats the caller and runs a due daily turn, and for the moment in which an order is applied
// and committed, but never while the door waits for a key. Whenever it takes the lock it first
// finishes an interrupted commit and reads the world again if another program has committed
// since this visit last read or wrote the files (the generation stamp), so that every commit
// starts from the world as the last commit left it. Every step that changed the world is
// committed, all or nothing, before the lock is let go; one that changed nothing writes
// nothing.
//
// A menu order runs its dialogue without the lock, on the world as last read (shared_order.h).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/context.h"
#include "state/game_lock.h"
#include "state/generation.h"
#include "state/state_files.h"
#include "state/visit_locks.h"

namespace krm {

struct GameSession {
  explicit GameSession(const std::filesystem::path& gameDir)
      : dir(gameDir), presence(gameDir, kPresenceFile), waiting(gameDir, kWaitFile) {}

  std::filesystem::path dir;
  LockFile presence;        // held shared from the first lock on, for the whole visit
  LockFile waiting;         // held shared while this visit waits for the game lock
  LockHandles lockHandles;  // the game lock's descriptors, opened once for the visit
  std::optional<GameLock> lock;
  GenerationStamp stamp;
  // The five world files as this visit last read or wrote them; empty where the file held
  // something else than the world's own form of it (it is then written by the next save).
  std::array<std::optional<std::string>, kWorldFileCount> onDisk;
};

// Takes the game lock at the start of a visit, as a visit always has: a caller kept waiting
// more than a moment is told so, and after ten seconds turned away (false). Then marks the
// visit present for its whole life.
bool enterGame(Door& door, GameSession& game);

// The game stayed busy for minutes (a sysop tool held krm.lck): the caller was turned away
// with the busy line, and the visit ends without another save.
struct GameBusy {};

// Takes the game lock for an order (nothing when it is held already), waiting in turn and
// telling the caller when another keeps it more than a moment. Throws GameBusy when it stays
// busy for minutes.
void lockForOrder(Door& door, GameSession& game);

// Without the exclusive lock: brings the world in ctx to the last commit when another program
// committed since this visit last read or wrote it, reading under the shared lock (under the
// exclusive one when an interrupted commit is to be finished first). True when the world was
// read again. Throws GameBusy as lockForOrder.
bool refreshView(Context& ctx, GameSession& game);

// Lets the game lock go.
void unlockGame(GameSession& game);

// Under the lock: finishes an interrupted commit, then reads the world again when another
// program committed since this visit last read or wrote it. The caller's slot is kept. True
// when the world was read again.
bool refreshWorld(Context& ctx, GameSession& game);

// Reads the world from the files under the lock and stamps what was read.
void readWorld(Context& ctx, GameSession& game);

// The files of the world in ctx that differ from what they held as this visit last read or
// wrote them, and a pending turn's files; nothing when there are none. A commit writes only
// these: the others hold what they would be written with.
std::optional<std::vector<FileImage>> changedImages(const Context& ctx, const GameSession& game);

// Under the lock: commits the images of changedImages and keeps the bulletins current.
void commitImages(Context& ctx, GameSession& game, const std::vector<FileImage>& images);

// Under the lock: commits the world (and a pending turn's files) when it differs from what
// the files hold, and keeps the bulletins current. True when something was written.
bool commitChanges(Context& ctx, GameSession& game);

// "+++ Saving +++", then commitChanges.
void saveGame(Context& ctx, GameSession& game);

// What a caller sees at once while another commander's order keeps the game.
constexpr const char* kOrderWaitLine =
    "Another commander is giving an order; waiting for the battlefield...";

}  // namespace krm
