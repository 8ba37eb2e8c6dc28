#include "round/war_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/file_owner.h"
#include "base/io_error.h"
#include "base/regular_file.h"
#include "base/small_file.h"
#include "robots/roster.h"
#include "sim/systems.h"
#include "state/ranking.h"

namespace krm {

namespace {

constexpr mode_t kHistoryMode = 0640;  // systems and alive flags: the sysop's, not the public's

using Json = nlohmann::ordered_json;

bool intIn(const Json& o, const char* key, long long low, long long high, long long& out) {
  if (!o.contains(key) || !o[key].is_number_integer()) return false;
  out = o[key].get<long long>();
  return out >= low && out <= high;
}

// "" when the line reads, else what is wrong with it.
std::string readLine(std::string_view line, HistoryEntry& e) {
  const Json o = Json::parse(line, nullptr, false);
  if (o.is_discarded()) return "is not JSON";
  if (!o.is_object()) return "is not an object";
  long long round = 0, turn = 0, day = 0, slot = 0, score = 0, systems = 0;
  if (!intIn(o, "round", 1, 1000000, round)) return "has no round";
  if (!intIn(o, "turn", 1, 1000000, turn)) return "has no turn";
  if (!intIn(o, "day", 1, 31, day)) return "has no day of the month";
  if (!intIn(o, "slot", 1, kPlayerSlots, slot)) return "has no slot";
  if (!intIn(o, "score", INT32_MIN, INT32_MAX, score)) return "has no score";
  if (!intIn(o, "systems", 0, 9 * 255, systems)) return "has no systems' total";
  if (!o.contains("name") || !o["name"].is_string()) return "has no name";
  if (!o.contains("alive") || !o["alive"].is_boolean()) return "has no alive flag";
  if (!o.contains("computer") || !o["computer"].is_boolean()) return "has no computer flag";
  e = {static_cast<int>(round),   static_cast<int>(turn),       static_cast<int>(day),
       static_cast<int>(slot),    o["name"].get<std::string>(), static_cast<int32_t>(score),
       static_cast<int>(systems), o["alive"].get<bool>(),       o["computer"].get<bool>()};
  return "";
}

}  // namespace

std::string formatHistoryLine(const HistoryEntry& e) {
  const Json o = {{"round", e.round},
                  {"turn", e.turn},
                  {"day", e.day},
                  {"slot", e.slot},
                  {"name", shownName(e.name, false)},
                  {"score", e.score},
                  {"systems", e.systems},
                  {"alive", e.alive},
                  {"computer", e.computer}};
  return o.dump() + "\n";
}

HistoryFile parseHistory(std::string_view bytes) {
  HistoryFile out;
  out.present = true;
  int number = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    ++number;
    const size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) break;  // cut short by a crash: the next turn drops it
    HistoryEntry e;
    const std::string wrong = readLine(bytes.substr(pos, end - pos), e);
    if (!wrong.empty()) {
      out.problem = "line " + std::to_string(number) + " " + wrong;
      break;
    }
    out.entries.push_back(std::move(e));
    pos = end + 1;
  }
  if (!out.problem.empty()) out.entries.clear();
  return out;
}

HistoryFile readHistory(const std::filesystem::path& dir) {
  HistoryFile out;
  try {
    const SmallFile file = readSmallFile(dir / kHistoryFile, kHistoryReadLimit + 1);
    if (!file.present) return out;
    if (file.error != 0) {
      out.present = true;
      out.problem = "cannot be read: " + std::generic_category().message(file.error);
      return out;
    }
    if (file.bytes.size() > kHistoryReadLimit) {
      out.present = true;
      out.problem = "is larger than 64 MiB";
      return out;
    }
    return parseHistory(file.bytes);
  } catch (const std::exception& e) {
    out.present = true;
    out.problem = std::string("cannot be read: ") + e.what();
  }
  return out;
}

std::vector<HistoryEntry> historyOfTurn(const GameState& state, int round, int turn) {
  std::vector<HistoryEntry> out;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = state.players[k];
    if (p.accountId <= 0) continue;
    out.push_back({round, turn, state.turn.day, k, state.names[k], p.score, levelSum(p),
                   p.tankX != 0, p.accountId == robotAccount(k)});
  }
  return out;
}

