#include "state/settings.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/whole_number.h"
#include "state/codecs.h"
#include "state/state_files.h"

namespace krm {

namespace {

// The Setting enum's names as text, in its order (the order of the lines of tankcfg.cfg). The enum
// in settings.h and this list are kept side by side; a setting added to one goes into the other.
constexpr std::array<std::string_view, kSettingCount> kSettingNames = {
    "reserved1",          "minPlayers",       "baseSpacing",      "muzzleSpeedFactor",
    "topSpeed",           "speedIncreaseMax", "speedDecreaseMax", "shellsMax",
    "minesMax",           "riscsMax",         "shellsResupply",   "minesResupply",
    "riscsResupply",      "gunHeatLimit",     "blastRadiusShell", "reserved16",
    "blastRadiusMissile", "shellDamage00",    "shellDamage10",    "shellDamage20",
    "shellDamage30",      "shellDamage40",    "shellDamage50",    "shellDamage60",
    "shellDamage70",      "shellDamage80",    "shellDamage90",    "missileDamage00",
    "missileDamage10",    "missileDamage20",  "missileDamage30",  "missileDamage40",
    "missileDamage50",    "missileDamage60",  "missileDamage70",  "missileDamage80",
    "missileDamage90",    "initCannon",       "initEngine",       "initRadar",
    "initTracking",       "initNavigation",   "initTurret",       "initDamageControl",
    "initRisc",           "initMineDropper",  "baseRepairTenths", "maxCannon",
    "maxEngine",          "maxRadar",         "maxTracking",      "maxNavigation",
    "maxTurret",          "maxDamageControl", "maxRisc",          "maxMineDropper",
};

}  // namespace

std::string_view settingName(int k) {
  return (k >= 1 && k <= kSettingCount) ? kSettingNames[k - 1] : std::string_view();
}

namespace {

constexpr size_t kSettingsLineMax = 255;

}  // namespace

int16_t parseSettingLine(std::string_view line) {
  line = line.substr(0, kSettingsLineMax);
  const size_t brace = line.find('{');
  // No brace, or a brace in the first column, leaves no value text.
  if (brace == std::string_view::npos || brace == 0) return 0;
  const std::optional<long long> value = parseWholeNumber(line.substr(0, brace));
  if (!value) return 0;
  return static_cast<int16_t>(std::clamp<long long>(*value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

Settings parseSettings(std::string_view fileBytes) {
  // Past the end of the file every line reads as empty, which gives 0.
  Settings s;
  int k = 0;
  forEachTextLine(fileBytes, kSettingsLineMax, [&](std::string_view line) {
    s[++k] = parseSettingLine(line);
    return k < kSettingCount;
  });
  return s;
}

Settings readSettings(const std::filesystem::path& dir) {
  // Only the lines that hold settings are kept, however large the file is.
  return parseSettings(readTextHead(dir, kSettingsFile, kSettingCount, kSettingsLineMax));
}

double muzzleSpeedFor(const Settings& s) {
  return s[Setting::muzzleSpeedFactor] * 6.6666667;
}

}  // namespace krm
