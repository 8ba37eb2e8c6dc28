#include "support/test_world.h"

#include "game/turn_screen.h"
#include "sim/daily_turn.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/world_builder.h"

namespace krm::test {

TestWorld::TestWorld() {
  dir.copyDefault("tankcfg.cfg");
  settings = parseSettings(dir.read("tankcfg.cfg"));
  state.map.cells.fill(kGroundLight);
  door.session.screenWidth = 80;
  door.session.secondsAllowed = 3600;
  door.session.callerName = "TEST_CALLER";
  door.session.sessionStart = secondsOfDay(clock.now());
  // The first time check of a visit shows nothing; tests of later screens start past it.
  door.session.timeShown = true;
}

PlayerRecord& TestWorld::seat(int slot, int account, const std::string& name, int tankX,
                              int tankY) {
  PlayerRecord& p = seatCommander(state, settings, slot, account, name, tankX, tankY);
  if (state.currentPlayer == 0) state.currentPlayer = static_cast<int16_t>(slot);
  return p;
}

bool TestWorld::runDailyTurnFromFiles() {
  loadTurnFiles(dir.path(), state.turn);
  return runDailyTurn(ctx, turnProgressOnScreen(door));
}

void TestWorld::writeStateFiles() {
  // The turn's files that a test wrote itself stay; missing ones are those of a game whose
  // turn already ran today.
  GameState written = state;
  written.turn.day = static_cast<int16_t>(clock.now().dayOfMonth);
  const std::vector<FileImage> images = gameImages(written);
  for (size_t k = 0; k < images.size(); ++k) {
    if (k < kWorldFileCount || !dir.exists(images[k].name))
      dir.write(images[k].name, images[k].bytes);
  }
}

}  // namespace krm::test
