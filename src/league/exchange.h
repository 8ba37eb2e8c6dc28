// The league's two jobs for a board: sending its standings after a daily turn, and taking
// what binkd has brought. Both do nothing at all without league.conf; both hold
// league/league.lck while they work, never throw, and write each thing that went wrong as a
// line "league: ..." in krm.log (and return those lines).
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "league/flow_file.h"
#include "league/league_config.h"
#include "league/packet.h"
#include "robots/roster.h"
#include "state/records.h"

namespace krm::league {

// The commanders of the state as a packet carries them: every held slot, computer
// commanders (seated entries of the roster) marked.
std::vector<CommanderLine> commandersOf(const GameState& state, const RobotRoster& roster);

// "2026-12-29": the local date of t.
std::string localDate(std::time_t t);

struct LeagueReport {
  bool configured = false;            // league.conf is there
  int taken = 0;                      // files taken (import)
  int refused = 0;                    // files moved to league/bad/ (import)
  std::vector<std::string> said;      // what was done, one line each, as logged
  std::vector<std::string> problems;  // what could not be done, one line each, as logged
};

// After a daily turn, in a visit or in maint: this board's next packet is written into
// league/out/ and named in the flow file of the hub (the hub: of every member); the hub's
// member list is sent when it has changed; and every file still waiting in league/out/ is
// named in its flow file again if binkd has lost it. program names the caller in krm.log.
// While binkd holds a flow file's busy flag longer than busyWait seconds, the file waits in
// league/out/ for the next run (a visit waits little).
LeagueReport sendStandings(const std::filesystem::path& dir, const GameState& state,
                           std::time_t now, const std::string& program,
                           double busyWait = kBusyWaitSeconds) noexcept;

// The member lists and standings packets in the inbound, taken in number order: a good one
// updates league.json (a member list: league/members.klm), and the hub passes each good packet
// on, unchanged, to every other member; a refused one is moved to league/bad/. Waiting files
// are queued again as above.
LeagueReport importInbound(const std::filesystem::path& dir, std::time_t now,
                           const std::string& program) noexcept;

}  // namespace krm::league
