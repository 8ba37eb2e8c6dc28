// What this board knows of its league, in the game directory:
//
//   league.json        the standings of every board, written whole (temporary file, renamed):
//                      {"league": NAME, "boards": [{"address": "21:1/101", "board": NAME,
//                       "number": N, "date": "YYYY-MM-DD", "commanders": [{"slot", "name",
//                       "score", "computer"}, ...]}, ...]}
//                      "number" is the last packet taken from that board (for this board, the
//                      last one it wrote): a packet not above it is a replay.
//   league/members.klm the hub's last member list: on a member board the last one that
//                      verified, on the hub the last one it sent (league/packet.h)
//   league/out/Z_N_F/  the files waiting for binkd to send them to board Z:N/F (its flow file
//                      names them; binkd deletes each once sent)
//   league/bad/        refused files, as they came
//   league/league.lck  held (flock) while a program works on the league's files
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "league/league_config.h"
#include "league/packet.h"

namespace krm::league {

constexpr const char* kStandingsFile = "league.json";
constexpr const char* kLeagueDir = "league";
constexpr const char* kMemberListFile = "members.klm";
constexpr const char* kOutDir = "out";
constexpr const char* kBadDir = "bad";
constexpr const char* kLeagueLockFile = "league.lck";

struct BoardStandings {
  FtnAddress address;
  std::string board;
  long long number = 0;
  std::string date;
  std::vector<CommanderLine> commanders;
};

struct LeagueStandings {
  std::string league;
  std::vector<BoardStandings> boards;  // in address order

  BoardStandings* find(const FtnAddress& a);
  const BoardStandings* find(const FtnAddress& a) const;
  // The packet's board, replaced by it.
  void take(const StandingsPacket& p);
};

struct StoredStandings {
  bool present = false;
  std::string problem;  // a league.json that is there but cannot be used
  LeagueStandings standings;
};

StoredStandings readStandings(const std::filesystem::path& dir);
std::string encodeStandings(const LeagueStandings& s);
// Throws IoError.
void writeStandings(const std::filesystem::path& dir, const LeagueStandings& s);

// dir/league/NAME, with the directory made when it is missing.
std::filesystem::path leaguePath(const std::filesystem::path& dir, const std::string& name);
// dir/league/NAME as a directory, made (the game directory's owner's) when missing.
std::filesystem::path leagueSubdirectory(const std::filesystem::path& dir, const std::string& name);
// dir/league/out/Z_N_F, made when missing.
std::filesystem::path spoolFor(const std::filesystem::path& dir, const FtnAddress& to);

// The exclusive hold of the league's files, released when it goes.
class LeagueLock {
 public:
  // Waits up to seconds; empty when another program keeps it longer.
  static std::optional<LeagueLock> acquire(const std::filesystem::path& dir, double seconds);
  LeagueLock(LeagueLock&& other) noexcept;
  LeagueLock& operator=(LeagueLock&&) = delete;
  ~LeagueLock();

 private:
  explicit LeagueLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace krm::league
