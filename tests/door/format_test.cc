/*
 * Pins down the door's number and text helpers with worked examples: formatting and padding for
 * output, and strict or lenient parsing for input. Most tests are tables, in which a small struct
 * pairs an input with the exact result, one parameterised test makes the call, and the
 * instantiations below it list the cases. In the parser tables std::nullopt stands for a refused
 * text, which keeps a refusal apart from a parsed 0. The plain tests cover what fits no table,
 * such as error positions and values that have no fixed text.
 */
#include "door/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace krm {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

class FormatNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The fraction is dropped, not rounded, so 99999.99 gives "99,999", and -0.5 gives "0" without a
// minus. The whole part may exceed 64 bits: 2^63 and 1e20 must come out in full, so a plain
// conversion to a 64-bit integer is not enough. Doubles just below 2^63 are 1024 apart, which is
// why the cases step by that amount.
TEST_P(FormatNumberTest, GroupsThousandsOfTheWholePart) {
  EXPECT_EQ(formatNumber(GetParam().value), GetParam().text);
}

// The sign counts towards the length: "-123" has four characters and stays as it is, while "-1234"
// has five and becomes "-1,234". With -123456 the groups of three end right at the sign, and no
// comma may follow it.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, FormatNumberTest,
                         ::testing::Values(NumberCase{1234, "1234"}, NumberCase{12345, "12,345"},
                                           NumberCase{123456, "123,456"},
                                           NumberCase{1234567, "1,234,567"},
                                           NumberCase{-123, "-123"}, NumberCase{-1234, "-1,234"},
                                           NumberCase{-123456, "-123,456"}, NumberCase{2.7, "2"},
                                           NumberCase{-2.7, "-2"}));

// The boundaries of the "longer than 4 characters" rule and of the minus sign exception.
INSTANTIATE_TEST_SUITE_P(Boundaries, FormatNumberTest,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{-0.5, "0"},
                                           NumberCase{9999, "9999"}, NumberCase{10000, "10,000"},
                                           NumberCase{-999, "-999"}, NumberCase{-12345, "-12,345"},
                                           NumberCase{-1234567, "-1,234,567"},
                                           NumberCase{1234567890, "1,234,567,890"},
                                           NumberCase{99999.99, "99,999"},
                                           // Either side of the largest 64-bit integer.
                                           NumberCase{0x1p63 - 1024, "9,223,372,036,854,774,784"},
                                           NumberCase{-0x1p63 + 1024, "-9,223,372,036,854,774,784"},
                                           NumberCase{0x1p63, "9,223,372,036,854,775,808"},
                                           NumberCase{-0x1p63, "-9,223,372,036,854,775,808"},
                                           NumberCase{1e20, "100,000,000,000,000,000,000"}));

struct DurationCase {
  double seconds;
  const char* text;
};

class DurationTextTest : public ::testing::TestWithParam<DurationCase> {};

// A negative time carries its minus on the first field that is not zero, and the fields after it
// are shown without one: -75 is one minute and 15 seconds, so "00:-1:15", while -5.3 gives
// "00:00:-5".
TEST_P(DurationTextTest, ShowsHoursMinutesSeconds) {
  EXPECT_EQ(durationText(GetParam().seconds), GetParam().text);
}

// 3725 is 1 * 3600 + 2 * 60 + 5. Hours do not wrap at a day and may need more than two digits:
// 360000 seconds are 100 hours.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, DurationTextTest,
    ::testing::Values(DurationCase{3725, "01:02:05"}, DurationCase{59.9, "00:00:59"},
                      DurationCase{360000, "100:00:00"}, DurationCase{-5.3, "00:00:-5"},
                      DurationCase{-75, "00:-1:15"}, DurationCase{0, "00:00:00"}));

// Fractions are cut before the split into fields, so 3599.99 stays at 59:59 instead of turning
// into a full hour, and -0.5 loses its sign along with its value.
INSTANTIATE_TEST_SUITE_P(
    FieldBoundaries, DurationTextTest,
    ::testing::Values(DurationCase{59, "00:00:59"}, DurationCase{60, "00:01:00"},
                      DurationCase{3599.99, "00:59:59"}, DurationCase{3600, "01:00:00"},
                      DurationCase{86399, "23:59:59"}, DurationCase{36000, "10:00:00"},
                      DurationCase{-3600, "-1:00:00"}, DurationCase{-0.5, "00:00:00"}));

