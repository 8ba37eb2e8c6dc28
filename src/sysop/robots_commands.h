// The sysop's computer commanders and the nightly maintenance, as functions of krm-sysop:
//
//   robots add N [--level easy|normal]  seats N computer commanders in the lowest free slots
//   robots list                         the slot list, computer commanders marked
//   robots off SLOT / robots on SLOT    stops (the tank stays, idle) or restarts one
//   maint                               what the first visit of a day runs: the daily turn if
//                                       due, the computer commanders' turns, the save, the
//                                       bulletins (written also when the turn has run today);
//                                       first, with free-after-days in krm.conf, it frees the
//                                       callers krm.log has not seen for that many days
//
// The writing commands take the game lock as a visit does (waiting up to the wait), so they
// never run during a visit, and save all or nothing as a visit does. Exit codes as in
// sysop_commands.h.
#pragma once

#include <ctime>

#include "base/clock.h"
#include "robots/roster.h"
#include "sysop/sysop_commands.h"

namespace krm::sysop {

CommandResult robotsAddCommand(const ReadOptions& opts, int count, RobotLevel level);
CommandResult robotsListCommand(const ReadOptions& opts);
CommandResult robotsSwitchCommand(const ReadOptions& opts, int slot, bool on);
CommandResult maintCommand(const ReadOptions& opts, const Clock& clock,
                           std::time_t now = std::time(nullptr));

// The slot list with the computer commanders' lines marked.
std::string markRobots(const std::string& slotList, const RobotRoster& roster,
                       const GameState& state);

}  // namespace krm::sysop
