// The standings and the three bulletin forms.
#include "sysop/standings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sysop/sysop_commands.h"
#include "sysop_game.h"

namespace krm::sysop {
namespace {

using test::SysopGame;

// Splits a bulletin into lines without their CR LF. The last line must end in CR LF too, and empty
// text gives no lines. A missing end fails the test but does not stop it, so the loop has to
// break: npos + 2 wraps round to 1 and would send the scan back to the start.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << pos;
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Adds a fourth commander with a negative score, who must still be listed, and last. The free slot
// 9 holds 99999 and would lead the list if free slots counted.
TEST(Standings, HeldSlotsOnlyRankedByScoreWithSharedRanks) {
  SysopGame g;
  g.hold(1, 1001, "ALPHA", -1234);
  const std::vector<Standing> list = rankCommanders(g.world);
  ASSERT_EQ(list.size(), 4u);
  // ECHO 12345, then BRAVO and GOLF tie on 9000 (slot order) and share rank 2, then ALPHA.
  EXPECT_EQ(list[0].slot, 5);
  EXPECT_EQ(list[0].rank, 1);
  EXPECT_EQ(list[1].slot, 2);
  EXPECT_EQ(list[1].rank, 2);
  EXPECT_EQ(list[2].slot, 7);
  EXPECT_EQ(list[2].rank, 2);
  EXPECT_EQ(list[3].slot, 1);
  // Two commanders sharing rank 2 use up rank 3, so the next one is 4.
  EXPECT_EQ(list[3].rank, 4);
  EXPECT_FALSE(list[2].tankStanding);
  EXPECT_TRUE(list[2].baseStanding);
  EXPECT_TRUE(list[0].tankStanding);
  EXPECT_FALSE(list[0].baseStanding);
}

TEST(Standings, TextBulletinIsPlainAsciiWithin80ColumnsAndCrLf) {
  SysopGame g;
  // The lowest int is written as a subtraction because 2147483648 does not fit an int. The 255
  // letters must come out cut to the 20 of the name column.
  g.hold(1, 1001, std::string(255, 'W'), -2147483647 - 1);  // the widest name and score
  // The bar, the at sign and the escape byte must each become a question mark; the "[2J" after the
  // escape is printable and stays, harmless without it.
  g.hold(3, 1003, "A|B@C\x1b[2J", 5);
  const std::string text = renderStandings(g.world, BulletinFormat::kText);
  const std::vector<std::string> lines = crlfLines(text);
  ASSERT_GE(lines.size(), 8u);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 80u) << line;
    // A byte above 127 fails whether char is signed or not: it is either negative, so below 32, or
    // above 126.
    for (char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << "byte " << int(c) << " in " << line;
  }
  EXPECT_EQ(lines[0], "KRM standings");
  EXPECT_EQ(lines[3], "Rank  Commander                      Score  Tank       Base");
  EXPECT_EQ(lines[5], "   1  ECHO                          12,345  standing   destroyed");
  EXPECT_EQ(lines[7], "   2  GOLF                            9000  destroyed  standing");
  EXPECT_EQ(lines[8], "   4  A?B?C?[2J                          5  standing   standing");
  EXPECT_EQ(lines[9], "   5  WWWWWWWWWWWWWWWWWWWW  -2,147,483,648  standing   standing");
  EXPECT_EQ(lines.back(), "5 commanders have joined.");
}

TEST(Standings, EmptyGameSaysSoInEveryForm) {
  SysopGame g;
  // Account 0 marks a slot as free. Names and scores stay behind, so the empty bulletin shows that
  // only the account decides.
  for (int k = 1; k <= kPlayerSlots; ++k) g.world.players[k].accountId = 0;
  EXPECT_EQ(renderStandings(g.world, BulletinFormat::kText),
            "KRM standings\r\n=============\r\n\r\nNo commander has joined yet.\r\n");
  const auto doc = nlohmann::json::parse(renderStandings(g.world, BulletinFormat::kJson));
  EXPECT_EQ(doc["commanders"], 0);
  EXPECT_TRUE(doc["standings"].empty());
}

TEST(Standings, AnsiBulletinUsesTheDoorsColoursAndCp437Rules) {
  SysopGame g;
  const std::string ansi = renderStandings(g.world, BulletinFormat::kAnsi);
  // rfind with position 0 can match only at the start, so this checks that the bulletin opens with
  // a colour reset.
  EXPECT_EQ(ansi.rfind("\x1b[0m", 0), 0u);
  EXPECT_NE(ansi.find("\x1b[37mKRM standings\x1b[0m\r\n"), std::string::npos);
  EXPECT_NE(ansi.find(std::string(13, '\xcd')), std::string::npos);  // double rule
  EXPECT_NE(ansi.find(std::string(20, '\xc4')), std::string::npos);  // single rule
  EXPECT_NE(ansi.find("\x1b[33m   1  \x1b[32mECHO"), std::string::npos);
  EXPECT_NE(ansi.find("\x1b[31mdestroyed"), std::string::npos);
  // Visible columns, escapes taken out, stay within 80.
  for (const std::string& line : crlfLines(ansi)) {
    size_t visible = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\x1b') {
        // Jumps to the m that ends the colour escape, and the loop's own step then passes it. The
        // assertion must come first: with npos that step would wrap i to 0 and the scan would
        // never end. Other bytes count as one column each, as code page 437 has one byte per
        // character.
        i = line.find('m', i);
        ASSERT_NE(i, std::string::npos);
      } else {
        ++visible;
      }
    }
    EXPECT_LE(visible, 80u);
  }
}

