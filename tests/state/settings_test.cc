/*
 * Checks how the settings file becomes a table of numbers and how its entries are named.
 * parseSettingLine turns one line into a value, parseSettings splits the bytes into lines and
 * stores line k under index k, and readSettings does the same for the file in a game directory.
 * Malformed or missing lines give 0 instead of an error; a missing file is reported as IoError.
 * The last tests keep the names in step with the enum and with the README table.
 */
#include "state/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "support/game_dir.h"

namespace krm {
namespace {

// Blanks may stand before the number but not between it and the brace, and anything else in front
// of the brace makes the whole value 0. Only the first brace counts, and a dollar sign means
// hexadecimal: $1F is 1 * 16 + 15 = 31.
TEST(SettingLineTest, ValueIsTheWholeNumberRightBeforeTheFirstBrace) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"25{Minimum players}", 25},
      {"   25{x}", 25},
      {"25 {x}", 0},
      {"25", 0},
      {"{25}", 0},
      {"-3{x}", -3},
      {"$1F{x}", 31},
      {"2x{x}", 0},
      {"+7{x}", 7},
      {"$ff{x}", 255},
      {"0{x}", 0},
      {"12{first}34{second}", 12},
      {"{", 0},
      {"", 0},
      {"   {x}", 0},
      {"- 3{x}", 0},
      {"3-{x}", 0},
      {"$G{x}", 0},
      {"$1F1{comment with 99{ and more}", 0x1F1},
  };
  for (const auto& [line, value] : cases) {
    EXPECT_EQ(parseSettingLine(line), value) << "line: " << line;
  }
}

// Values stop at the ends of the int16_t range instead of wrapping round: 32768 gives 32767, not
// -32768. Hexadecimal counts as unsigned, so $FFFF is clamped to 32767 and is not -1.
TEST(SettingLineTest, ValuesBeyondSixteenBitsAreClamped) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"32767{x}", 32767},         {"32768{x}", 32767}, {"-32768{x}", -32768},
      {"-32769{x}", -32768},       {"$FFFF{x}", 32767}, {"99999999999{x}", 32767},
      {"-99999999999{x}", -32768},
  };
  for (const auto& [line, value] : cases) {
    EXPECT_EQ(parseSettingLine(line), value) << "line: " << line;
  }
}

TEST(SettingLineTest, OnlyTheFirst255CharactersAreTheLine) {
  // A brace beyond the 255th character is cut off with the rest of the line.
  EXPECT_EQ(parseSettingLine(std::string(260, ' ') + "5{x}"), 0);
  // After 250 blanks the brace is the 252nd character, still inside the limit.
  EXPECT_EQ(parseSettingLine(std::string(250, ' ') + "5{x}"), 5);
}

// A file of n lines "k{comment}" with the given line end.
std::string numberedFile(int lines, const std::string& lineEnd) {
  std::string out;
  for (int k = 1; k <= lines; ++k)
    out += std::to_string(k * 10) + "{line " + std::to_string(k) + "}" + lineEnd;
  return out;
}

TEST(SettingsFileTest, LineKGivesSettingK) {
  const Settings s = parseSettings(numberedFile(56, "\r\n"));
  for (int k = 1; k <= kSettingCount; ++k) EXPECT_EQ(s[k], k * 10) << k;
}

TEST(SettingsFileTest, MissingLinesReadAsZero) {
  const Settings s = parseSettings(numberedFile(50, "\r\n"));
  for (int k = 1; k <= 50; ++k) EXPECT_EQ(s[k], k * 10) << k;
  for (int k = 51; k <= kSettingCount; ++k) EXPECT_EQ(s[k], 0) << k;
}

TEST(SettingsFileTest, LinesAfterThe56thHaveNoEffect) {
  const Settings s = parseSettings(numberedFile(60, "\r\n"));
  EXPECT_EQ(s[56], 560);
  EXPECT_EQ(s[57], 0);  // outside the table
  // One entry more than there are settings, because index 0 belongs to no line.
  EXPECT_EQ(s.values.size(), static_cast<size_t>(kSettingCount + 1));
}

// LF does not end a line here, so the first brace of the whole text decides setting 1 and no other
// line exists.
TEST(SettingsFileTest, LinesEndedByLfAloneReadAsOneLongLine) {
  const Settings s = parseSettings(numberedFile(56, "\n"));
  EXPECT_EQ(s[1], 10);
  for (int k = 2; k <= kSettingCount; ++k) EXPECT_EQ(s[k], 0) << k;
}

TEST(SettingsFileTest, LinesEndedByCrAloneStillSplit) {
  const Settings s = parseSettings(numberedFile(56, "\r"));
  for (int k = 1; k <= kSettingCount; ++k) EXPECT_EQ(s[k], k * 10) << k;
}

