// Freeing slots of a running game, as functions of krm-sysop:
//
//   free SLOT            hands a caller's slot back as a free one: the commander leaves the
//                        game, the slot gets a new tank and base as a reset gives a free
//                        slot, and the next new caller may join there
//   robots remove SLOT   takes a computer commander out of robots.cfg and frees its slot
//
// Both run under the game lock and save all or nothing through the state commit, with one
// line in krm.log. free is refused while a visit is in the game: no visit tells which
// commander it plays, and the freed commander's own visit would go on in a slot no longer
// its. The daily maintenance frees, on request, commanders that krm.log has not seen for a
// number of days (see freeInactive). Exit codes as in sysop_commands.h.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "state/records.h"
#include "sysop/sysop_commands.h"

namespace krm::sysop {

// How many draws a new base may take before the free gives up (the game then stays as it
// was): the reset's bound.
constexpr int kFreeDrawLimit = 20000;

CommandResult freeCommand(const ReadOptions& opts, int slot);
CommandResult robotsRemoveCommand(const ReadOptions& opts, int slot);

// For the daily maintenance, under its game lock: frees every slot of a caller (computer
// commanders aside) whose account's last line in dir/krm.log is more than days days before
// now. A commander with no line in krm.log is kept. Nothing is freed while a visit is in the
// game. Returns one line per freed slot for the sysop, and adds the krm.log event of each to
// events, for the caller to write once it has saved.
std::string freeInactive(const std::filesystem::path& dir, GameState& state, int days,
                         std::time_t now, std::vector<std::string>& events);

}  // namespace krm::sysop
