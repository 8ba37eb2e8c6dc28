// The league's standings as krm-sysop league and the league bulletins show them: every
// board's human commanders ranked together (keyed by board and slot), the computer commanders
// ranked apart, and the boards ranked by their total score, the sum of their human
// commanders' scores. Equal scores share a rank (1, 1, 3).
//
//   text  plain ASCII, CR LF line ends, at most 80 columns (a .ASC bulletin)
//   ansi  the same in the door's colours (an .ANS bulletin)
//   json  {"league", ["updated",] "boards": [{"rank", "address", "board", "total",
//          "commanders", "number", "date"}], "commanders": [{"rank", "address", "board",
//          "slot", "name", "score"}], "computers": [the same]}
//
// Names are as the packets carry them (printable ASCII); the two bulletin forms also turn
// "|" and "@" into "?", which BBS programs read as colour and macro codes.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "league/league_store.h"

namespace krm::league {

enum class LeagueFormat { kText, kAnsi, kJson };

std::string renderLeague(const LeagueStandings& s, LeagueFormat format,
                         std::optional<std::time_t> asOf = std::nullopt);

}  // namespace krm::league
