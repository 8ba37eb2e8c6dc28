/*
 * Keeps the current round's history as JSON lines and turns it into the document that is
 * published. After a daily turn, historyOfTurn takes a snapshot of the seated commanders, and
 * appendHistory reads the old file, keeps the turns still wanted and writes everything back in one
 * piece. Reading is all or nothing: one bad line makes the whole file a problem, and the next
 * append moves it aside. The code relies on entries standing in turn order, since historyJson
 * groups neighbours only.
 */
#include "round/war_history.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/io_error.h"
#include "base/small_file.h"
#include "robots/roster.h"
#include "sim/systems.h"
#include "state/ranking.h"

namespace krm {

namespace {

constexpr mode_t kHistoryMode = 0640;  // systems and alive flags: the sysop's, not the public's

using Json = nlohmann::ordered_json;

// Quoted numbers and fractions such as 5.0 fail along with values out of range. The bounds given
// by readLine are what make its later casts to narrower types lossless.
bool intIn(const Json& o, const char* key, long long low, long long high, long long& out) {
  if (!o.contains(key) || !o[key].is_number_integer()) return false;
  out = o[key].get<long long>();
  return out >= low && out <= high;
}

// "" when the line reads, else what is wrong with it.
std::string readLine(std::string_view line, HistoryEntry& e) {
  // With exceptions turned off, a line that does not parse comes back as a discarded value, tested
  // next.
  const Json o = Json::parse(line, nullptr, false);
  if (o.is_discarded()) return "is not JSON";
  if (!o.is_object()) return "is not an object";
  long long round = 0, turn = 0, day = 0, slot = 0, score = 0, systems = 0;
  if (!intIn(o, "round", 1, 1000000, round)) return "has no round";
  if (!intIn(o, "turn", 1, 1000000, turn)) return "has no turn";
  if (!intIn(o, "day", 1, 31, day)) return "has no day of the month";
  if (!intIn(o, "slot", 1, kPlayerSlots, slot)) return "has no slot";
  if (!intIn(o, "score", INT32_MIN, INT32_MAX, score)) return "has no score";
  // Nine levels of one byte each add up to at most 2295.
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
  // Without an indent, dump puts the object on one line and escapes a line break inside a name, so
  // the LF added here is the only one.
  return o.dump() + "\n";
}

HistoryFile parseHistory(std::string_view bytes) {
  HistoryFile out;
  out.present = true;
  int number = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    ++number;
    const size_t end = bytes.find('\n', pos);
    // Every line must end in LF, the last included, so a file cut off in mid-line is noticed even
    // if the rest looks like JSON. An empty file has no lines and reads as whole.
    if (end == std::string_view::npos) {
      out.problem = "line " + std::to_string(number) + " has no line end";
      break;
    }
    HistoryEntry e;
    const std::string wrong = readLine(bytes.substr(pos, end - pos), e);
    if (!wrong.empty()) {
      out.problem = "line " + std::to_string(number) + " " + wrong;
      break;
    }
    out.entries.push_back(std::move(e));
    pos = end + 1;
  }
  // Entries read before the bad line are dropped too, so a caller never works with part of a
  // history.
  if (!out.problem.empty()) out.entries.clear();
  return out;
}

HistoryFile readHistory(const std::filesystem::path& dir) {
  HistoryFile out;
  try {
    // One byte more than the limit is asked for, so that the size test below can tell a file of
    // exactly 64 MiB from a larger one.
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
    // A tankX of 0 marks a commander without a standing tank; the line is still written, with
    // alive false.
    out.push_back({round, turn, state.turn.day, k, state.names[k], p.score, levelSum(p),
                   p.tankX != 0, p.accountId == robotAccount(k)});
  }
  return out;
}

std::string appendHistory(const std::filesystem::path& dir, const std::vector<HistoryEntry>& turn,
                          int keepTurns) {
  HistoryFile file = readHistory(dir);
  std::string moved;
  if (file.present && !file.problem.empty()) {
    std::error_code ec;
    // The damaged file must be out of the way before the write below, which would otherwise
    // replace it. If the rename fails, the throw leaves it where it is.
    std::filesystem::rename(dir / kHistoryFile, dir / kHistoryDamagedFile, ec);
    if (ec) throw IoError(ec.value(), "rename", (dir / kHistoryFile).string());
    moved = std::string(kHistoryFile) + " " + file.problem + "; moved aside to " +
            kHistoryDamagedFile + " and a new one started";
  }
  std::string bytes;
  if (!turn.empty()) {
    const int round = turn.front().round;
    // Keeping 30 turns at turn 40 gives 11 as the oldest: turns 11 to 39 are copied and 40 is
    // added, 30 in all.
    const int oldest = turn.front().turn - keepTurns + 1;
    for (const HistoryEntry& e : file.entries) {
      // Lines already stored for this same turn are left out, so appending a turn again replaces
      // it instead of doubling it.
      if (e.round == round && e.turn >= oldest && e.turn < turn.front().turn) {
        bytes += formatHistoryLine(e);
      }
    }
  }
  for (const HistoryEntry& e : turn) bytes += formatHistoryLine(e);
  writeFileAtomically(dir / kHistoryFile, bytes, kHistoryMode);
  return moved;
}

void clearHistory(const std::filesystem::path& dir) {
  const std::string path = (dir / kHistoryFile).string();
  // A missing file is no error: a round may be closed before any history was written.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw IoError(errno, "unlink", path);
}

std::string historyJson(const std::vector<HistoryEntry>& entries, int round) {
  Json doc;
  doc["round"] = round;
  doc["days"] = Json::array();
  for (const HistoryEntry& e : entries) {
    if (e.round != round) continue;
    // A new day opens when the turn differs from that of the last day added, so lines of one turn
    // must be adjacent or the turn would appear twice.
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
