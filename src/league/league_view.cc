/*
 * Turns league standings into a bulletin or a JSON text. tablesOf flattens the boards into three
 * lists of rows and ranks each; textForm and jsonForm then print the same lists, so the forms
 * agree on ranks and totals. The rows point into the LeagueStandings passed in, which therefore
 * must stay unchanged while a form is built. Nothing is stored between calls, and no file is
 * touched.
 */
#include "league/league_view.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "door/colours.h"
#include "door/format.h"
#include "door/output.h"
#include "state/visit_log.h"

namespace krm::league {

namespace {

using colour::kCyan;
using colour::kGreen;
using colour::kWhite;
using colour::kYellow;

constexpr const char* kLineEnd = "\r\n";
// These widths keep the tables inside 80 columns: a board's row is 4 + 2 + 30 + 2 + 16 + 2 + 14 +
// 2 + 5 = 77 wide, a commander's 4 + 2 + 20 + 2 + 30 + 2 + 14 = 74.
constexpr int kNameWidth = 20;
constexpr int kBoardWidth = 30;
constexpr int kScoreWidth = 14;
constexpr int kAddressWidth = 16;

// A row of any of the tables; board is set in each, and score is the board's total when commander
// is null.
struct Ranked {
  int rank = 0;
  const BoardStandings* board = nullptr;
  const CommanderLine* commander = nullptr;  // null for a board's line
  long long score = 0;
};

// Highest score first; ties in the order given. Equal scores share a rank.
void rank(std::vector<Ranked>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
  // A row takes the rank above it on an equal score, else its position: scores 70, 50, 50, 20 get
  // 1, 2, 2, 4.
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].rank =
        (i > 0 && list[i].score == list[i - 1].score) ? list[i - 1].rank : static_cast<int>(i) + 1;
  }
}

struct Tables {
  std::vector<Ranked> boards;
  std::vector<Ranked> humans;
  std::vector<Ranked> computers;
};

// Rows are gathered in the order of s.boards and of each board's commanders, and since rank sorts
// stably, that order settles ties.
Tables tablesOf(const LeagueStandings& s) {
  Tables t;
  for (const BoardStandings& b : s.boards) {
    long long total = 0;
    int humans = 0;
    for (const CommanderLine& c : b.commanders) {
      (c.computer ? t.computers : t.humans).push_back({0, &b, &c, c.score});
      // Computers are listed but add nothing to the total: humans with 300 and -50 beside a
      // computer with 900 make 250.
      if (!c.computer) {
        total += c.score;
        ++humans;
      }
    }
    t.boards.push_back({0, &b, nullptr, total});
  }
  rank(t.boards);
  rank(t.humans);
  rank(t.computers);
  return t;
}

int humanCount(const BoardStandings& b) {
  return static_cast<int>(std::count_if(b.commanders.begin(), b.commanders.end(),
                                        [](const CommanderLine& c) { return !c.computer; }));
}

// Replaces byte for byte, so the length stays as it was, then cuts to width so that a long name
// cannot push the later columns out of line.
std::string shown(const std::string& name, bool bulletin, int width) {
  std::string out;
  for (char c : name) out += (bulletin && (c == '|' || c == '@')) ? '?' : c;
  return out.substr(0, static_cast<size_t>(width));
}

