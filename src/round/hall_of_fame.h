// The hall of fame: every finished round of the game, kept across rounds and resets.
//
// halloffame.json, in the game directory, is one JSON document, and the same document is what
// krm-sysop halloffame --format json prints and bulletin-halloffame-json writes:
//
//   {"rounds": [{"round": R, "started": "YYYY-MM-DD", "ended": "YYYY-MM-DD",
//                "settings": NAME,
//                "standings": [{"rank": N, "name": NAME, "score": S, "computer": BOOL}, ...]},
//               ...]}
//
// Rounds in the order they finished, each round number once; standings as the scores screen
// ranks them (equal scores share a rank), names as the tools show them (state/ranking.h).
// Dates are the local dates of the round's first and last daily turn (or hand reset). The file
// is replaced whole (base/atomic_file.h). A file that does not read as this document is never
// written over: it is moved aside to halloffame.json.damaged and a new one started, so that a
// damaged file costs neither a visit nor a finished round.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace krm {

constexpr const char* kHallOfFameFile = "halloffame.json";
constexpr const char* kHallOfFameDamagedFile = "halloffame.json.damaged";
constexpr size_t kHallOfFameReadLimit = 16 * 1024 * 1024;

struct FinalStanding {
  int rank = 0;
  std::string name;
  int32_t score = 0;
  bool computer = false;
};

struct FinishedRound {
  int round = 0;
  std::string started;  // YYYY-MM-DD
  std::string ended;
  std::string settings;
  std::vector<FinalStanding> standings;
};

struct HallOfFame {
  std::vector<FinishedRound> rounds;
  const FinishedRound* find(int round) const;
};

// The document, two-space indented, LF at the end.
std::string formatHallOfFame(const HallOfFame& hall);

// The document read back; nothing, with what is wrong in problem, when it is not one.
std::optional<HallOfFame> parseHallOfFame(std::string_view bytes, std::string& problem);

struct HallOfFameFile {
  bool present = false;
  std::string problem;  // "" when present and whole
  HallOfFame hall;      // empty when absent or damaged
};

// dir/halloffame.json. Never throws: a file that cannot be read is a problem.
HallOfFameFile readHallOfFame(const std::filesystem::path& dir);

// The standings of the game as it stands, as a finished round: every seated commander, ranked.
FinishedRound closeStandings(const GameState& state, int round, std::string started,
                             std::string ended, std::string settings);

// Adds the round to dir/halloffame.json unless a round of that number is there already (so a
// round is recorded once, however often its end is retried). A damaged file is moved aside
// first (see above). Returns a line for the log when it moved one, else "". Throws IoError.
std::string recordRound(const std::filesystem::path& dir, const FinishedRound& round);

// "YYYY-MM-DD" of t in the local time zone.
std::string localDate(std::time_t t);

}  // namespace krm
