// The shipped text screens: well formed for the door's display, and the instructions true to
// the shipped settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "door/format.h"
#include "door/text_display.h"
#include "sim/geometry.h"
#include "state/settings.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"
#include "support/test_world.h"

namespace krm {
namespace {

using test::visible;

std::string shipped(const std::string& name) {
  test::GameDir d;
  d.copyDefault(name);
  return d.read(name);
}

// The file's lines without their CR LF; the caller has checked that every line has one.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// What the caller reads: colour codes and line-end markers gone.
std::string shownText(const std::string& line) {
  std::string shown;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x03') {
      ++i;
    } else if (line[i] != '\x01') {
      shown += line[i];
    }
  }
  return shown;
}

// The whole screen as one run of words, so that a phrase may be looked up across line breaks.
std::string flowingText(const std::string& bytes) {
  std::string flow;
  for (const std::string& line : linesOf(bytes)) {
    for (char c : shownText(line)) {
      if (c == ' ' && (flow.empty() || flow.back() == ' ')) continue;
      flow += c;
    }
    if (!flow.empty() && flow.back() != ' ') flow += ' ';
  }
  return flow;
}

class ShippedScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedScreen, EveryLineEndsWithCrLf) {
  const std::string bytes = shipped(GetParam());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF at " << i;
    }
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at " << i;
    }
  }
}

TEST_P(ShippedScreen, LinesFitTheDisplayAndAnEightyColumnScreen) {
  const std::vector<std::string> lines = linesOf(shipped(GetParam()));
  for (size_t n = 0; n < lines.size(); ++n) {
    // The display reads only 160 bytes of a line; longer ones lose their end.
    EXPECT_LE(lines[n].size(), 160u) << "line " << n + 1;
    // One file line, one screen line at 80 columns, so each page fits the screen.
    EXPECT_LE(shownText(lines[n]).size(), 79u) << "line " << n + 1 << ": " << lines[n];
  }
}

TEST_P(ShippedScreen, ControlBytesAreOnlyColourCodesAndLineEndMarkers) {
  const std::vector<std::string> lines = linesOf(shipped(GetParam()));
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    for (size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == 3) {
        ASSERT_LT(i + 1, line.size()) << "colour code cut off, line " << n + 1;
        EXPECT_TRUE(line[i + 1] >= '1' && line[i + 1] <= '7')
            << "line " << n + 1 << ": " << visible(line);
        ++i;
      } else if (c == 1) {
        EXPECT_EQ(i, line.size() - 1) << "marker inside line " << n + 1;
      } else {
        // Plain ASCII: a byte above 126 would show as a stray block on a BBS terminal.
        EXPECT_TRUE(c >= 32 && c <= 126) << "byte " << int{c} << " in line " << n + 1;
      }
    }
  }
}

// Every line starts in colour 0, the colour of the line feed; text that does not pick its
// colour first would come out in it.
TEST_P(ShippedScreen, EveryLineOfTextPicksItsColourFirst) {
  const std::vector<std::string> lines = linesOf(shipped(GetParam()));
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const size_t firstShown = line.find_first_not_of(" \x01");
    if (firstShown == std::string::npos) continue;
    EXPECT_EQ(line[firstShown], '\x03') << "line " << n + 1 << ": " << visible(line);
  }
}

// Through the door's own display at 80 columns: nothing is wrapped, so the pause after every
// 23 file lines comes after 23 screen lines, and no marker or code byte reaches the caller.
TEST_P(ShippedScreen, ShowsOneScreenLinePerFileLineAtEightyColumns) {
  const std::string bytes = shipped(GetParam());
  test::TestWorld w;
  w.door.session.screenWidth = 80;
  w.door.session.ansiEnabled = true;
  w.term.hideWaitingKeys = true;  // keys only for the pauses, never seen as abort keys
  w.term.type(std::string(20, 'x'));
  showTextFile(w.door, (test::dataDir() / GetParam()).string());

  std::string shown;
  const std::string out = w.term.output();
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b') {
      i = out.find('m', i);
      ASSERT_NE(i, std::string::npos);
    } else if (out.compare(i, 7, "[PAUSE]") == 0) {
      i += 6;
    } else if (out.compare(i, 3, "\b \b") == 0) {
      i += 2;
    } else {
      shown += out[i];
    }
  }
  EXPECT_EQ(shown.find_first_of("\x01\x03"), std::string::npos);
  const std::vector<std::string> screenLines = linesOf(shown);
  // One screen line per file line, and the display's closing line end.
  EXPECT_EQ(screenLines.size(), linesOf(bytes).size() + 1);
  for (size_t n = 0; n < screenLines.size(); ++n) {
    EXPECT_LE(screenLines[n].size(), 79u) << "screen line " << n + 1 << ": " << screenLines[n];
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedScreen,
                         ::testing::Values("credits.tnk", "opening.tnk", "Instruct.tnk"));

