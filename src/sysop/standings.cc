/*
 * Renders the standings as a plain text, ANSI or JSON bulletin. renderStandings ranks the
 * commanders and makes the time stamp once, then hands both to the one builder for the format, so
 * the three forms agree on ranks and order. An empty stamp means no time was asked for, and each
 * builder then leaves its time out. The text and ANSI forms cut names and format scores to fit
 * columns, while JSON keeps whole names and plain numbers.
 */
#include "sysop/standings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "door/colours.h"
#include "door/format.h"
#include "door/output.h"
#include "state/visit_log.h"

namespace krm::sysop {

namespace {

using colour::kCyan;
using colour::kGreen;
using colour::kRed;
using colour::kWhite;
using colour::kYellow;

constexpr int kNameWidth = 20;   // what a commander can type
constexpr int kScoreWidth = 14;  // -2,147,483,648
constexpr const char* kLineEnd = "\r\n";

// Code page 437 rules of the ANSI form.
constexpr char kDoubleRule = static_cast<char>(205);
constexpr char kSingleRule = static_cast<char>(196);

std::string standingWord(bool standing) {
  return standing ? "standing" : "destroyed";
}

// Gives "1 commander has joined." for 1 and "2 commander" with an added "s" and "have" for 2.
std::string joinedLine(size_t n) {
  if (n == 0) return "No commander has joined yet.";
  return std::to_string(n) + (n == 1 ? " commander has" : " commanders have") + " joined.";
}

// The "?" replacement comes before the cut, so the 20 characters kept are the ones shown.
std::string cutName(const Standing& s) {
  return shownName(s.name, true).substr(0, kNameWidth);
}

// "As of 2026-12-24 20:04"; empty without a time.
std::string asOfLine(const std::string& stamp) {
  // The cuts below go by position, and substr throws when its start lies past the end, so an empty
  // stamp must leave here.
  if (stamp.empty()) return {};
  return "As of " + stamp.substr(0, 10) + " " + stamp.substr(11, 5);
}

std::string textBulletin(const std::vector<Standing>& list, const std::string& stamp) {
  std::string out;
  auto line = [&](const std::string& text) { out += text + kLineEnd; };
  line("KRM standings");
  line("=============");
  if (!stamp.empty()) line(asOfLine(stamp));
  line("");
  // Without commanders the table and its heading are left out; the title and joinedLine's sentence
  // remain.
  if (!list.empty()) {
    line("Rank  " + padRight("Commander", kNameWidth) + "  " + padLeft("Score", kScoreWidth) +
         "  Tank       Base");
    line("----  " + std::string(kNameWidth, '-') + "  " + std::string(kScoreWidth, '-') +
         "  ---------  ---------");
    for (const Standing& s : list) {
      // Columns of 4, 20, 14, 9 and 9 with four gaps of 2 make 64, within the 80 allowed.
      line(padLeft(std::to_string(s.rank), 4) + "  " + padRight(cutName(s), kNameWidth) + "  " +
           padLeft(formatNumber(s.score), kScoreWidth) + "  " +
           padRight(standingWord(s.tankStanding), 9) + "  " + standingWord(s.baseStanding));
    }
    line("");
  }
  line(joinedLine(list.size()));
  return out;
}

std::string ansiBulletin(const std::vector<Standing>& list, const std::string& stamp) {
  const std::string reset = "\x1b[0m";
  // Starts with a reset so that a colour left on by earlier output does not tint the bulletin.
  std::string out = reset;
  auto line = [&](const std::string& text) { out += text + reset + kLineEnd; };
  line(ansiColourCode(kWhite) + "KRM standings");
  line(ansiColourCode(kWhite) + std::string(13, kDoubleRule));
  if (!stamp.empty()) line(ansiColourCode(kCyan) + asOfLine(stamp));
  line("");
  if (!list.empty()) {
    line(ansiColourCode(kCyan) + "Rank  " + padRight("Commander", kNameWidth) + "  " +
         padLeft("Score", kScoreWidth) + "  Tank       Base");
    line(ansiColourCode(kCyan) + std::string(4, kSingleRule) + "  " +
         std::string(kNameWidth, kSingleRule) + "  " + std::string(kScoreWidth, kSingleRule) +
         "  " + std::string(9, kSingleRule) + "  " + std::string(9, kSingleRule));
    // Pads the word before the colour code is put in front, so the escape bytes do not count
    // towards the 9 columns.
    auto standing = [](bool up) {
      return ansiColourCode(up ? kGreen : kRed) + padRight(standingWord(up), 9);
    };
    for (const Standing& s : list) {
      line(ansiColourCode(kYellow) + padLeft(std::to_string(s.rank), 4) + "  " +
           ansiColourCode(kGreen) + padRight(cutName(s), kNameWidth) + "  " +
           ansiColourCode(kWhite) + padLeft(formatNumber(s.score), kScoreWidth) + "  " +
           standing(s.tankStanding) + "  " + standing(s.baseStanding));
    }
    line("");
  }
  line(ansiColourCode(kCyan) + joinedLine(list.size()));
  return out;
}

std::string jsonBulletin(const std::vector<Standing>& list, const std::string& stamp) {
  // The ordered type keeps keys in the order they are added; the plain json type would sort them
  // by name.
  nlohmann::ordered_json doc;
  doc["commanders"] = list.size();
  if (!stamp.empty()) doc["updated"] = stamp;
  // Set explicitly so that a game without commanders gives an empty array; with no push_back the
  // key would otherwise be missing.
  doc["standings"] = nlohmann::ordered_json::array();
  for (const Standing& s : list) {
    // Names are reduced to printable ASCII here too: dump() throws on bytes that are not valid
    // UTF-8. "|" and "@" stay, as they mean nothing special in JSON.
    doc["standings"].push_back({{"rank", s.rank},
                                {"slot", s.slot},
                                {"name", shownName(s.name, false)},
                                {"score", s.score},
                                {"tankStanding", s.tankStanding},
                                {"baseStanding", s.baseStanding}});
  }
  return doc.dump(2) + "\n";
}

}  // namespace

// Matches exactly, in lower case; any other name gives an empty result for the caller to handle.
std::optional<BulletinFormat> parseBulletinFormat(std::string_view name) {
  if (name == "text") return BulletinFormat::kText;
  if (name == "ansi") return BulletinFormat::kAnsi;
  if (name == "json") return BulletinFormat::kJson;
  return std::nullopt;
}

std::string renderStandings(const GameState& state, BulletinFormat format,
                            std::optional<std::time_t> asOf) {
  const std::vector<Standing> list = rankCommanders(state);
  const std::string stamp = asOf ? localTimeStamp(*asOf) : std::string();
  switch (format) {
    case BulletinFormat::kText:
      return textBulletin(list, stamp);
    case BulletinFormat::kAnsi:
      return ansiBulletin(list, stamp);
    case BulletinFormat::kJson:
      return jsonBulletin(list, stamp);
  }
  return {};
}

}  // namespace krm::sysop
