/*
 * Keeps a league's standings as JSON in the game directory, and makes the directories and the lock
 * that programs share when working on the league's files. An update runs readStandings, then
 * LeagueStandings::take for each packet, then writeStandings, which replaces the whole file. None
 * of these three takes the lock, so a caller that changes the file holds a LeagueLock across the
 * entire sequence, or another program's update in between is lost. Errors of the file system come
 * out as IoError, while a damaged league.json is reported as text in StoredStandings.
 */
#include "league/league_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/atomic_file.h"
#include "base/file_owner.h"
#include "base/io_error.h"
#include "base/small_file.h"

namespace krm::league {

namespace {

constexpr size_t kStandingsLimit = 16 * 1024 * 1024;
// Read by the BBS's pages and scripts.
constexpr mode_t kStandingsMode = 0644;
// binkd, run as the BBS's user or group, deletes what it has sent from out/.
constexpr mode_t kDirMode = 0775;
constexpr auto kLockPoll = std::chrono::milliseconds(20);

// dir/name as a directory of dir's owner; made when missing.
std::filesystem::path madeDirectory(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path path = dir / name;
  // Makes one level only, so dir has to exist already. A directory that is there keeps its owner
  // and mode; just a new one is given dir's owner. The process's umask can still take bits out of
  // kDirMode.
  if (::mkdir(path.c_str(), kDirMode) == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      adoptDirectoryOwner(fd, dir);
      ::close(fd);
    }
  } else if (errno != EEXIST) {
    throw IoError(errno, "create", path.string());
  }
  return path;
}

// One element of "boards". A missing key takes its default, but a key of the wrong type makes
// value() throw, which readStandings catches; nullopt stands for a wrong shape or a bad address.
std::optional<BoardStandings> boardFrom(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  BoardStandings b;
  const auto a = parseAddress(j.value("address", ""));
  if (!a) return std::nullopt;
  b.address = *a;
  b.board = j.value("board", "");
  b.number = j.value("number", 0LL);
  b.date = j.value("date", "");
  // value() returns a temporary; binding it to a const reference keeps it alive for the loop
  // below.
  const auto& list = j.value("commanders", nlohmann::json::array());
  if (!list.is_array()) return std::nullopt;
  for (const auto& c : list) {
    if (!c.is_object()) return std::nullopt;
    b.commanders.push_back(
        {c.value("slot", 0), c.value("score", 0), c.value("computer", false), c.value("name", "")});
  }
  return b;
}

}  // namespace

// The pointer goes into boards, so it is good only until the vector next grows or is sorted.
BoardStandings* LeagueStandings::find(const FtnAddress& a) {
  for (BoardStandings& b : boards) {
    if (b.address == a) return &b;
  }
  return nullptr;
}

// Casting const away is sound here because the other find changes nothing, and the result is const
// again.
const BoardStandings* LeagueStandings::find(const FtnAddress& a) const {
  return const_cast<LeagueStandings*>(this)->find(a);
}

// Overwrites what was known of the board without comparing p.number or p.league with it; a caller
// that must refuse replays compares them before the call.
void LeagueStandings::take(const StandingsPacket& p) {
  BoardStandings* b = find(p.address);
  if (b == nullptr) {
    boards.push_back({p.address, {}, 0, {}, {}});
    std::sort(boards.begin(), boards.end(), [](const BoardStandings& x, const BoardStandings& y) {
      return x.address < y.address;
    });
    // Looked up anew: push_back may have moved the elements and the sort may have put the new one
    // anywhere.
    b = find(p.address);
  }
  b->board = p.board;
  b->number = p.number;
  b->date = p.date;
  b->commanders = p.commanders;
}