// C++ leaves converting a double to an integer type that cannot hold it undefined, so these inputs
// need handling of their own. The wording of the result is left open; it just must not be empty.
TEST(DurationText, HugeAndNonFiniteValuesGiveATextWithoutCrashing) {
  EXPECT_FALSE(durationText(1e300).empty());
  EXPECT_FALSE(durationText(-1e300).empty());
  EXPECT_FALSE(durationText(std::numeric_limits<double>::infinity()).empty());
  EXPECT_FALSE(durationText(std::numeric_limits<double>::quiet_NaN()).empty());
}

struct RealCase {
  double value;
  int decimals;
  const char* text;
};

class FormatRealTest : public ::testing::TestWithParam<RealCase> {};

// 0.125 is exact in binary, so it is a true tie: rounding to even would give 0.12, but 0.13 is
// expected. Values such as 9.995 have no exact double, yet must still round as the decimal half
// they were written as.
TEST_P(FormatRealTest, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(formatReal(GetParam().value, GetParam().decimals), GetParam().text);
}

// Rounding may carry into a new digit, as 99.999 does on its way to "100.00". A negative value
// that rounds to zero loses its minus, and unlike formatNumber there are no thousands commas.
INSTANTIATE_TEST_SUITE_P(
    TwoDecimals, FormatRealTest,
    ::testing::Values(RealCase{0, 2, "0.00"}, RealCase{1, 2, "1.00"}, RealCase{2.5, 2, "2.50"},
                      RealCase{1.234, 2, "1.23"}, RealCase{1.235, 2, "1.24"},
                      RealCase{0.125, 2, "0.13"}, RealCase{12.345, 2, "12.35"},
                      RealCase{-0.125, 2, "-0.13"}, RealCase{-1.234, 2, "-1.23"},
                      RealCase{9.995, 2, "10.00"}, RealCase{99.999, 2, "100.00"},
                      RealCase{141.4213562, 2, "141.42"}, RealCase{282.842712, 2, "282.84"},
                      RealCase{-0.001, 2, "0.00"}, RealCase{1234567.891, 2, "1234567.89"}));

// With 0 decimals the point is left out as well, and a negative count acts like 0 in the last
// case.
INSTANTIATE_TEST_SUITE_P(OtherDecimals, FormatRealTest,
                         ::testing::Values(RealCase{2.5, 0, "3"}, RealCase{-2.5, 0, "-3"},
                                           RealCase{0.4, 0, "0"}, RealCase{1.05, 1, "1.1"},
                                           RealCase{3.14159, 4, "3.1416"}, RealCase{7, -1, "7"}));

// Goes to both ends of the 16-bit range and expects no grouping, where formatNumber would put a
// comma into the five-digit values.
TEST(IntText, PlainDecimalWithMinusSign) {
  EXPECT_EQ(intText(0), "0");
  EXPECT_EQ(intText(7), "7");
  EXPECT_EQ(intText(-32768), "-32768");
  EXPECT_EQ(intText(32767), "32767");
}

TEST(UpperCase, OnlyLettersAToZChange) {
  EXPECT_EQ(upperCase("abc xyz"), "ABC XYZ");
  // The backquote and "{" are the direct neighbours of a and z, and "@" and "[" those of A and Z,
  // so a range that is off by one shows up here.
  EXPECT_EQ(upperCase("Az09{}`@[_"), "AZ09{}`@[_");
  // Bytes above 0x7F are negative where char is signed, and they must pass through unchanged.
  std::string high = "\xe4\xfc";
  EXPECT_EQ(upperCase(high), high);
}

// left and right are the results of padLeft and padRight, named for the side that gets the blanks:
// "ab" at width 5 is "   ab" from padLeft.
struct PadCase {
  const char* text;
  int width;
  const char* left;
  const char* right;
};

class PadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadTest, AddsBlanksUpToTheWidthAndNeverCuts) {
  EXPECT_EQ(padLeft(GetParam().text, GetParam().width), GetParam().left);
  EXPECT_EQ(padRight(GetParam().text, GetParam().width), GetParam().right);
}

