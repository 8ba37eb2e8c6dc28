// How one visit shares the game's files with the other visits playing at the same time.
//
// The game lock guards an order, not a visit: a visit holds it while it reads the world,
// while it seats the caller and runs a due daily turn, and from the key that starts an order
// to the order's commit, but never while the door waits at the menu. Whenever it takes the
// lock it first finishes an interrupted commit and reads the world again if another program
// has committed since this visit last read or wrote the files (the generation stamp), so that
// every order works on the world as the last commit left it. Every order that changed the
// world is committed, all or nothing, before the lock is let go; an order that changed nothing
// writes nothing.
//
// An order that keeps the lock longer than orderLimitSeconds while another visit waits for it
// is cancelled at its next wait for a key: its effects are dropped (the world is read again
// from the last commit) and the caller is told so.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/context.h"
#include "state/game_lock.h"
#include "state/generation.h"
#include "state/visit_locks.h"

namespace krm {

// The longest an order keeps the game while another commander waits for it.
constexpr double kOrderLimitSeconds = 60;

struct GameSession {
  explicit GameSession(const std::filesystem::path& gameDir)
      : dir(gameDir), presence(gameDir, kPresenceFile), waiting(gameDir, kWaitFile) {}

  std::filesystem::path dir;
  LockFile presence;  // held shared from the first lock on, for the whole visit
  LockFile waiting;   // held shared while this visit waits for the game lock
  std::optional<GameLock> lock;
  GenerationStamp stamp;
  // The five world files as this visit last read or wrote them; empty where the file held
  // something else than the world's own form of it (it is then written by the next save).
  std::array<std::optional<std::string>, kWorldFileCount> onDisk;
  double orderLimitSeconds = kOrderLimitSeconds;
  double lockedAt = 0;  // the door's clock when the lock was taken
};

// The order was cancelled: it kept the game too long while another commander waited.
struct OrderCancelled {};

// Takes the game lock at the start of a visit, as a visit always has: a caller kept waiting
// more than a moment is told so, and after ten seconds turned away (false). Then marks the
// visit present for its whole life.
bool enterGame(Door& door, GameSession& game);

// The game stayed busy for minutes (a sysop tool held krm.lck): the caller was turned away
// with the busy line, and the visit ends without another save.
struct GameBusy {};

// Takes the game lock for an order (nothing when it is held already), telling the caller when
// another order keeps it. Throws GameBusy when it stays busy for minutes.
void lockForOrder(Door& door, GameSession& game);

// Lets the game lock go.
void unlockGame(GameSession& game);

// Under the lock: finishes an interrupted commit, then reads the world again when another
// program committed since this visit last read or wrote it. The caller's slot is kept. True
// when the world was read again.
bool refreshWorld(Context& ctx, GameSession& game);

// Reads the world from the files under the lock and stamps what was read.
void readWorld(Context& ctx, GameSession& game);

// Under the lock: commits the world (and a pending turn's files) when it differs from what
// the files hold, and keeps the bulletins current. True when something was written.
bool commitChanges(Context& ctx, GameSession& game);

// "+++ Saving +++", then commitChanges.
void saveGame(Context& ctx, GameSession& game);

// Watches an order's waits for keys while it holds the lock, from its construction to its end;
// throws OrderCancelled from the wait once the order is over its time and somebody waits.
class OrderWatch final : public KeyWaitWatch {
 public:
  OrderWatch(Door& door, GameSession& game);
  ~OrderWatch() override;
  OrderWatch(const OrderWatch&) = delete;
  OrderWatch& operator=(const OrderWatch&) = delete;
  void check(Door& door) override;

 private:
  Door& door_;
  GameSession& game_;
};

// The line a cancelled order ends with.
constexpr const char* kOrderCancelledLine =
    "Another commander waited too long for the battlefield: this order is cancelled, sir, and "
    "nothing of it is kept.";
// What a caller sees at once while another commander's order keeps the game.
constexpr const char* kOrderWaitLine =
    "Another commander is giving an order; waiting for the battlefield...";

}  // namespace krm
