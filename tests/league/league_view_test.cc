// The league's standings as the sysop and the bulletins show them.
#include "league/league_view.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace krm::league {
namespace {

// The data is picked for its edges: Alpha plays on both boards, two commanders share the score
// 300, the highest score of all belongs to a computer, and two names hold characters that BBS
// software may read as codes.
LeagueStandings twoBoards() {
  LeagueStandings s;
  s.league = "Tank Wars";
  s.boards.push_back(
      {{21, 1, 100},
       "The Hub",
       4,
       "2026-12-28",
       {{1, 500, false, "Alpha"}, {2, 9000, true, "Tin Can"}, {3, 300, false, "Bob"}}});
  s.boards.push_back({{21, 1, 101},
                      "Pipe|Board",
                      9,
                      "2026-12-29",
                      {{1, 300, false, "Alpha"}, {5, 700, false, "Zed@home"}}});
  return s;
}

// Reads the JSON form back with a parser, so the checks depend on values and not on spacing or key
// order.
TEST(LeagueView, CommandersOfEveryBoardRankTogetherAndComputersApart) {
  const auto j = nlohmann::json::parse(renderLeague(twoBoards(), LeagueFormat::kJson));
  EXPECT_EQ(j["league"], "Tank Wars");
  // The call above passes no time, and the key is then left out rather than filled with a zero.
  EXPECT_FALSE(j.contains("updated"));
  // The same name on two boards is two commanders; equal scores share a rank.
  const auto& c = j["commanders"];
  ASSERT_EQ(c.size(), 4u);
  // The human scores in order are 700, 500, 300 and 300, which gives the ranks 1, 2, 3 and 3. The
  // address checks below settle which of the equal ones comes first: Bob of 21:1/100 before Alpha
  // of 21:1/101.
  const std::pair<std::string, int> order[] = {
      {"Zed@home", 1}, {"Alpha", 2}, {"Bob", 3}, {"Alpha", 3}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i]["name"], order[i].first) << i;
    EXPECT_EQ(c[i]["rank"], order[i].second) << i;
  }
  EXPECT_EQ(c[2]["address"], "21:1/100");
  EXPECT_EQ(c[3]["address"], "21:1/101");
  EXPECT_EQ(c[3]["slot"], 1);
  ASSERT_EQ(j["computers"].size(), 1u);
  EXPECT_EQ(j["computers"][0]["name"], "Tin Can");
  // The boards by the total of their commanders; a computer commander's score counts for none.
  ASSERT_EQ(j["boards"].size(), 2u);
  // The totals are 300 + 700 = 1000 against 500 + 300 = 800. Had Tin Can's 9000 counted, The Hub
  // would lead with 9800. The name keeps its bar here, unlike in the text form.
  EXPECT_EQ(j["boards"][0]["board"], "Pipe|Board");
  EXPECT_EQ(j["boards"][0]["total"], 1000);
  EXPECT_EQ(j["boards"][0]["commanders"], 2);
  EXPECT_EQ(j["boards"][0]["number"], 9);
  EXPECT_EQ(j["boards"][1]["total"], 800);
  EXPECT_EQ(j["boards"][1]["rank"], 2);
}

TEST(LeagueView, TheTextFormFitsEightyColumnsAndHidesBbsCodes) {
  const std::string text = renderLeague(twoBoards(), LeagueFormat::kText, 1767000000);
  size_t start = 0;
  // Each line must end in CR LF, the last one too, or the search fails the test. The width is
  // measured in bytes without those two.
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 2;
  }
  EXPECT_EQ(text.find('|'), std::string::npos);
  EXPECT_EQ(text.find('@'), std::string::npos);
  // The replacement is one character for one, so columns after the name stay aligned.
  EXPECT_NE(text.find("   1  Pipe?Board"), std::string::npos) << text;
  EXPECT_NE(text.find("   1  Zed?home"), std::string::npos) << text;
  EXPECT_LT(text.find("Commanders of every board"), text.find("Computer commanders"));
  EXPECT_GT(text.find("Tin Can"), text.find("Computer commanders"));
  EXPECT_NE(text.find("As of "), std::string::npos);
  const std::string ansi = renderLeague(twoBoards(), LeagueFormat::kAnsi);
  EXPECT_NE(ansi.find("\x1b["), std::string::npos);
  // The last four bytes are the reset sequence, ESC [ 0 m, so colours do not run on into whatever
  // the caller sees next.
  EXPECT_EQ(ansi.substr(ansi.size() - 4), "\x1b[0m");
  // A league without boards gives a sentence instead of empty tables.
  EXPECT_NE(renderLeague(LeagueStandings{"Empty", {}}, LeagueFormat::kText)
                .find("No board's standings have come in yet."),
            std::string::npos);
}

}  // namespace
}  // namespace krm::league
