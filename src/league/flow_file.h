// binkd's BinkleyTerm-style outbound: what this board sends to another is named, one line a
// file, in a flow file of the outbound directory.
//
//   DIR/NNNNnnnn.flo   the net and node of the board sent to, 4 + 4 lowercase hex digits;
//                      DIR is league.conf's outbound for a board of this board's zone, and
//                      that directory with ".ZZZ" (the zone in 3 hex digits) for another
//   ^/absolute/path    a line of it: send the file, then delete it
//   DIR/NNNNnnnn.bsy   binkd's busy flag: while it is there, binkd works on that board's
//                      flow file. A writer makes it itself (O_EXCL) before it touches the flow
//                      file and removes it afterwards, so that binkd never reads a half line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "league/league_config.h"

namespace krm::league {

constexpr double kBusyWaitSeconds = 10;

std::string flowFileName(const FtnAddress& to);
std::string busyFlagName(const FtnAddress& to);
// The directory of to's flow file.
std::filesystem::path outboundFor(const std::filesystem::path& outbound, const FtnAddress& self,
                                  const FtnAddress& to);

// Appends a line "^PATH" for each of the absolute paths that the flow file does not name yet,
// under the busy flag; waits up to waitSeconds while another holds the flag. Returns an empty
// string when done, else the problem in a few words (nothing appended then).
std::string queueInFlowFile(const std::filesystem::path& outboundDir, const FtnAddress& to,
                            const std::vector<std::filesystem::path>& files,
                            double waitSeconds = kBusyWaitSeconds);

}  // namespace krm::league
