// Bulletins that keep themselves current: the door rewrites the scores bulletins that the
// game directory's optional krm.conf names, after every daily turn and at the end of every
// visit. Without krm.conf, or without a bulletin line in it, nothing is written.
//
// krm.conf is a file of "KEY = VALUE" lines, read as base/config_lines.h reads them. Keys:
//
//   bulletin-text = FILE   plain ASCII standings, at most 80 columns (a .ASC bulletin)
//   bulletin-ansi = FILE   the same in the door's colours and code page 437 (an .ANS one)
//   bulletin-json = FILE   the standings as JSON for web pages and scripts
//   free-after-days = N    krm-sysop maint frees the slot of a caller whom krm.log has not
//                          seen for N days (1..3650); without it, nobody is freed
//   login-accounts = LOW-HIGH   the login's account numbers (login/account_range.h), not a
//                          bulletin: skipped here
//
// A FILE that is not absolute is taken relative to the game directory. Each bulletin key may
// appear more than once; of free-after-days the last line counts. Every bulletin says when it
// was written (standings.h). Every bulletin is written whole to a temporary file beside it and
// renamed over it, so a BBS that shows it mid-update sees the old or the new one, never half a
// file.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"
#include "sysop/standings.h"

namespace krm::sysop {

struct BulletinTarget {
  BulletinFormat format;
  std::string path;  // as written in krm.conf
};

struct ConfigProblem {
  int line = 0;  // 1-based
  std::string text;
};

struct BulletinConfig {
  std::vector<BulletinTarget> targets;
  int freeAfterDays = 0;                // 0: off
  std::vector<ConfigProblem> problems;  // lines that were not understood, skipped
};

BulletinConfig parseBulletinConfig(std::string_view bytes);

// Replaces path with bytes whole (temporary file in the same directory, flushed, renamed).
// Throws IoError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// dir/krm.conf; an empty configuration when there is none or it cannot be read (check names
// that). Throws IoError only when the directory cannot be looked at.
BulletinConfig readGameConfig(const std::filesystem::path& dir);

// Rewrites every bulletin that dir/krm.conf names from the state, dated now. Never throws: a
// bulletin that cannot be written is skipped (the next visit tries again). Returns how many
// failed.
int refreshBulletins(const std::filesystem::path& dir, const GameState& state,
                     std::time_t now = std::time(nullptr)) noexcept;

}  // namespace krm::sysop
