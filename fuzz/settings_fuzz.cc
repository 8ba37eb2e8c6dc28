// The settings reader on any file, and the reset program's new game on whatever it read.
//
// Whatever the bytes, every value is one whole 16-bit number, a value reads back the same when
// written in the shipped form, and a reset either builds ten slots whose files have their
// exact lengths or refuses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/session.h"
#include "fuzz_world.h"
#include "reset/reset.h"
#include "state/codecs.h"
#include "state/random.h"
#include "state/settings.h"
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
