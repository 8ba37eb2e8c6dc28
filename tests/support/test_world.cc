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
  dir.write("players.tnk", encodePlayersFile(state));
  dir.write("shell.tnk", encodeShellFile(state));
  dir.write("message.tnk", encodeMessageFile(state));
  dir.write("map.tnk", encodeMapFile(state));
  dir.write("names.tnk", encodeNamesFile(state));
  if (!dir.exists("date.tnk")) dir.write("date.tnk", encodeDateFile(clock.now().dayOfMonth));
  if (!dir.exists("result.tnk")) dir.write("result.tnk", "");
  if (!dir.exists("result2.tnk")) dir.write("result2.tnk", std::string(kStrikeListFileSize, '\0'));
}

}  // namespace krm::test
