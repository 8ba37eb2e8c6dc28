/*
 * Reads the rounds' keys from krm.conf in three layers: readRoundRules fetches the bytes,
 * parseRoundRules walks their lines in file order, and takeRoundKey judges one line at a time. An
 * accepted value overwrites its field, while a rejected one leaves whatever an earlier line set.
 * Problems collected on the way through parseRoundRules are dropped; only a direct caller of
 * takeRoundKey sees them.
 */
#include "round/round_rules.h"

#include "base/small_file.h"
#include "base/whole_number.h"
#include "login/account_range.h"

namespace krm {

namespace {

constexpr size_t kConfigReadLimit = 64 * 1024;

bool printableName(std::string_view name) {
  if (name.empty() || name.size() > kSettingsNameMax) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) return false;
  }
  return true;
}

}  // namespace

// A key of the rounds with a bad value still returns true, so the caller can tell it from a
// foreign key.
bool takeRoundKey(const ConfigLine& line, RoundRules& rules,
                  std::vector<RoundKeyProblem>& problems) {
  const std::string value(line.value);
  if (line.key == kRoundDaysKey) {
    const std::optional<long long> n = parseWholeNumber(value, NumberForm::kDecimal);
    // The range is tested on the long long, before the cast: 5000000000 is refused here instead of
    // being narrowed to some other int.
    if (!n || *n < 1 || *n > kRoundDaysMax) {
      problems.push_back({line.number, "needs a whole number of days from 1 to 3650"});
    } else {
      rules.days = static_cast<int>(*n);
    }
    return true;
  }
  if (line.key == kRoundScoreKey) {
    const std::optional<long long> n = parseWholeNumber(value, NumberForm::kDecimal);
    if (!n || *n < 1 || *n > kRoundScoreMax) {
      problems.push_back({line.number, "needs a whole number of points from 1 to 2000000000"});
    } else {
      rules.score = static_cast<int32_t>(*n);
    }
    return true;
  }
  if (line.key == kSettingsNameKey) {
    if (!printableName(line.value)) {
      problems.push_back({line.number, "needs a name of 1 to 40 printable ASCII characters"});
    } else {
      rules.settingsName = value;
    }
    return true;
  }
  return false;
}

RoundRules parseRoundRules(std::string_view configBytes) {
  RoundRules rules;
  std::vector<RoundKeyProblem> problems;
  for (const ConfigLine& line : splitConfigLines(configBytes).lines) {
    takeRoundKey(line, rules, problems);
  }
  return rules;
}

RoundRules readRoundRules(const std::filesystem::path& dir) noexcept {
  try {
    const SmallFile file = readSmallFile(dir / login::kGameConfigFile, kConfigReadLimit);
    // Default rules have days and score at 0, so on() is false.
    if (!file.present || file.error != 0) return {};
    return parseRoundRules(file.bytes);
  } catch (...) {
    return {};
  }
}

}  // namespace krm
