#include "support/test_world.h"

#include "state/codecs.h"
#include "state/state_files.h"

namespace krm::test {

TestWorld::TestWorld() {
  dir.copyDefault("tankcfg.cfg");
  settings = parseSettings(dir.read("tankcfg.cfg"));
  ctx.muzzleSpeed = muzzleSpeedFor(settings);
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
  PlayerRecord& p = state.players[slot];
  p = PlayerRecord{};
  p.accountId = static_cast<int16_t>(account);
  p.tankX = static_cast<uint8_t>(tankX);
  p.tankY = static_cast<uint8_t>(tankY);
  p.baseX = static_cast<uint8_t>(tankX);
  p.baseY = static_cast<uint8_t>(tankY - 1);
  p.groundUnderTank = state.map.at(tankX, tankY);
  state.map.set(tankX, tankY, static_cast<uint8_t>(slot));
  state.map.set(p.baseX, p.baseY, static_cast<uint8_t>(slot + 10));
  p.shells = static_cast<uint8_t>(settings[8]);
  p.mines = static_cast<uint8_t>(settings[9]);
  p.riscsLeft = settings[10];
  p.abmsLeft = 9;
  p.sysCannon = static_cast<uint8_t>(settings[48]);
  p.sysEngine = static_cast<uint8_t>(settings[49]);
  p.sysRadar = static_cast<uint8_t>(settings[50]);
  p.sysTracking = static_cast<uint8_t>(settings[51]);
  p.sysNavigation = static_cast<uint8_t>(settings[52]);
  p.sysTurret = static_cast<uint8_t>(settings[53]);
  p.sysDamageControl = static_cast<uint8_t>(settings[54]);
  p.sysRisc = static_cast<uint8_t>(settings[55]);
  p.sysMineDropper = static_cast<uint8_t>(settings[56]);
  p.resultsSeen = 1;
  state.names[slot] = name;
  if (state.currentPlayer == 0) state.currentPlayer = static_cast<int16_t>(slot);
  return p;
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
