// The settings reader on any file, and the reset program's new game on whatever it read.
//
// Whatever the bytes, every value is one whole 16-bit number, a value reads back the same when
// written in the shipped form, and a reset either builds ten slots whose files have their
// exact lengths or refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/session.h"
#include "fuzz_world.h"
#include "reset/reset.h"
#include "state/codecs.h"
#include "state/random.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krm;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Settings s = parseSettings(bytes);
  for (int k = 1; k <= kSettingCount; ++k) {
    fuzz::require(parseSettingLine(std::to_string(s[k]) + "{again}") == s[k],
                  "a setting reads back as written");
  }
  fuzz::require(parseSettingLine(bytes) == parseSettings(bytes)[1] ||
                    bytes.find_first_of("\r\x1a") != std::string_view::npos || size > 255,
                "a one-line file gives its line's value");
  // The programs read the file in pieces, keeping only the lines that hold settings; that
  // must give exactly what reading the whole file gives.
  {
    const std::filesystem::path path = fuzz::scratchDir() / kSettingsFile;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const Settings read = readSettings(fuzz::scratchDir());
    fuzz::require(read.values == s.values, "the settings read in pieces are the same");
    std::vector<std::string> lines = splitTextLines(bytes, 255);
    if (lines.size() > 10) lines.resize(10);
    fuzz::require(
        splitTextLines(readTextHead(fuzz::scratchDir(), kSettingsFile, 10, 255), 255) == lines,
        "the head of a text gives its first lines");
  }
  volatile double muzzle = muzzleSpeedFor(s);
  (void)muzzle;

  // A new game from these settings. The generator's seed comes from the input too, so that
  // the placement of the bases varies.
  test::ScriptedTerminal screen;
  test::FakeClock clock;
  Door console(screen, clock);
  Random rng(static_cast<uint32_t>(size * 2654435761u));
  GameState game;
  if (buildNewGame(s, rng, game, console)) {
    fuzz::require(encodePlayersFile(game).size() == kPlayersFileSize, "players.tnk length");
    fuzz::require(encodeMapFile(game).size() == kMapFileSize, "map.tnk length");
    for (int slot = 1; slot <= kPlayerSlots; ++slot) {
      const PlayerRecord& p = game.players[slot];
      fuzz::require(insideArena(p.baseX, p.baseY) && insideArena(p.tankX, p.tankY),
                    "bases and tanks stand inside the arena");
      fuzz::require(game.map.at(p.baseX, p.baseY) == slot + 10, "the base stands on the map");
      fuzz::require(game.map.at(p.tankX, p.tankY) == slot, "the tank stands on the map");
    }
  }
  return 0;
}
