#include "round/round_file.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/config_lines.h"
#include "base/small_file.h"
#include "base/whole_number.h"

namespace krm {

namespace {

constexpr mode_t kRoundFileMode = 0640;
constexpr size_t kRoundFileReadLimit = 64 * 1024;
constexpr long long kMostRounds = 1000000;

bool isDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

bool readNumber(std::string_view text, long long low, long long high, int& out) {
  const std::optional<long long> n = parseWholeNumber(text, NumberForm::kDecimal);
  if (!n || *n < low || *n > high) return false;
  out = static_cast<int>(*n);
  return true;
}

bool readAccounts(std::string_view text, std::vector<int16_t>& out) {
  out.clear();
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    int account = 0;
    if (!readNumber(text.substr(pos, end - pos), 1, INT16_MAX, account)) return false;
    out.push_back(static_cast<int16_t>(account));
    pos = end + 1;
  }
  return true;
}

}  // namespace

std::string formatRoundFile(const RoundState& r) {
  std::string untold;
  for (const int16_t a : r.untold) untold += (untold.empty() ? "" : ",") + std::to_string(a);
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
      ok = line.value.empty() || isDate(line.value);
      if (ok) r.started = std::string(line.value);
    } else if (line.key == "ended-round") {
      ok = readNumber(line.value, 0, kMostRounds, r.endedRound);
    } else if (line.key == "untold") {
      ok = readAccounts(line.value, r.untold);
    } else {
      problem = "line " + std::to_string(line.number) + " has the unknown key \"" +
                std::string(line.key.substr(0, 20)) + "\"";
      return {};
    }
    if (!ok) {
      problem =
          "line " + std::to_string(line.number) + " (" + std::string(line.key) + ") does not read";
      return {};
    }
  }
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

void writeRoundFile(const std::filesystem::path& dir, const RoundState& r) {
  writeFileAtomically(dir / kRoundFile, formatRoundFile(r), kRoundFileMode);
}

}  // namespace krm
