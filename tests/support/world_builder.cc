/*
 * Seats commanders directly in a GameState, keeping player record, map and name list in step, and
 * offers the shipped settings that the stores and levels come from.
 */
#include "support/world_builder.h"

#include "sim/systems.h"
#include "support/game_dir.h"

namespace krm::test {

const Settings& shippedSettings() {
  // Built on the first call and kept; the temporary directory is needed only while the settings
  // are read.
  static const Settings s = [] {
    GameDir dir;
    dir.copyDefault(kSettingsFile);
    return readSettings(dir.path());
  }();
  return s;
}

PlayerRecord& seatCommander(GameState& g, const Settings& s, int slot, int account,
                            const std::string& name, int x, int y) {
  PlayerRecord& p = g.players[slot];
  p = PlayerRecord{};
  p.accountId = static_cast<int16_t>(account);
  p.tankX = static_cast<uint8_t>(x);
  p.tankY = static_cast<uint8_t>(y);
  p.baseX = static_cast<uint8_t>(x);
  p.baseY = static_cast<uint8_t>(y - 1);
  // Must be read before the next line overwrites the cell with the tank.
  p.groundUnderTank = g.map.at(x, y);
  g.map.set(x, y, static_cast<uint8_t>(slot));
  // Slot 3 marks its tank cell 3 and its base cell 13.
  g.map.set(x, y - 1, static_cast<uint8_t>(slot + 10));
  p.shells = static_cast<uint8_t>(s[Setting::shellsMax]);
  p.mines = static_cast<uint8_t>(s[Setting::minesMax]);
  p.riscsLeft = s[Setting::riscsMax];
  p.abmsLeft = 9;
  for (const TankSystem& system : kTankSystems) {
    p.*system.level = static_cast<uint8_t>(s[system.fullLevel]);
  }
  p.resultsSeen = 1;
  g.names[slot] = name;
  return p;
}

void setAllLevels(PlayerRecord& p, uint8_t level) {
  for (const TankSystem& system : kTankSystems) p.*system.level = level;
}

int occurrences(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  int n = 0;
  // Moving on by one finds overlaps: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace krm::test