// The standings of a game on disk, through the command, as a script reads them.
TEST(Standings, JsonOfAGameDirectoryParsesAndRanksAsTheScoresSay) {
  SysopGame g;
  // The quotes and the backslash must be escaped for the JSON to parse and give the same name
  // back. The score ties with ECHO's, so slot 5 comes before slot 10 and both rank 1.
  g.hold(10, 1010, "Zulu \"the\" \\ one", 12345);
  g.write();
  const CommandResult r = scoresCommand({g.dir.path(), 1}, BulletinFormat::kJson, "");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc["commanders"], 4);
  const auto& s = doc["standings"];
  ASSERT_EQ(s.size(), 4u);
  // Slot and rank in the expected order: two share rank 1, so the two on 9000 share rank 3.
  const std::vector<std::pair<int, int>> slotAndRank = {{5, 1}, {10, 1}, {2, 3}, {7, 3}};
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i]["slot"], slotAndRank[i].first) << i;
    EXPECT_EQ(s[i]["rank"], slotAndRank[i].second) << i;
    const int slot = slotAndRank[i].first;
    // The expected values come from the world in memory, so they also check that score and name
    // survive the trip through the files.
    EXPECT_EQ(s[i]["score"], g.world.players[slot].score);
    EXPECT_EQ(s[i]["name"], g.world.names[slot]);
  }
  EXPECT_EQ(s[2]["tankStanding"], true);
  EXPECT_EQ(s[3]["tankStanding"], false);
  EXPECT_EQ(s[0]["baseStanding"], false);
}

TEST(Standings, OutputFileIsReplacedWholeAndNothingElseIsLeft) {
  SysopGame g;
  g.write();
  g.dir.write("scores.asc", "old bulletin");
  const std::string path = (g.dir / "scores.asc").string();
  const CommandResult r = scoresCommand({g.dir.path(), 1}, BulletinFormat::kText, path);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Comparing the whole file shows that nothing of the old bulletin is left, and that the game
  // read from disk renders as the one in memory does.
  EXPECT_EQ(g.dir.read("scores.asc"), renderStandings(g.world, BulletinFormat::kText));
  // Counts the directory's entries, so a temporary file left beside the bulletin would make
  // eleven.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(g.dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 10);  // the settings, eight state files and the bulletin
  // A directory that is not there: the old file stays, the error names the temporary file.
  const CommandResult bad =
      scoresCommand({g.dir.path(), 1}, BulletinFormat::kText, (g.dir / "no/such.asc").string());
  EXPECT_EQ(bad.exitCode, kExitBusy);
  EXPECT_NE(bad.err.find("krm-sysop: create "), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace krm::sysop