namespace {

// Reads up to size bytes at offset; fewer at the end of the file.
std::string readAt(int fd, off_t offset, size_t size) {
  std::string out(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

// The turn of a whole line as this file writes it; nothing for any other line.
std::optional<HistoryEntry> wholeLine(std::string_view line) {
  HistoryEntry e;
  if (!readLine(line, e).empty()) return std::nullopt;
  return e;
}

// What the append finds of the file: its size, where its last whole line ends (a line cut
// short by a crash is dropped), the first and the last line read back.
struct FileEnds {
  off_t size = 0;
  off_t wholeEnd = 0;
  std::optional<HistoryEntry> first;
  std::optional<HistoryEntry> last;
  bool damaged = false;
};

constexpr size_t kEndRead = 4096;  // far more than one line

FileEnds readEnds(int fd) {
  FileEnds f;
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw IoError(errno, "fstat", kHistoryFile);
  f.size = st.st_size;
  const off_t tailAt = std::max<off_t>(0, f.size - static_cast<off_t>(kEndRead));
  const std::string tail = readAt(fd, tailAt, kEndRead);
  const size_t lastEnd = tail.rfind('\n');
  if (lastEnd == std::string::npos) {
    f.damaged = tailAt > 0;  // no line end in the last 4 KiB: no line of this file
    return f;                // else nothing but a line cut short: dropped
  }
  f.wholeEnd = tailAt + static_cast<off_t>(lastEnd) + 1;
  const size_t before = lastEnd == 0 ? std::string::npos : tail.rfind('\n', lastEnd - 1);
  if (before == std::string::npos && tailAt > 0) {
    f.damaged = true;
    return f;
  }
  const size_t from = before == std::string::npos ? 0 : before + 1;
  f.last = wholeLine(std::string_view(tail).substr(from, lastEnd - from));
  const std::string head = tailAt == 0 ? tail : readAt(fd, 0, kEndRead);
  f.first = wholeLine(std::string_view(head).substr(0, head.find('\n')));
  f.damaged = !f.first || !f.last;
  return f;
}

// The file rewritten whole with only the newest turns of the round, and the turn's lines.
void rewriteHistory(const std::filesystem::path& dir, const std::vector<HistoryEntry>& turn,
                    int keepTurns) {
  const HistoryFile file = readHistory(dir);
  std::string bytes;
  if (!turn.empty()) {
    const int oldest = turn.front().turn - keepTurns + 1;
    for (const HistoryEntry& e : file.entries) {
      if (e.round == turn.front().round && e.turn >= oldest && e.turn < turn.front().turn) {
        bytes += formatHistoryLine(e);
      }
    }
  }
  for (const HistoryEntry& e : turn) bytes += formatHistoryLine(e);
  writeFileAtomically(dir / kHistoryFile, bytes, kHistoryMode);
}

}  // namespace

std::optional<HistoryEntry> lastHistoryEntry(const std::filesystem::path& dir) {
  const int fd = openRegularFile(dir / kHistoryFile, O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::optional<HistoryEntry> last;
  try {
    const FileEnds ends = readEnds(fd);
    if (!ends.damaged) last = ends.last;
  } catch (const IoError&) {
    // unreadable: no turn known from it
  }
  ::close(fd);
  return last;
}

std::string appendHistory(const std::filesystem::path& dir, const std::vector<HistoryEntry>& turn,
                          int keepTurns) {
  if (turn.empty()) return "";
  const std::filesystem::path path = dir / kHistoryFile;
  std::string bytes;
  for (const HistoryEntry& e : turn) bytes += formatHistoryLine(e);
  // Appended, not rewritten: a turn adds its lines in one write, made durable before the turn's
  // save. The file is rewritten whole (atomically) only when it must lose turns: those of
  // another round, or, past keepTurns, a tenth of the bound at a time.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } file{openCreatingOwned(dir, kHistoryFile, O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                           kHistoryMode)};
  if (file.fd < 0) throw IoError(errno, "open", path.string());
  const FileEnds ends = readEnds(file.fd);
  const HistoryEntry& now = turn.front();
  if (ends.damaged) {
    std::error_code ec;
    std::filesystem::rename(path, dir / kHistoryDamagedFile, ec);
    if (ec) throw IoError(ec.value(), "rename", path.string());
    writeFileAtomically(path, bytes, kHistoryMode);
    return std::string(kHistoryFile) + " does not read as the history; moved aside to " +
           kHistoryDamagedFile + " and a new one started";
  }
  const int slack = std::max(1, keepTurns / 10);
  const bool otherRound = (ends.first && ends.first->round != now.round) ||
                          (ends.last && ends.last->round != now.round);
  const bool tooLong = ends.first && ends.first->turn < now.turn - keepTurns - slack + 1;
  if (otherRound || tooLong) {
    rewriteHistory(dir, turn, keepTurns);
    return "";
  }
  if (ends.wholeEnd != ends.size && ::ftruncate(file.fd, ends.wholeEnd) != 0) {
    throw IoError(errno, "ftruncate", path.string());
  }
  ssize_t n = 0;
  do {
    n = ::write(file.fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(bytes.size())) {
    throw IoError(n < 0 ? errno : EIO, "write", path.string());
  }
  if (::fdatasync(file.fd) != 0) throw IoError(errno, "fdatasync", path.string());
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) throw IoError(errno, "close", path.string());
  return "";
}

void clearHistory(const std::filesystem::path& dir) {
  const std::string path = (dir / kHistoryFile).string();
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw IoError(errno, "unlink", path);
}

std::string historyJson(const std::vector<HistoryEntry>& entries, int round) {
  Json doc;
  doc["round"] = round;
  doc["days"] = Json::array();
  for (const HistoryEntry& e : entries) {
    if (e.round != round) continue;
    if (doc["days"].empty() || doc["days"].back()["turn"] != e.turn) {
      doc["days"].push_back({{"turn", e.turn}, {"commanders", Json::array()}});
    }
    doc["days"].back()["commanders"].push_back({{"slot", e.slot},
                                                {"name", shownName(e.name, false)},
                                                {"score", e.score},
                                                {"computer", e.computer}});
  }
  return doc.dump(2) + "\n";
}

}  // namespace krm
