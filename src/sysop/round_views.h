// The sysop's and the bulletins' views of rounds: the hall of fame (round/hall_of_fame.h) in
// the three bulletin forms, and the current round's history (round/war_history.h) as a table
// or as its published JSON; krm-sysop halloffame and history.
//
//   text  plain ASCII, CR LF line ends, at most 80 columns, the latest round first
//   ansi  the same in the door's colours and code page 437 rules
//   json  the documents that round/hall_of_fame.h and round/war_history.h describe
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "round/hall_of_fame.h"
#include "sysop/game_check.h"
#include "sysop/standings.h"
#include "sysop/sysop_commands.h"

namespace krm::sysop {

// With asOf, the text and ANSI forms say when they were written (standings.h's line).
std::string renderHallOfFame(const HallOfFame& hall, BulletinFormat format,
                             std::optional<std::time_t> asOf = std::nullopt);

// The history of dir's current round: kText a table, kJson the published document. A
// damaged or missing history gives a round without days.
std::string renderHistory(const std::filesystem::path& dir, BulletinFormat format);

// krm-sysop halloffame / history; a damaged file is a failure naming it (check tells more).
CommandResult hallOfFameCommand(const ReadOptions& read, BulletinFormat format);
CommandResult historyCommand(const ReadOptions& read, BulletinFormat format);

// What krm-sysop check finds in halloffame.json, history.jsonl and round.krm: a file that
// cannot be read or does not read as its format. None when the files are whole or absent.
std::vector<Finding> checkRoundFiles(const std::filesystem::path& dir);

}  // namespace krm::sysop
