/*
 * Turns the game's configuration text into bulletin targets and settings, and writes the standings
 * to each target. parseBulletinConfig does not reject the whole text for a bad line: the line
 * becomes a problem with its number and the rest still count. refreshBulletins reads the
 * configuration anew on each call, so an edit takes effect at the next refresh, and it turns
 * failures into a count instead of an exception.
 */
#include "sysop/bulletin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "base/atomic_file.h"
#include "base/config_lines.h"
#include "base/io_error.h"
#include "base/whole_number.h"
#include "login/account_range.h"
#include "sysop/game_files.h"

namespace krm::sysop {

namespace {

struct Key {
  std::string_view name;
  BulletinFormat format;
};
constexpr std::array<Key, 3> kKeys = {{{"bulletin-text", BulletinFormat::kText},
                                       {"bulletin-ansi", BulletinFormat::kAnsi},
                                       {"bulletin-json", BulletinFormat::kJson}}};

constexpr std::string_view kFreeAfterDaysKey = "free-after-days";
// The problem text in parseBulletinConfig spells out 3650 too, so change both together.
constexpr long long kFreeAfterDaysMax = 3650;

// A bulletin a BBS shows is read by other users' processes.
constexpr mode_t kBulletinMode = 0644;

}  // namespace

BulletinConfig parseBulletinConfig(std::string_view bytes) {
  BulletinConfig config;
  const ConfigText text = splitConfigLines(bytes);
  for (int number : text.malformed) {
    config.problems.push_back({number, "is not of the form KEY = VALUE"});
  }
  for (const ConfigLine& line : text.lines) {
    const int number = line.number;
    const std::string_view key = line.key;
    const std::string_view value = line.value;
    if (key == kFreeAfterDaysKey) {
      const std::optional<long long> days =
          parseWholeNumber(std::string(value), NumberForm::kDecimal);
      // A bad value leaves an earlier good one in force: 30 followed by 0 gives 30 days and one
      // problem.
      if (!days || *days < 1 || *days > kFreeAfterDaysMax) {
        config.problems.push_back({number, "needs a whole number of days from 1 to 3650"});
      } else {
        config.freeAfterDays = static_cast<int>(*days);
      }
      continue;
    }
    const Key* known = nullptr;
    for (const Key& k : kKeys) {
      if (k.name == key) known = &k;
    }
    // A valid key that the login reads, so it must not be reported as unknown.
    if (key == login::kLoginAccountsKey) continue;  // the login's range: login/account_range.h
    if (known == nullptr) {
      config.problems.push_back(
          {number, "has the unknown key \"" + shownName(key.substr(0, 40), false) + "\""});
    } else if (value.empty()) {
      config.problems.push_back({number, "names no file"});
    } else if (value.find('\0') != std::string_view::npos) {
      config.problems.push_back({number, "names a file with a NUL byte"});
    } else {
      config.targets.push_back({known->format, std::string(value)});
    }
  }
  std::stable_sort(config.problems.begin(), config.problems.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
  return config;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  krm::writeFileAtomically(path, bytes, kBulletinMode);
}

BulletinConfig readGameConfig(const std::filesystem::path& dir) {
  const FileBytes file = readFileBounded(dir, kConfigFile, kTextReadLimit);
  if (!file.present) return {};
  return parseBulletinConfig(file.bytes);
}

int refreshBulletins(const std::filesystem::path& dir, const GameState& state,
                     std::time_t now) noexcept {
  try {
    const BulletinConfig config = readGameConfig(dir);
    int failed = 0;
    for (const BulletinTarget& t : config.targets) {
      // Caught per target, so one that fails does not keep the later ones from being written; two
      // failures out of three return 2.
      try {
        const std::filesystem::path path = t.path;
        writeFileAtomically(path.is_absolute() ? path : dir / path,
                            renderStandings(state, t.format, now));
      } catch (...) {
        ++failed;
      }
    }
    return failed;
  } catch (...) {
    // The configuration itself could not be read, so no bulletin was tried.
    return 1;
  }
}

}  // namespace krm::sysop
