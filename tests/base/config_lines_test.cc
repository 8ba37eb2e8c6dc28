/*
 * Checks how splitConfigLines cuts a text into numbered key and value lines and lists the numbers
 * of lines it cannot split.
 */
#include "base/config_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krm {
namespace {

// The brackets make a stray space or carriage return at either end of a key or value show up in a
// failure.
std::vector<std::string> shown(const ConfigText& text) {
  std::vector<std::string> out;
  for (const ConfigLine& l : text.lines) {
    out.push_back(std::to_string(l.number) + ":[" + std::string(l.key) + "]=[" +
                  std::string(l.value) + "]");
  }
  return out;
}

// Skipped lines still count, so the first entry is number 3, and only the first equals sign
// splits: "path = a=b" keeps "a=b".
TEST(ConfigLines, KeysAndValuesAreTrimmedCommentsAndBlankLinesSkipped) {
  const ConfigText text = splitConfigLines(
      "# a comment\n"
      "\n"
      "  bulletin-text =  scores.asc \r\n"
      "\tlogin-accounts\t=\t20000-32757\n"
      "   # an indented comment\n"
      "path = a=b\n"
      "empty =\n"
      "last = no newline");
  EXPECT_EQ(shown(text), (std::vector<std::string>{
                             "3:[bulletin-text]=[scores.asc]", "4:[login-accounts]=[20000-32757]",
                             "6:[path]=[a=b]", "7:[empty]=[]", "8:[last]=[no newline]"}));
  EXPECT_TRUE(text.malformed.empty());
}

TEST(ConfigLines, LinesWithoutAnEqualsSignAreReportedByNumber) {
  const ConfigText text = splitConfigLines("a = 1\nnonsense\r\n\nb = 2\n= \nalso nonsense");
  EXPECT_EQ(text.malformed, (std::vector<int>{2, 6}));
  EXPECT_EQ(shown(text), (std::vector<std::string>{"1:[a]=[1]", "4:[b]=[2]", "5:[]=[]"}));
}

}  // namespace
}  // namespace krm
