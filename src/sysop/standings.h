// The standings of a game: the commanders who have joined, ranked by score, and the three
// forms of the scores bulletin.
//
//   text  plain ASCII, CR LF line ends, at most 80 columns: a BBS's .ASC bulletin
//   ansi  the door's colours and code page 437 rules, CR LF: a BBS's .ANS bulletin
//   json  one object for web pages and scripts:
//         {"commanders": N, "standings": [{"rank", "slot", "name", "score",
//          "tankStanding", "baseStanding"}, ...]}
//
// A commander name is shown with every byte outside printable ASCII as "?"; the two bulletin
// forms also turn "|" and "@" into "?", which BBS programs read as colour and macro codes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace krm::sysop {

struct Standing {
  int rank = 0;  // equal scores share a rank; the next rank counts them all (1, 1, 3)
  int slot = 0;
  std::string name;
  int32_t score = 0;
  bool tankStanding = false;
  bool baseStanding = false;
};

// The slots that a commander holds (account > 0), highest score first, equal scores in slot
// order.
std::vector<Standing> rankCommanders(const GameState& state);

enum class BulletinFormat { kText, kAnsi, kJson };

std::optional<BulletinFormat> parseBulletinFormat(std::string_view name);

// With asOf, the bulletin says when it was written, in the local time zone: the text and ANSI
// forms in a line "As of 2026-12-24 20:04" under the title, the JSON form in a key "updated"
// ("2026-12-24T20:04:16+01:00", after "commanders").
std::string renderStandings(const GameState& state, BulletinFormat format,
                            std::optional<std::time_t> asOf = std::nullopt);

// The name as the tools show it (see above); bulletin = true also replaces "|" and "@".
std::string shownName(std::string_view name, bool bulletin);

}  // namespace krm::sysop
