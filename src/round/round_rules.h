// The sysop's rules for rounds, from the game directory's krm.conf (its form: sysop/bulletin.h).
//
//   round-days = N       a round lasts N daily turns (1..3650)
//   round-score = S      a round ends with the daily turn after which a commander's score is S
//                        or more (1..2000000000)
//   settings-name = NAME the name the hall of fame gives the game's settings (printable ASCII,
//                        at most 40 characters; without it "tankcfg.cfg")
//
// With round-days, round-score or both (whichever comes first), rounds are on; with neither
// they are off, and the game goes on until the sysop resets it, as ever. Of each key the last
// line counts; a line that does not read is skipped and krm-sysop check reports it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/config_lines.h"

namespace krm {

constexpr std::string_view kRoundDaysKey = "round-days";
constexpr std::string_view kRoundScoreKey = "round-score";
constexpr std::string_view kSettingsNameKey = "settings-name";
constexpr int kRoundDaysMax = 3650;
constexpr int32_t kRoundScoreMax = 2000000000;
constexpr size_t kSettingsNameMax = 40;
constexpr const char* kDefaultSettingsName = "tankcfg.cfg";

struct RoundRules {
  int days = 0;       // 0: no end by days
  int32_t score = 0;  // 0: no end by score
  std::string settingsName = kDefaultSettingsName;
  bool on() const { return days > 0 || score > 0; }
};

struct RoundKeyProblem {
  int line = 0;
  std::string text;
};

// True when the line's key is one of the rounds' keys: its value is then taken into rules, or
// what is wrong with it added to problems.
bool takeRoundKey(const ConfigLine& line, RoundRules& rules,
                  std::vector<RoundKeyProblem>& problems);

// The rules that krm.conf's bytes set (its other keys are skipped here).
RoundRules parseRoundRules(std::string_view configBytes);

// The rules of the game in dir; rounds are off without a krm.conf or when it cannot be read
// (krm-sysop check names that). Never throws.
RoundRules readRoundRules(const std::filesystem::path& dir) noexcept;

}  // namespace krm