// The 56 lines behind the Ctrl-Z would fill settings 4 and up if reading went on past it.
TEST(SettingsFileTest, CtrlZEndsTheFile) {
  std::string bytes = numberedFile(3, "\r\n") + "\x1a" + numberedFile(56, "\r\n");
  const Settings s = parseSettings(bytes);
  EXPECT_EQ(s[3], 30);
  for (int k = 4; k <= kSettingCount; ++k) EXPECT_EQ(s[k], 0) << k;
}

TEST(SettingsFileTest, ReadsTheGameDirectorysFile) {
  test::GameDir dir;
  dir.write("tankcfg.cfg", numberedFile(56, "\r\n"));
  const Settings s = readSettings(dir.path());
  EXPECT_EQ(s[1], 10);
  EXPECT_EQ(s[56], 560);
}

// Code 2 is ENOENT, and the error carries the bare file name without the directory.
TEST(SettingsFileTest, MissingFileIsError2) {
  test::GameDir dir;
  try {
    readSettings(dir.path());
    FAIL() << "no error for a missing settings file";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.file(), "tankcfg.cfg");
  }
}

// The shipped file must give every line's number: a blank before a brace or a missing brace
// would silently turn a rule into 0.
TEST(SettingsFileTest, ShippedFileHasAValueOnEveryLine) {
  test::GameDir dir;
  dir.copyDefault("tankcfg.cfg");
  const std::string bytes = dir.read("tankcfg.cfg");
  const Settings s = readSettings(dir.path());
  size_t pos = 0;
  for (int k = 1; k <= kSettingCount; ++k) {
    const size_t end = bytes.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "line " << k << " has no CR LF";
    const std::string line = bytes.substr(pos, end - pos);
    const size_t brace = line.find('{');
    ASSERT_NE(brace, std::string::npos) << "line " << k;
    ASSERT_GT(brace, 0u) << "line " << k;
    // stoi accepts a blank after the number where parseSettingLine gives 0, so such a line makes
    // the two differ. stoi throws on a dollar sign, so the shipped numbers have to be decimal.
    EXPECT_EQ(s[k], std::stoi(line.substr(0, brace))) << "line " << k << ": " << line;
    pos = end + 2;
  }
}

// The factor is 6.6666667 and not 20 / 3: 150 * 6.6666667 = 1000.000005. The tolerance of 1e-9 is
// fine enough to tell the two apart. Negative settings are passed through with their sign.
TEST(SettingsFileTest, MuzzleSpeedComesFromSetting4) {
  const std::vector<std::pair<int, double>> cases = {
      {150, 1000.000005}, {3, 20.0000001}, {0, 0.0}, {-30, -200.000001}};
  for (const auto& [factor, metresPerSecond] : cases) {
    Settings s;
    s[4] = static_cast<int16_t>(factor);
    EXPECT_NEAR(muzzleSpeedFor(s), metresPerSecond, 1e-9) << factor;
  }
}

}  // namespace
}  // namespace krm

namespace krm {
namespace {

// The names the sysop's views print are the enum's: a name list out of step with the enum
// would put every later value under the wrong name.
TEST(SettingNameTest, EachNameIsTheEnumeratorOfItsLine) {
  const std::vector<std::pair<Setting, std::string>> cases = {
      {Setting::reserved1, "reserved1"},
      {Setting::topSpeed, "topSpeed"},
      {Setting::gunHeatLimit, "gunHeatLimit"},
      {Setting::reserved16, "reserved16"},
      {Setting::missileDamage00, "missileDamage00"},
      {Setting::initCannon, "initCannon"},
      {Setting::baseRepairTenths, "baseRepairTenths"},
      {Setting::maxMineDropper, "maxMineDropper"},
  };
  for (const auto& [setting, name] : cases) {
    EXPECT_EQ(settingName(static_cast<int>(setting)), name);
  }
  // 0 and kSettingCount + 1 lie just outside the table on either side and have no name.
  EXPECT_EQ(settingName(0), "");
  EXPECT_EQ(settingName(kSettingCount + 1), "");
}

// The README's settings table is the sysop's reference: its row k names line k's setting.
TEST(SettingNameTest, TheReadmeTableNamesEveryLineAsTheCodeDoes) {
  std::ifstream readme(std::string(KRM_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme);
  std::map<int, std::string> rows;
  // Matches a row that starts with a line number and a name in backquotes. Other README tables
  // must not have rows of this shape, or they would be counted too.
  const std::regex row(R"(^\| (\d+) \| `([A-Za-z0-9]+)` \|)");
  std::smatch m;
  for (std::string line; std::getline(readme, line);) {
    if (std::regex_search(line, m, row)) rows[std::stoi(m[1])] = m[2];
  }
  // A repeated number overwrites its earlier row and leaves the map too small. Together with the
  // name check below, which no number outside the table can pass, this means each line has its
  // row.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kSettingCount));
  for (const auto& [k, name] : rows) EXPECT_EQ(settingName(k), name) << "line " << k;
}

}  // namespace
}  // namespace krm
