// A small running game as the raw bytes of its files: six commanders and four free slots,
// tanks on the move towards each other and the walls, strikes of every kind, mines, messages
// and a results log. The fuzz targets edit it byte by byte; tests and benchmarks run it with
// settings of their own.
#pragma once

#include <filesystem>
#include <string>

#include "state/records.h"
#include "state/settings.h"

namespace krm::test {

// The day of the month that the template's clock shows; its last turn lies on the day before,
// so the turn is due.
constexpr int kTemplateToday = 15;

struct WorldImages {
  std::string players;
  std::string shell;
  std::string message;
  std::string map;
  std::string names;
  std::string date;
  std::string result;
  std::string result2;
  Settings settings;
  bool settingsCut = false;  // the settings text loses its last lines
  bool filesCut = false;     // a state file was cut short
};

// Six commanders and four free slots, tanks on the move towards each other and the walls,
// strikes of every kind, mines, messages and a results log.
WorldImages templateWorld();

// The state files decoded as loadWorld would decode them; the images must be whole.
void decodeWorld(const WorldImages& w, GameState& state);

// The text of tankcfg.cfg for these settings, in the shipped form "value{comment}".
std::string settingsText(const WorldImages& w);

// Writes every state file, the settings and the three screens into dir.
void writeGameDir(const std::filesystem::path& dir, const WorldImages& w);

}  // namespace krm::test
