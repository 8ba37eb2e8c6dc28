// The head of a text file read in pieces must give the very lines that splitting the whole
// file gives, for every way a line can end, be cut or be the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/codecs.h"
#include "base/io_error.h"
#include "state/state_files.h"
#include "support/game_dir.h"

namespace krm::test {
namespace {

struct HeadCase {
  const char* label;
  std::string bytes;
  size_t maxLines;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const HeadCase& c, std::ostream* os) {
  *os << c.label;
}

class TextHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(TextHead, GivesTheFirstLinesOfTheWholeFile) {
  const HeadCase& c = GetParam();
  GameDir dir;
  dir.write("text.tnk", c.bytes);
  const std::string head = readTextHead(dir.path(), "text.tnk", c.maxLines, 255);

  std::vector<std::string> expected = splitTextLines(c.bytes, 255);
  // Shrinks only: resize on a shorter list would pad it with empty lines, so "abc" with a limit of
  // 10 would wrongly expect ten lines.
  if (expected.size() > c.maxLines) expected.resize(c.maxLines);
  EXPECT_EQ(splitTextLines(head, 255), expected);
  // The head may hold at most 255 bytes and a two-byte line end for each line wanted. For ten
  // lines that is 2570 bytes, so the 200000-byte line must come back cut, and for no lines the
  // head must be empty.
  EXPECT_LE(head.size(), c.maxLines * (255 + 2));
}

// Labels become test names, so they must be unique and hold no spaces or punctuation. Literals
// where a hex digit follows \x1a are split, because the escape would otherwise take letters such
// as c and d as further digits.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextHead,
    ::testing::Values(
        HeadCase{"Empty", "", 10}, HeadCase{"NoLineEnd", "abc", 10},
        HeadCase{"CrLf", "a\r\nb\r\n", 10}, HeadCase{"CrAlone", "a\rb\r", 10},
        HeadCase{"EmptyLines", "\r\r\r\n\r", 10},
        HeadCase{"LoneLfIsPartOfTheLine", "x\r\n\ny\n\r\nz", 10},
        HeadCase{"LfAfterTheSkippedOne", "x\r\n\n", 10},
        HeadCase{"CtrlZInALine",
                 std::string("ab\x1a"
                             "cd\r\n"),
                 10},
        HeadCase{"CtrlZAfterCr", std::string("x\r\x1a\ny\r\n"), 10},
        HeadCase{"CtrlZFirst",
                 std::string("\x1a"
                             "abc"),
                 10},
        HeadCase{"LineLongerThan255", std::string(300, 'L') + "\r\nshort\r\n", 10},
        HeadCase{"MoreLinesThanWanted", "1\r\n2\r\n3\r\n4\r\n", 2},
        HeadCase{"CrLfSplitAtTheLimit", "1\r\n\n2\r\n", 1}, HeadCase{"NoLinesWanted", "1\r\n", 0},
        HeadCase{"LongerThanOneReadBuffer",
                 std::string(200000, 'x') + "\r\n" + std::string(70000, '\n') + "\r\nend", 10}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return info.param.label; });

TEST(TextHeadErrors, MissingFileIsErrorTwo) {
  GameDir dir;
  try {
    readTextHead(dir.path(), "names.tnk", 10, 255);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

}  // namespace
}  // namespace krm::test
