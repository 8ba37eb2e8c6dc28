// The daily turn on an edited world, and the save and load of what it leaves.
//
// Whatever the records hold, the turn must neither crash nor leave a cell outside the arena
// touched, the files it saves must have their exact lengths, and loading them again must give
// back the world the turn left in memory.
#include <cstddef>
#include <cstdint>

#include "base/io_error.h"
#include "door/session.h"
#include "fuzz_world.h"
#include "game/turn_screen.h"
#include "sim/daily_turn.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/scripted_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krm;
  FuzzedDataProvider in(data, size);
  fuzz::EditedWorld edited(in);
  const fuzz::WorldImages& w = edited.images;
  GameState& state = edited.state;
  World& world = edited.world;

  test::ScriptedTerminal term;
  Door door(term, edited.clock);
  door.session.ansiEnabled = in.ConsumeBool();
  state.currentPlayer = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(0, kPlayerSlots));

  const bool ran = runDailyTurn(world, turnProgressOnScreen(door));
  fuzz::require(ran == (decodeDateFile(w.date) != fuzz::kFuzzToday), "the turn runs when due");

  const std::vector<FileImage> images = saveImages(state);
  fuzz::require(images.size() == (ran ? 8u : 5u), "a turn's files go with its save");
  for (const FileImage& image : images) {
    if (image.name == kPlayersFile)
      fuzz::require(image.bytes.size() == kPlayersFileSize, "players");
    if (image.name == kShellFile) fuzz::require(image.bytes.size() == kShellFileSize, "shell");
    if (image.name == kMessageFile)
      fuzz::require(image.bytes.size() == kMessageFileSize, "message");
    if (image.name == kMapFile) fuzz::require(image.bytes.size() == kMapFileSize, "map");
    if (image.name == kDateFile) fuzz::require(image.bytes.size() == kDateFileSize, "date");
    if (image.name == kStrikeListFile)
      fuzz::require(image.bytes.size() == kStrikeListFileSize, "list");
  }
  if (ran) {
    for (int k = 1; k <= kStrikeSlots; ++k) {
      fuzz::require(state.strikes[k] == ShellRecord{}, "the turn frees every strike slot");
    }
  }

  const std::filesystem::path& dir = fuzz::scratchDir();
  commitFiles(dir, images);
  GameState loaded;
  loadWorld(dir, loaded);
  if (ran) {
    fuzz::require(storedDay(loaded.turn) == state.turn.day, "the stored day survives the save");
    fuzz::require(storedStrikeList(loaded.turn) == state.turn.strikeList,
                  "the strike list survives the save");
  }
  for (int k = 1; k <= kPlayerSlots; ++k) {
    fuzz::require(loaded.players[k] == state.players[k], "players survive the save");
    fuzz::require(loaded.names[k] == state.names[k].substr(0, 255), "names survive the save");
  }
  for (int k = 1; k <= kStrikeSlots; ++k) {
    fuzz::require(loaded.strikes[k] == state.strikes[k], "strikes survive the save");
  }
  for (int k = 1; k <= kMessageSlots; ++k) {
    fuzz::require(loaded.messages[k] == state.messages[k], "messages survive the save");
  }
  fuzz::require(loaded.map == state.map, "the map survives the save");
  return 0;
}