// A width equal to the length, below it, zero or negative returns the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Widths, PadTest,
    ::testing::Values(PadCase{"twelve chars", 10, "twelve chars", "twelve chars"},
                      PadCase{"ab", 5, "   ab", "ab   "}, PadCase{"abc", 3, "abc", "abc"},
                      PadCase{"", 2, "  ", "  "}, PadCase{"abc", 0, "abc", "abc"},
                      PadCase{"abc", -4, "abc", "abc"}));

struct WholeCase {
  const char* text;
  std::optional<long long> value;
};

class ParseWholeNumberTest : public ::testing::TestWithParam<WholeCase> {};

// The strict form is leading blanks, at most one sign, an optional "$" for hexadecimal, then
// digits up to the very end of the text.
TEST_P(ParseWholeNumberTest, AcceptsOnlyTheStrictForm) {
  EXPECT_EQ(parseWholeNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Results are held to the 32-bit range although the type is long long. "$FFFFFFFFFF" therefore
// gives 2147483647 and does not wrap round to -1. The sign comes before the "$", so "-$10" is -16.
INSTANTIATE_TEST_SUITE_P(Accepted, ParseWholeNumberTest,
                         ::testing::Values(WholeCase{"0", 0}, WholeCase{"42", 42},
                                           WholeCase{"   42", 42}, WholeCase{"+42", 42},
                                           WholeCase{"-42", -42}, WholeCase{"  -7", -7},
                                           WholeCase{"007", 7}, WholeCase{"$1F", 31},
                                           WholeCase{"$ff", 255}, WholeCase{"  $10", 16},
                                           WholeCase{"-$10", -16},
                                           WholeCase{"2147483647", 2147483647LL},
                                           WholeCase{"99999999999999999999999", 2147483647LL},
                                           WholeCase{"-99999999999999999999999", -2147483648LL},
                                           WholeCase{"$FFFFFFFFFF", 2147483647LL}));

// Blanks are accepted only in front: "12 " and "- 1" fail, and a tab does not count as a blank.
// "$-1" fails because the sign has to come before the "$".
INSTANTIATE_TEST_SUITE_P(
    Rejected, ParseWholeNumberTest,
    ::testing::Values(WholeCase{"", std::nullopt}, WholeCase{"   ", std::nullopt},
                      WholeCase{"+", std::nullopt}, WholeCase{"-", std::nullopt},
                      WholeCase{"$", std::nullopt}, WholeCase{"12 ", std::nullopt},
                      WholeCase{"1 2", std::nullopt}, WholeCase{"12a", std::nullopt},
                      WholeCase{"--1", std::nullopt}, WholeCase{"+-1", std::nullopt},
                      WholeCase{"- 1", std::nullopt}, WholeCase{"$G", std::nullopt},
                      WholeCase{"1.5", std::nullopt}, WholeCase{"\t1", std::nullopt},
                      WholeCase{"0x1F", std::nullopt}, WholeCase{"$-1", std::nullopt}));

struct Int16Case {
  const char* text;
  std::optional<int16_t> value;
};

class ParseInt16Test : public ::testing::TestWithParam<Int16Case> {};

// Numbers outside the 16-bit range wrap instead of being refused or held at the limit: 70000 -
// 65536 = 4464, and -32769 + 65536 = 32767.
TEST_P(ParseInt16Test, KeepsTheLow16Bits) {
  EXPECT_EQ(parseInt16(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// "65536" gives a real 0, while "x" and the empty text give no value, so callers can tell the two
// apart.
INSTANTIATE_TEST_SUITE_P(Values, ParseInt16Test,
                         ::testing::Values(Int16Case{"1003", 1003}, Int16Case{"-1", -1},
                                           Int16Case{"32767", 32767}, Int16Case{"32768", -32768},
                                           Int16Case{"65535", -1}, Int16Case{"65536", 0},
                                           Int16Case{"70000", 4464}, Int16Case{"-32769", 32767},
                                           Int16Case{"$FFFF", -1}, Int16Case{"x", std::nullopt},
                                           Int16Case{"", std::nullopt}));

// There is no optional here: a text that does not start with a number simply counts as 0.
struct TextToIntCase {
  const char* text;
  int16_t value;
};

class TextToIntTest : public ::testing::TestWithParam<TextToIntCase> {};

// Reading stops at the first character that does not fit, and what came before it counts: "$1G" is
// hexadecimal 1. The low 16 bits are kept here too, so "65537 tanks" gives 1.
TEST_P(TextToIntTest, ReadsTheNumberAtTheStart) {
  EXPECT_EQ(textToInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToIntTest,
                         ::testing::Values(TextToIntCase{"", 0}, TextToIntCase{"7", 7},
                                           TextToIntCase{"12abc", 12}, TextToIntCase{"  12 ", 12},
                                           TextToIntCase{"-5x", -5}, TextToIntCase{"abc", 0},
                                           TextToIntCase{"-", 0}, TextToIntCase{"- 3", 0},
                                           TextToIntCase{"$1G", 1}, TextToIntCase{"$", 0},
                                           TextToIntCase{"12 34", 12},
                                           TextToIntCase{"65537 tanks", 1}));

// Positions count from 1 and include leading blanks, so the x in "  x" is at 3. When the text ends
// too early, the position is one past its end: 1 for the empty text, 2 for a lone "-" or "$".
TEST(ScanWholeNumber, ReportsThePositionOfTheFirstBadCharacter) {
  EXPECT_EQ(scanWholeNumber("12a").errorPosition, 3u);
  EXPECT_EQ(scanWholeNumber("  x").errorPosition, 3u);
  EXPECT_EQ(scanWholeNumber("").errorPosition, 1u);
  EXPECT_EQ(scanWholeNumber("-").errorPosition, 2u);
  EXPECT_EQ(scanWholeNumber("$").errorPosition, 2u);
  EXPECT_TRUE(scanWholeNumber("12").ok);
}

// The command line's form: the same decimal numbers, no "$" numbers at all.
TEST(WholeNumberTest, DecimalFormTakesDigitsOnly) {
  // Blanks, signs and the 32-bit limit work as in the default form. Only the "$" texts differ:
  // "-$10" is refused here but reads as -16 there.
  const std::pair<const char*, std::optional<long long>> cases[] = {{"101", 101},
                                                                    {"  -5", -5},
                                                                    {"+7", 7},
                                                                    {"99999999999", 2147483647LL},
                                                                    {"$65", std::nullopt},
                                                                    {"-$10", std::nullopt},
                                                                    {"$", std::nullopt},
                                                                    {" $ff", std::nullopt}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(parseWholeNumber(text, NumberForm::kDecimal), value) << '"' << text << '"';
  }
  EXPECT_EQ(scanWholeNumber("$65", NumberForm::kDecimal).errorPosition, 1u);
  EXPECT_EQ(parseInt16("$65", NumberForm::kDecimal), std::nullopt);
  // Hexadecimal 65 is 6 * 16 + 5 = 101, so the same text has a value in the default form and none
  // in the decimal one.
  EXPECT_EQ(parseInt16("$65"), 101) << "number entries and settings keep the \"$\" form";
}

struct RealTextCase {
  const char* text;
  std::optional<double> value;
};

class ParseRealTest : public ::testing::TestWithParam<RealTextCase> {};

// The doubles are compared exactly, with no tolerance, so "1E-1" must give the very value that the
// compiler gives for 0.1.
TEST_P(ParseRealTest, ReadsDecimalsAndExponents) {
  EXPECT_EQ(parseReal(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Digits may be missing on one side of the point but not on both, and an "e" needs digits after
// it. Texts that strtod would take, such as "inf", "nan" and "0x10", are refused. "1e999" is too
// large for a double and is refused as well, not turned into infinity.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRealTest,
    ::testing::Values(RealTextCase{"60", 60.0}, RealTextCase{"  1.5", 1.5},
                      RealTextCase{"-2", -2.0}, RealTextCase{"+0.25", 0.25},
                      RealTextCase{"2.", 2.0}, RealTextCase{".5", 0.5}, RealTextCase{"1e2", 100.0},
                      RealTextCase{"1E-1", 0.1}, RealTextCase{"", std::nullopt},
                      RealTextCase{"abc", std::nullopt}, RealTextCase{"1.5x", std::nullopt},
                      RealTextCase{".", std::nullopt}, RealTextCase{"1e", std::nullopt},
                      RealTextCase{"inf", std::nullopt}, RealTextCase{"nan", std::nullopt},
                      RealTextCase{"0x10", std::nullopt}, RealTextCase{"1e999", std::nullopt},
                      RealTextCase{"5 ", std::nullopt}));

}  // namespace
}  // namespace krm