std::string textForm(const LeagueStandings& s, const std::string& stamp, bool ansi) {
  std::string out;
  // Gives an empty string for plain text, so both bulletins come from the same lines and differ in
  // colour codes alone.
  auto colour = [&](int c) { return ansi ? ansiColourCode(c) : std::string(); };
  auto line = [&](const std::string& text) { out += text + kLineEnd; };
  const Tables t = tablesOf(s);
  const std::string title = "KRM league: " + shown(s.league, true, 40);
  line(colour(kWhite) + title);
  // title holds no colour code, so its size is the width seen on screen and the underline fits.
  line(colour(kWhite) + std::string(title.size(), '='));
  // Takes the date from the first 10 characters and hours and minutes from the 5 after a
  // separator. A stamp shorter than 11 characters would make substr throw.
  if (!stamp.empty())
    line(colour(kCyan) + "As of " + stamp.substr(0, 10) + " " + stamp.substr(11, 5));
  line("");
  if (t.boards.empty()) {
    line(colour(kGreen) + "No board's standings have come in yet.");
    // Resets the caller's terminal, so that what is shown after the bulletin does not go on in its
    // last colour. This early return needs its own reset.
    if (ansi) out += "\x1b[0m";
    return out;
  }
  line(colour(kCyan) + "Boards, by the total score of their commanders");
  line(colour(kCyan) + "Rank  " + padRight("Board", kBoardWidth) + "  " +
       padRight("Address", kAddressWidth) + "  " + padLeft("Total", kScoreWidth) + "  Cmdrs");
  for (const Ranked& r : t.boards) {
    line(colour(kYellow) + padLeft(std::to_string(r.rank), 4) + "  " + colour(kGreen) +
         padRight(shown(r.board->board, true, kBoardWidth), kBoardWidth) + "  " +
         padRight(formatAddress(r.board->address), kAddressWidth) + "  " + colour(kWhite) +
         padLeft(intText(r.score), kScoreWidth) + "  " +
         padLeft(std::to_string(humanCount(*r.board)), 5));
  }
  auto commanders = [&](const char* heading, const std::vector<Ranked>& list) {
    line("");
    line(colour(kCyan) + heading);
    line(colour(kCyan) + "Rank  " + padRight("Commander", kNameWidth) + "  " +
         padRight("Board", kBoardWidth) + "  " + padLeft("Score", kScoreWidth));
    for (const Ranked& r : list) {
      line(colour(kYellow) + padLeft(std::to_string(r.rank), 4) + "  " + colour(kGreen) +
           padRight(shown(r.commander->name, true, kNameWidth), kNameWidth) + "  " +
           padRight(shown(r.board->board, true, kBoardWidth), kBoardWidth) + "  " + colour(kWhite) +
           padLeft(intText(r.score), kScoreWidth));
    }
  };
  // A table without rows is left out, heading and all; boards may be known that list no commander
  // of a kind.
  if (!t.humans.empty()) commanders("Commanders of every board", t.humans);
  if (!t.computers.empty()) commanders("Computer commanders", t.computers);
  if (ansi) out += "\x1b[0m";
  return out;
}

// Names go out whole and unchanged here, without the cutting and the "?" of the bulletins.
// "updated" is there only when a time was given.
std::string jsonForm(const LeagueStandings& s, const std::string& stamp) {
  const Tables t = tablesOf(s);
  nlohmann::ordered_json j;
  j["league"] = s.league;
  if (!stamp.empty()) j["updated"] = stamp;
  j["boards"] = nlohmann::ordered_json::array();
  for (const Ranked& r : t.boards) {
    j["boards"].push_back({{"rank", r.rank},
                           {"address", formatAddress(r.board->address)},
                           {"board", r.board->board},
                           {"total", r.score},
                           {"commanders", humanCount(*r.board)},
                           {"number", r.board->number},
                           {"date", r.board->date}});
  }
  // Reads r.commander in each row, so it must not be given t.boards, whose rows have none there.
  auto list = [](const std::vector<Ranked>& from) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const Ranked& r : from) {
      a.push_back({{"rank", r.rank},
                   {"address", formatAddress(r.board->address)},
                   {"board", r.board->board},
                   {"slot", r.commander->slot},
                   {"name", r.commander->name},
                   {"score", r.score}});
    }
    return a;
  };
  // Both keys are written even when their list is empty, as [].
  j["commanders"] = list(t.humans);
  j["computers"] = list(t.computers);
  return j.dump(1) + "\n";
}

}  // namespace

// Without asOf the stamp stays empty, and each form then leaves its time out.
std::string renderLeague(const LeagueStandings& s, LeagueFormat format,
                         std::optional<std::time_t> asOf) {
  const std::string stamp = asOf ? localTimeStamp(*asOf) : std::string();
  switch (format) {
    case LeagueFormat::kJson:
      return jsonForm(s, stamp);
    case LeagueFormat::kAnsi:
      return textForm(s, stamp, true);
    case LeagueFormat::kText:
      break;
  }
  return textForm(s, stamp, false);
}

}  // namespace krm::league