// A missing file is no problem and gives empty standings. With a problem set the standings are
// empty too, so look at problem before writing back, or the empty set replaces the file.
StoredStandings readStandings(const std::filesystem::path& dir) {
  StoredStandings stored;
  const SmallFile file = readSmallFile(dir / kStandingsFile, kStandingsLimit + 1);
  if (!file.present) return stored;
  stored.present = true;
  if (file.error != 0) {
    stored.problem = std::string(kStandingsFile) + ": cannot be read: " + errorText(file.error);
    return stored;
  }
  // With exceptions off, bytes that are not JSON give a discarded value, which is no object and so
  // ends as damaged below.
  const nlohmann::json j = nlohmann::json::parse(file.bytes, nullptr, false);
  bool ok = j.is_object() && j.contains("boards") && j["boards"].is_array();
  if (ok) {
    try {
      stored.standings.league = j.value("league", "");
      for (const auto& b : j["boards"]) {
        const auto board = boardFrom(b);
        if (!board) ok = false;
        if (board) stored.standings.boards.push_back(*board);
      }
    } catch (const nlohmann::json::exception&) {
      ok = false;
    }
  }
  if (!ok) {
    stored.problem = std::string(kStandingsFile) +
                     " is damaged (move it away: the boards' next packets build it anew)";
    // One bad board spoils the file as a whole; the boards read before it are dropped rather than
    // passed on as if complete.
    stored.standings = {};
  }
  return stored;
}

// ordered_json keeps the keys in the order written here, and a braced list of pairs that each
// begin with a string becomes an object.
std::string encodeStandings(const LeagueStandings& s) {
  nlohmann::ordered_json boards = nlohmann::ordered_json::array();
  for (const BoardStandings& b : s.boards) {
    nlohmann::ordered_json commanders = nlohmann::ordered_json::array();
    for (const CommanderLine& c : b.commanders) {
      commanders.push_back(
          {{"slot", c.slot}, {"name", c.name}, {"score", c.score}, {"computer", c.computer}});
    }
    boards.push_back({{"address", formatAddress(b.address)},
                      {"board", b.board},
                      {"number", b.number},
                      {"date", b.date},
                      {"commanders", commanders}});
  }
  nlohmann::ordered_json j = {{"league", s.league}, {"boards", boards}};
  return j.dump(1) + "\n";
}

void writeStandings(const std::filesystem::path& dir, const LeagueStandings& s) {
  writeFileAtomically(dir / kStandingsFile, encodeStandings(s), kStandingsMode);
}

std::filesystem::path leaguePath(const std::filesystem::path& dir, const std::string& name) {
  return madeDirectory(dir, kLeagueDir) / name;
}

std::filesystem::path leagueSubdirectory(const std::filesystem::path& dir,
                                         const std::string& name) {
  return madeDirectory(madeDirectory(dir, kLeagueDir), name);
}

// Makes out/ and the board's directory but not league/ itself, which must be there, as it is once
// LeagueLock::acquire has run. 21:1/101 gives league/out/21_1_101.
std::filesystem::path spoolFor(const std::filesystem::path& dir, const FtnAddress& to) {
  const std::filesystem::path out = madeDirectory(dir / kLeagueDir, kOutDir);
  return madeDirectory(
      out, std::to_string(to.zone) + "_" + std::to_string(to.net) + "_" + std::to_string(to.node));
}

std::optional<LeagueLock> LeagueLock::acquire(const std::filesystem::path& dir, double seconds) {
  const std::filesystem::path path = leaguePath(dir, kLeagueLockFile);
  const int fd =
      openCreatingOwned(path.parent_path(), kLeagueLockFile, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw IoError(errno, "open", path.string());
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  for (;;) {
    // Tried without blocking, so that the deadline can be kept; even with seconds at 0 there is
    // one try. flock goes by open file, so a second acquire in the same process waits for the
    // first as for a stranger.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LeagueLock(fd);
    // Any other error ends the wait at once and gives the same empty result as a timeout.
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kLockPoll);
  }
  ::close(fd);
  return std::nullopt;
}

LeagueLock::LeagueLock(LeagueLock&& other) noexcept : fd_(other.fd_) {
  // Leaves the source with nothing to close; otherwise its destructor would release the lock that
  // has just moved.
  other.fd_ = -1;
}

LeagueLock::~LeagueLock() {
  // Closing the descriptor drops the flock, as the end of the process does too. The lock file
  // itself stays.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace krm::league
