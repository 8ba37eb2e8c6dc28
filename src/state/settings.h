// The 56 settings of tankcfg.cfg: line k holds settings[k], a whole number right before "{".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace krm {

constexpr int kSettingCount = 56;
constexpr const char* kSettingsFile = "tankcfg.cfg";

struct Settings {
  std::array<int16_t, kSettingCount + 1> values{};  // values[1..56]; values[0] unused
  int16_t operator[](int k) const { return (k >= 1 && k <= kSettingCount) ? values[k] : 0; }
  int16_t& operator[](int k) { return values[k]; }
};

// The value of one settings line: 0 for anything but a whole number right before the first
// "{". Values beyond 16 bits are clamped to -32768..32767.
int16_t parseSettingLine(std::string_view line);
Settings parseSettings(std::string_view fileBytes);

// Reads dir/tankcfg.cfg; throws IoError (2 when it is missing).
Settings readSettings(const std::filesystem::path& dir);

// The shell speed in metres per second that the settings give.
double muzzleSpeedFor(const Settings& s);

}  // namespace krm
