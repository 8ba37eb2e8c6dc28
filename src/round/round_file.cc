/*
 * Stores the state of the current round as a few KEY = VALUE lines and reads it back.
 * formatRoundFile and parseRoundFile must agree on the keys, since an unknown one makes the file
 * unreadable. Parsing stops at the first fault, names it in problem and returns a default
 * RoundState, never a half-read one. readRoundFile passes that text on, and writeRoundFile
 * replaces the file.
 */
#include "round/round_file.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/config_lines.h"
#include "base/small_file.h"
#include "base/whole_number.h"
#include "state/ranking.h"

namespace krm {

namespace {

constexpr mode_t kRoundFileMode = 0640;
constexpr size_t kRoundFileReadLimit = 64 * 1024;
// The same ceiling as for round numbers in halloffame.json, so a round read here can be read back
// there. It limits turn and ended-round too.
constexpr long long kMostRounds = 1000000;

bool isDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

// The range is checked before the cast to int, and out keeps its old value on failure.
bool readNumber(std::string_view text, long long low, long long high, int& out) {
  const std::optional<long long> n = parseWholeNumber(text, NumberForm::kDecimal);
  if (!n || *n < low || *n > high) return false;
  out = static_cast<int>(*n);
  return true;
}

// Reads ACCOUNT:ROUND pairs split by commas: "12:3,40:4" gives {12, 3} and {40, 4}. Empty text is
// a valid empty list, while an empty item before a comma is refused. On failure out may hold the
// earlier pairs.
bool readUntold(std::string_view text, std::vector<Untold>& out) {
  out.clear();
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(pos, end - pos);
    const size_t colon = item.find(':');
    int account = 0;
    int round = 0;
    if (colon == std::string_view::npos ||
        !readNumber(item.substr(0, colon), 1, INT16_MAX, account) ||
        !readNumber(item.substr(colon + 1), 1, kMostRounds, round)) {
      return false;
    }
    // The bound INT16_MAX above makes this cast lossless.
    out.push_back({static_cast<int16_t>(account), round});
    pos = end + 1;
  }
  return true;
}

}  // namespace

std::string formatRoundFile(const RoundState& r) {
  std::string untold;
  for (const Untold& u : r.untold) {
    untold +=
        (untold.empty() ? "" : ",") + std::to_string(u.account) + ":" + std::to_string(u.round);
  }
  return "round = " + std::to_string(r.round) + "\nturn = " + std::to_string(r.turn) +
         "\nstarted = " + r.started + "\nended-round = " + std::to_string(r.endedRound) +
         "\nuntold = " + untold + "\n";
}

RoundState parseRoundFile(std::string_view bytes, std::string& problem) {
  RoundState r;
  const ConfigText text = splitConfigLines(bytes);
  if (!text.malformed.empty()) {
    problem = "line " + std::to_string(text.malformed.front()) + " is not of the form KEY = VALUE";
    return {};
  }
  bool haveRound = false;
  for (const ConfigLine& line : text.lines) {
    bool ok = true;
    if (line.key == "round") {
      ok = readNumber(line.value, 1, kMostRounds, r.round);
      haveRound = ok;
    } else if (line.key == "turn") {
      ok = readNumber(line.value, 0, kMostRounds, r.turn);
    } else if (line.key == "started") {
      // An empty date is accepted because formatRoundFile writes started as it is, even when
      // unset.
      ok = line.value.empty() || isDate(line.value);
      if (ok) r.started = std::string(line.value);
    } else if (line.key == "ended-round") {
      ok = readNumber(line.value, 0, kMostRounds, r.endedRound);
    } else if (line.key == "untold") {
      ok = readUntold(line.value, r.untold);
    } else {
      problem = "line " + std::to_string(line.number) + " has the unknown key \"" +
                shownName(line.key.substr(0, 20), false) + "\"";
      return {};
    }
    if (!ok) {
      problem =
          "line " + std::to_string(line.number) + " (" + std::string(line.key) + ") does not read";
      return {};
    }
  }
  // Only the round number is required; other keys that are absent leave their fields at the
  // defaults.
  if (!haveRound) {
    problem = "has no round number";
    return {};
  }
  return r;
}

RoundFile readRoundFile(const std::filesystem::path& dir) {
  RoundFile out;
  try {
    const SmallFile file = readSmallFile(dir / kRoundFile, kRoundFileReadLimit);
    out.present = file.present;
    // No file is not a problem: present stays false and the state is the default one.
    if (!file.present) return out;
    if (file.error != 0) {
      out.problem = "cannot be read: " + std::generic_category().message(file.error);
      return out;
    }
    out.state = parseRoundFile(file.bytes, out.problem);
  } catch (const std::exception& e) {
    out.problem = std::string("cannot be read: ") + e.what();
  }
  return out;
}

// Values are not checked on the way out. The caller must keep round within 1..1000000, or
// parseRoundFile will refuse the file.
void writeRoundFile(const std::filesystem::path& dir, const RoundState& r) {
  writeFileAtomically(dir / kRoundFile, formatRoundFile(r), kRoundFileMode);
}

}  // namespace krm
