// Where the current round stands. round.krm, in the game directory, sits beside the state
// files, which rounds leave exactly as they are; it is written only while rounds are on.
// KEY = VALUE lines, read as base/config_lines.h reads them:
//
//   round = R          the current round's number, from 1
//   turn = T           the daily turns run in it so far
//   started = DATE     YYYY-MM-DD of its start ("" until its first turn)
//   ended-round = E    the last finished round, 0 before the first has ended
//   untold = A:R,...   the commanders who have not yet been shown the end of a round they
//                      fought in: account A, round R (each is told once, at their next
//                      visit); may be empty
//
// The file is replaced whole (base/atomic_file.h). A file that does not read counts as round 1
// just begun (krm-sysop check reports it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace krm {

constexpr const char* kRoundFile = "round.krm";

struct Untold {
  int16_t account = 0;
  int round = 0;
  bool operator==(const Untold&) const = default;
};

struct RoundState {
  int round = 1;
  int turn = 0;
  std::string started;
  int endedRound = 0;
  std::vector<Untold> untold;
};

std::string formatRoundFile(const RoundState& r);

// The file's bytes read back; problem says what is wrong when they do not read.
RoundState parseRoundFile(std::string_view bytes, std::string& problem);

struct RoundFile {
  bool present = false;
  std::string problem;
  RoundState state;
};

// dir/round.krm; never throws.
RoundFile readRoundFile(const std::filesystem::path& dir);

// Throws IoError.
void writeRoundFile(const std::filesystem::path& dir, const RoundState& r);

}  // namespace krm
