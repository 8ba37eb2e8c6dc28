// The 56 settings of tankcfg.cfg: line k holds settings[k], a whole number right before "{".
// The rules read them by name (settings[Setting::topSpeed]); the line number indexes only the
// reader and the tools that write the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace krm {

constexpr int kSettingCount = 56;

// The settings by name; the value of each is its line in tankcfg.cfg. The README's settings
// table says what every one of them means.
enum class Setting : uint8_t {
  reserved1 = 1,
  minPlayers,
  baseSpacing,
  muzzleSpeedFactor,
  topSpeed,
  speedIncreaseMax,
  speedDecreaseMax,
  shellsMax,
  minesMax,
  riscsMax,
  shellsResupply,
  minesResupply,
  riscsResupply,
  gunHeatLimit,
  blastRadiusShell,
  reserved16,
  blastRadiusMissile,
  shellDamage00,
  shellDamage10,
  shellDamage20,
  shellDamage30,
  shellDamage40,
  shellDamage50,
  shellDamage60,
  shellDamage70,
  shellDamage80,
  shellDamage90,
  missileDamage00,
  missileDamage10,
  missileDamage20,
  missileDamage30,
  missileDamage40,
  missileDamage50,
  missileDamage60,
  missileDamage70,
  missileDamage80,
  missileDamage90,
  initCannon,
  initEngine,
  initRadar,
  initTracking,
  initNavigation,
  initTurret,
  initDamageControl,
  initRisc,
  initMineDropper,
  baseRepairTenths,
  maxCannon,
  maxEngine,
  maxRadar,
  maxTracking,
  maxNavigation,
  maxTurret,
  maxDamageControl,
  maxRisc,
  maxMineDropper,
};
static_assert(static_cast<int>(Setting::maxMineDropper) == kSettingCount);

constexpr const char* kSettingsFile = "tankcfg.cfg";

struct Settings {
  std::array<int16_t, kSettingCount + 1> values{};  // values[1..56]; values[0] unused
  int16_t operator[](int k) const { return (k >= 1 && k <= kSettingCount) ? values[k] : 0; }
  int16_t& operator[](int k) { return values[k]; }
  int16_t operator[](Setting k) const { return values[static_cast<int>(k)]; }
  int16_t& operator[](Setting k) { return values[static_cast<int>(k)]; }
};

// The value of one settings line: 0 for anything but a whole number right before the first
// "{". Values beyond 16 bits are clamped to -32768..32767.
int16_t parseSettingLine(std::string_view line);
Settings parseSettings(std::string_view fileBytes);

// The name of the setting on line k (1..56), as the Setting enum spells it; "" for other k.
std::string_view settingName(int k);

// Reads dir/tankcfg.cfg; throws IoError (2 when it is missing).
Settings readSettings(const std::filesystem::path& dir);

// The shell speed in metres per second that the settings give.
double muzzleSpeedFor(const Settings& s);

}  // namespace krm
