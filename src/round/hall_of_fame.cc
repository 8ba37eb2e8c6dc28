/*
 * Keeps the list of finished rounds as a JSON document and adds new rounds to it. closeStandings
 * makes a FinishedRound from the live GameState, and recordRound reads the file, appends the round
 * and writes the whole document again. Reading goes from readHallOfFame through parseHallOfFame to
 * readRound, and what is wrong travels back as text in problem rather than as a partial list.
 * recordRound relies on that text to choose between extending the file and moving it aside.
 */
#include "round/hall_of_fame.h"

#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/io_error.h"
#include "base/small_file.h"
#include "robots/roster.h"
#include "state/ranking.h"
#include "state/visit_log.h"

namespace krm {

namespace {

// Nothing in it that the scores screen does not show: readable by the BBS's other tools.
constexpr mode_t kHallOfFameMode = 0644;

using Json = nlohmann::ordered_json;

// Checks the shape only, ten characters with digits around two dashes, not the calendar:
// "2024-13-99" passes.
bool isDate(const Json& j) {
  if (!j.is_string()) return false;
  const std::string& s = j.get_ref<const std::string&>();
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

// A number written with a fraction, such as 3.0, is a float to the JSON library and does not count
// as whole.
bool isWhole(const Json& j) {
  return j.is_number_integer();
}

// "" when the round reads, else what is wrong with it.
std::string readRound(const Json& j, FinishedRound& out) {
  // Each contains test must precede its [] lookup, because [] on a const Json object requires the
  // key to exist. On failure out may be partly filled, so the caller has to drop it, as
  // parseHallOfFame does.
  if (!j.is_object()) return "is not an object";
  // The upper bound also makes the narrowing to int below lossless.
  if (!j.contains("round") || !isWhole(j["round"]) || j["round"].get<long long>() < 1 ||
      j["round"].get<long long>() > 1000000) {
    return "has no round number";
  }
  out.round = j["round"].get<int>();
  if (!j.contains("started") || !isDate(j["started"])) return "has no started date";
  if (!j.contains("ended") || !isDate(j["ended"])) return "has no ended date";
  if (!j.contains("settings") || !j["settings"].is_string()) return "has no settings name";
  if (!j.contains("standings") || !j["standings"].is_array()) return "has no standings";
  out.started = j["started"].get<std::string>();
  out.ended = j["ended"].get<std::string>();
  out.settings = j["settings"].get<std::string>();
  for (const Json& s : j["standings"]) {
    if (!s.is_object() || !s.contains("rank") || !isWhole(s["rank"]) || !s.contains("name") ||
        !s["name"].is_string() || !s.contains("score") || !isWhole(s["score"]) ||
        !s.contains("computer") || !s["computer"].is_boolean()) {
      return "has a standing without rank, name, score and computer";
    }
    // Read wide and checked before the cast, so 2147483648 is refused instead of wrapping to a
    // negative score.
    const long long score = s["score"].get<long long>();
    if (score < INT32_MIN || score > INT32_MAX) return "has a score out of range";
    out.standings.push_back({s["rank"].get<int>(), s["name"].get<std::string>(),
                             static_cast<int32_t>(score), s["computer"].get<bool>()});
  }
  return "";
}

}  // namespace

// The pointer leads into rounds, so adding a round may invalidate it.
const FinishedRound* HallOfFame::find(int round) const {
  for (const FinishedRound& r : rounds) {
    if (r.round == round) return &r;
  }
  return nullptr;
}

// Json is the ordered variant, so keys are written in the order they are assigned here.
std::string formatHallOfFame(const HallOfFame& hall) {
  Json doc;
  doc["rounds"] = Json::array();
  for (const FinishedRound& r : hall.rounds) {
    Json round;
    round["round"] = r.round;
    round["started"] = r.started;
    round["ended"] = r.ended;
    round["settings"] = shownName(r.settings, false);
    round["standings"] = Json::array();
    for (const FinalStanding& s : r.standings) {
      round["standings"].push_back({{"rank", s.rank},
                                    {"name", shownName(s.name, false)},
                                    {"score", s.score},
                                    {"computer", s.computer}});
    }
    doc["rounds"].push_back(std::move(round));
  }
  return doc.dump(2) + "\n";
}

std::optional<HallOfFame> parseHallOfFame(std::string_view bytes, std::string& problem) {
  // The false argument turns exceptions off: malformed text gives a discarded value, which is
  // tested next.
  const Json doc = Json::parse(bytes, nullptr, false);
  if (doc.is_discarded()) {
    problem = "is not JSON";
    return std::nullopt;
  }
  if (!doc.is_object() || !doc.contains("rounds") || !doc["rounds"].is_array()) {
    problem = "has no list of rounds";
    return std::nullopt;
  }
  HallOfFame hall;
  // One bad entry rejects the whole document, including the good rounds before it. Entries are
  // counted from 1 in the message.
  for (size_t i = 0; i < doc["rounds"].size(); ++i) {
    FinishedRound r;
    const std::string wrong = readRound(doc["rounds"][i], r);
    if (!wrong.empty()) {
      problem = "round entry " + std::to_string(i + 1) + " " + wrong;
      return std::nullopt;
    }
    // Round numbers must be unique because find, and through it recordRound, identifies a round by
    // its number alone.
    if (hall.find(r.round) != nullptr) {
      problem = "holds round " + std::to_string(r.round) + " twice";
      return std::nullopt;
    }
    hall.rounds.push_back(std::move(r));
  }
  return hall;
}

HallOfFameFile readHallOfFame(const std::filesystem::path& dir) {
  HallOfFameFile out;
  try {
    // Asks for one byte more than the limit, so the size test below can tell a file of exactly
    // 16777216 bytes, which passes, from a longer one.
    const SmallFile file = readSmallFile(dir / kHallOfFameFile, kHallOfFameReadLimit + 1);
    out.present = file.present;
    // An absent file leaves problem empty, so recordRound simply starts from an empty hall.
    if (!file.present) return out;
    if (file.error != 0) {
      out.problem = "cannot be read: " + std::generic_category().message(file.error);
      return out;
    }
    if (file.bytes.size() > kHallOfFameReadLimit) {
      out.problem = "is larger than 16 MiB";
      return out;
    }
    std::optional<HallOfFame> hall = parseHallOfFame(file.bytes, out.problem);
    if (hall) out.hall = std::move(*hall);
  } catch (const std::exception& e) {
    out.problem = std::string("cannot be read: ") + e.what();
  }
  return out;
}

FinishedRound closeStandings(const GameState& state, int round, std::string started,
                             std::string ended, std::string settings) {
  FinishedRound out{round, std::move(started), std::move(ended), std::move(settings), {}};
  for (const Standing& s : rankCommanders(state)) {
    // The same test as seated in the roster code, made without a roster: slot 3 counts as a
    // computer when it holds account 32760.
    const bool computer = state.players[s.slot].accountId == robotAccount(s.slot);
    out.standings.push_back({s.rank, s.name, s.score, computer});
  }
  return out;
}

std::string recordRound(const std::filesystem::path& dir, const FinishedRound& round) {
  HallOfFameFile file = readHallOfFame(dir);
  std::string moved;
  // The rename comes before the new file is written. If it fails, the exception leaves the damaged
  // file where it was and the round unrecorded.
  if (file.present && !file.problem.empty()) {
    std::error_code ec;
    std::filesystem::rename(dir / kHallOfFameFile, dir / kHallOfFameDamagedFile, ec);
    if (ec) {
      throw IoError(ec.value(), "rename", (dir / kHallOfFameFile).string());
    }
    moved = std::string(kHallOfFameFile) + " " + file.problem + "; moved aside to " +
            kHallOfFameDamagedFile + " and a new one started";
    file.hall = {};
  }
  // A retry with the same number returns before the write, so the standings recorded first stay,
  // even if the game has changed since.
  if (file.hall.find(round.round) != nullptr) return moved;
  file.hall.rounds.push_back(round);
  writeFileAtomically(dir / kHallOfFameFile, formatHallOfFame(file.hall), kHallOfFameMode);
  return moved;
}

std::string localDate(std::time_t t) {
  // Relies on the time stamp starting with the ten characters of the date.
  return localTimeStamp(t).substr(0, 10);
}

}  // namespace krm
