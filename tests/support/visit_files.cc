/*
 * Builds a game directory for a visit and reads the outcome back: freeEverySlot prepares a world
 * in memory, writeWorldFiles encodes it into the directory, and savedWorld decodes whatever the
 * files hold afterwards.
 */
#include "support/visit_files.h"

#include <string>

#include "state/codecs.h"
#include "state/state_files.h"
#include "support/world_builder.h"

namespace krm::test {

void writeSmallScreens(const GameDir& dir) {
  dir.copyDefault("tankcfg.cfg");
  dir.write("credits.tnk", "KRM credits\x01\r\n");
  dir.write("opening.tnk", "Opening\x01\r\n");
  dir.write("Instruct.tnk", "How to play\x01\r\n");
}

void freeEverySlot(GameState& world) {
  // The ground comes first: seatCommander notes the ground under each tank and then marks the
  // cells, which a later fill would wipe out.
  world.map.cells.fill(kGroundLight);
  // Account 0 keeps a slot free. Slot 3 gets its tank at (45, 51) and its base at (45, 50).
  for (int i = 1; i <= kPlayerSlots; ++i)
    seatCommander(world, shippedSettings(), i, 0, "", 15 * i, 51);
}

void writeWorldFiles(const GameDir& dir, const GameState& world, int day) {
  dir.write("players.tnk", encodePlayersFile(world));
  dir.write("shell.tnk", encodeShellFile(world));
  dir.write("message.tnk", encodeMessageFile(world));
  dir.write("map.tnk", encodeMapFile(world));
  dir.write("names.tnk", encodeNamesFile(world));
  dir.write("date.tnk", encodeDateFile(static_cast<int16_t>(day)));
  dir.write("result.tnk", "Nothing happened.\r\n");
  dir.write("result2.tnk", std::string(kStrikeListFileSize, '\0'));
}

GameState savedWorld(const GameDir& dir) {
  GameState s;
  loadWorld(dir.path(), s);
  return s;
}

}  // namespace krm::test