TEST(CreditsScreen, NamesTheGame) {
  EXPECT_NE(flowingText(shipped("credits.tnk")).find("KRM"), std::string::npos);
}

class InstructionsKey : public ::testing::TestWithParam<char> {};

TEST_P(InstructionsKey, IsExplained) {
  const std::string key = std::string("[") + GetParam() + "]";
  EXPECT_NE(flowingText(shipped("Instruct.tnk")).find(key), std::string::npos) << key;
}

INSTANTIATE_TEST_SUITE_P(MenuKeys, InstructionsKey,
                         ::testing::ValuesIn(std::string("ABCDFILMNOPRSTV\"*!?XQ")));

std::string n(long long v) {
  return formatNumber(static_cast<double>(v));
}

// The hits of one shell or missile at each whole distance, in the words of the instructions.
std::string bandPhrase(const Settings& s, int radius, int firstSetting, bool withThen) {
  std::string phrase;
  for (int m = 0; m <= radius; ++m) {
    const long band = std::lround(100.0 * m / radius);
    const int hits = s[firstSetting + std::min<long>(band / 10, 9)];
    if (m == 0) {
      phrase = n(hits) + " hits at 0 km" + (withThen ? ", then " : "");
    } else if (withThen) {
      phrase += n(hits) + (m == radius ? "" : m == radius - 1 ? " and " : ", ");
    } else {
      phrase += ", " + n(hits) + " at " + n(m) + " km";
    }
  }
  return phrase;
}

// The numbers the instructions quote, each worked out from the shipped settings.
TEST(InstructionsScreen, QuotesTheShippedSettings) {
  const Settings s = readSettings(test::dataDir());
  const std::string text = flowingText(shipped("Instruct.tnk"));
  const std::vector<std::string> phrases = {
      "game starts once " + n(s[2]) + " commanders have joined",
      "resupplied: " + n(s[11]) + " shells (up to " + n(s[8]) + "), " + n(s[12]) +
          " mine clusters (up to " + n(s[9]) + ") and " + n(s[13]) + " RISC rockets (up to " +
          n(s[10]) + ")",
      "rise by up to " + n(s[6]) + " km/h and fall by up to " + n(s[7]) + " km/h",
      "never goes above " + n(s[5]) + " km/h",
      "overheats after " + n(s[14] + 1) + " shots",
      n(1 + std::lround(s[5] / 5.0)) + " hits at " + n(s[5]) + " km/h",
      bandPhrase(s, s[15], 18, false) + ", nothing farther away",
      "hurts tanks out to " + n(s[17]) + " km: " + bandPhrase(s, s[17], 28, true) + " at 1 to " +
          n(s[17]) + " km",
      "closer than " + n(s[17]) + " km to its target",
      "level, " + n(s[48]) + " when whole",
      "(" + n(s[44]) + " when whole), or " + formatReal(s[47] / 10.0, 1) + " times as many",
  };
  for (const std::string& phrase : phrases) {
    EXPECT_NE(text.find(phrase), std::string::npos) << "not in the instructions: " << phrase;
  }
  for (int k = 49; k <= 56; ++k) EXPECT_EQ(s[k], s[48]) << "one full level is quoted for all";
}

// The ranges are the ones the tracking computer will report for the shipped gun.
TEST(InstructionsScreen, QuotesTheShellRangesOfTheShippedGun) {
  test::TestWorld w;
  w.seat(1, 1001, "GUNNER", 100, 100);
  const std::string text = flowingText(shipped("Instruct.tnk"));
  auto km = [&](int elevation) {
    w.state.players[1].turretElevation = static_cast<int16_t>(elevation);
    return formatReal(shellRange(w.ctx) / 1000, 2) + " km";
  };
  for (const std::string& phrase : {km(5) + " at 5 degrees", km(15) + " at 15", km(25) + " at 25",
                                    km(35) + " at 35", km(45) + " at 45", "fires " + km(0)}) {
    EXPECT_NE(text.find(phrase), std::string::npos) << "not in the instructions: " << phrase;
  }
}

}  // namespace
}  // namespace krm
