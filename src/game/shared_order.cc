/*
 * Runs an order live through a recording door and, when the world moved meanwhile, once more
 * through a replaying one. Both runs work on the state and generator of ctx, so the seed and the
 * door's marks are kept from before the first run and given back to the second.
 */
#include "game/shared_order.h"

#include <optional>
#include <vector>

#include "door/notice.h"
#include "door/order_tape.h"
#include "door/output.h"

namespace krm {

OrderOutcome runSharedOrder(Context& ctx, GameSession& game,
                            const std::function<bool(Context&)>& order) {
  OrderOutcome outcome;
  Door& door = ctx.door;
  outcome.reread = refreshView(ctx, game);

  const uint32_t seed = ctx.rng.seed();
  Door before(door.term, door.clock);  // the door's marks as the order found them
  copyDoorMarks(before, door);
  OrderTape tape;
  {
    TapeRecorder recorder(door.term, door.clock, tape);
    Door dialogue(recorder, recorder);
    copyDoorMarks(dialogue, door);
    recorder.attach(dialogue);
    Context onTape(dialogue, ctx.state, ctx.settings, ctx.rng, ctx.dir);
    outcome.result = order(onTape);
    copyDoorMarks(door, dialogue);
    tape.linkEnded = dialogue.session.sessionOver;
  }

  std::optional<std::vector<FileImage>> images = changedImages(ctx, game);
  if (!images) return outcome;
  lockForOrder(door, game);
  if (refreshWorld(ctx, game)) {
    outcome.reread = true;
    ctx.rng.reseed(seed);
    TapePlayer player(tape);
    Door replay(player, player);
    copyDoorMarks(replay, before);
    player.attach(replay);
    Context again(replay, ctx.state, ctx.settings, ctx.rng, ctx.dir);
    const bool result = order(again);
    if (player.faithful() && result == outcome.result) {
      // The first run's images were made from the older world; committing them would write over
      // the other visit's changes.
      images = changedImages(ctx, game);
    } else {
      // The replay has already altered ctx.state, so reading the world again discards that, and
      // emptying images skips the commit below.
      readWorld(ctx, game);
      images.reset();
      outcome.dropped = true;
      newLine(door);
      setColour(door, 6);
      writeNotice(door, kOrderDroppedLine);
    }
  }
  if (images) commitImages(ctx, game, *images);
  unlockGame(game);
  return outcome;
}

}  // namespace krm
