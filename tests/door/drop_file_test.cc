/*
 * Table-driven checks of readDropFile, which takes a file name and the file's bytes and gives back
 * either the caller's details or an error text. Three tables cover files it reads, odd values it
 * brings into range and files it refuses; each has one test body that runs once per row, and the
 * row's label becomes the test name. The builders make the lines, and joined adds the line end
 * under test, so that a row shows little more than the fields it is about. The tests write no
 * files, since the bytes are passed straight in.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krm {
namespace {

// Puts end after every line, the last one included. A file whose last line has no line end must
// therefore be spelled out as one string.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// A DOOR.SYS of 52 lines with the lines the reader takes filled in.
std::vector<std::string> doorSysLines(const std::string& com, const std::string& node,
                                      const std::string& seconds, const std::string& minutes,
                                      const std::string& graphics, const std::string& user,
                                      const std::string& alias) {
  std::vector<std::string> l(52, "");
  l[0] = com;
  l[1] = "38400";
  l[3] = node;
  // The name to fall back on when there is no alias; OldDoorSys expects it back as Real_Name.
  l[9] = "Real Name";
  l[14] = "50";
  l[17] = seconds;
  l[18] = minutes;
  l[19] = graphics;
  l[20] = "24";
  l[25] = user;
  l[35] = alias;
  return l;
}

std::vector<std::string> chainLines(const std::string& user, const std::string& alias,
                                    const std::string& cols, const std::string& ansi,
                                    const std::string& seconds) {
  // The filler is not a number, so a reader that takes a number from the wrong line meets an x
  // instead of a plausible value. As above, the index is one less than the line number.
  std::vector<std::string> l(32, "x");
  l[0] = user;
  l[1] = alias;
  l[2] = "Real Name";
  l[8] = cols;
  l[9] = "25";
  l[13] = ansi;
  l[15] = seconds;
  return l;
}

// One file and what must be read from it. An empty account means that the file carries no user
// number, as with DORINFO; a 0 in node, columns or rows stands for a value the file does not
// supply.
struct GoodCase {
  const char* label;
  std::string fileName;
  std::string bytes;
  DropKind kind;
  std::optional<long long> account;
  const char* alias;
  // In seconds, whatever unit the file uses: 45 minutes in the file are expected as 45 * 60 =
  // 2700.
  double seconds;
  bool ansi;
  int node;
  int columns;
  int rows;
};

// gtest finds this function through the argument's namespace and prints a failing row by its label
// instead of dumping the bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.label;
}

class DropFileReads : public ::testing::TestWithParam<GoodCase> {};

TEST_P(DropFileReads, TakesWhatTheFileCarries) {
  const GoodCase& c = GetParam();
  DropResult r = readDropFile(c.fileName, c.bytes);
  // An ASSERT, because the checks below dereference info, which is empty when the file was
  // refused.
  ASSERT_TRUE(r.info) << r.error;
  EXPECT_EQ(r.info->kind, c.kind);
  EXPECT_EQ(r.info->account, c.account);
  EXPECT_EQ(r.info->alias, c.alias);
  EXPECT_DOUBLE_EQ(r.info->secondsLeft, c.seconds);
  EXPECT_EQ(r.info->ansi, c.ansi);
  EXPECT_EQ(r.info->node, c.node);
  EXPECT_EQ(r.info->columns, c.columns);
  EXPECT_EQ(r.info->rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, DropFileReads,
    ::testing::Values(
        // Synchronet: LF, minutes on line 9.
        GoodCase{"SynchronetDoor32", "/sbbs/node3/DOOR32.SYS",
                 joined({"0", "-1", "38400", "Synchronet BBS for Linux Version 3.20", "7",
                         "John Smith", "Rex", "50", "45", "1", "3"},
                        "\n"),
                 DropKind::kDoor32, 7, "Rex", 45 * 60, true, 3, 0, 0},
        // WWIV writes seconds on line 9.
        GoodCase{"WwivDoor32Seconds", "door32.sys",
                 joined({"0", "5", "38400", "WWIV 5.9", "12", "Walt W", "Walt", "255", "2700",
                         "0", "2"},
                        "\n"),
                 DropKind::kDoor32, 12, "Walt", 2700, false, 2, 0, 0},
        // ENiGMA: CR LF, the alias with blanks, emulation 1, a fixed 546 minutes.
        GoodCase{"EnigmaDoor32", "door32.sys",
                 joined({"2", "-1", "115200", "My Board", "9", "Ed Real", "Enigma  Ed", "30",
                         "546", "1", "4"},
                        "\r\n"),
                 DropKind::kDoor32, 9, "Enigma_Ed", 546 * 60, true, 4, 0, 0},
        // Mystic's DOOR.SYS: COM0: local, seconds and minutes agree.
        GoodCase{"MysticDoorSys", "DOOR.SYS",
                 joined(doorSysLines("COM0:", "2", "1800", "30", "GR", "12", "Mystic Mike"), "\n"),
                 DropKind::kDoorSys, 12, "Mystic_Mike", 1800, true, 2, 0, 24},
        // Synchronet caps line 18 at 32767 seconds; the minutes of line 19 say more.
        GoodCase{"CappedSeconds", "DOOR.SYS",
                 joined(doorSysLines("COM1:", "1", "32767", "600", "NG", "3", "Sy"), "\n"),
                 DropKind::kDoorSys, 3, "Sy", 36000, false, 1, 0, 24},
        // WWIV: no colon after COMn; found by its content under another name.
        GoodCase{"DoorSysByContent", "/tmp/drop.dat",
                 joined(doorSysLines("COM1", "1", "600", "9", "GR", "4", "Walt"), "\r\n"),
                 DropKind::kDoorSys, 4, "Walt", 600, true, 1, 0, 24},
        // The old 31-line DOOR.SYS has no alias: the full name of line 10.
        GoodCase{"OldDoorSys", "door.sys",
                 [] {
                   std::vector<std::string> l = doorSysLines("COM1:", "1", "60", "1", "GR", "8", "");
                   l.resize(31);
                   return joined(l, "\n");
                 }(),
                 DropKind::kDoorSys, 8, "Real_Name", 60, true, 1, 0, 24},
        // DORINFO: no user number; node from the name, A = 10.
        GoodCase{"DorInfoNodeTen", "DORINFOA.DEF",
                 joined({"BBS", "SYS", "OP", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH",
                         "TOWN", "1", "50", "20"},
                        "\n"),
                 DropKind::kDorInfo, std::nullopt, "JOHN_SMITH", 1200, true, 10, 0, 0},
        GoodCase{"DorInfoByContentEnigmaGraphics2", "info.txt",
                 joined({"BBS", "SYS", "OP", "COM1", "57600 BAUD,N,8,1", "0", "Ed", "", "Town",
                         "2", "30", "15", "-1"},
                        "\r\n"),
                 DropKind::kDorInfo, std::nullopt, "Ed", 900, true, 0, 0, 0},
        // WWIV's CHAIN.TXT: LF, line 20 with CR LF, seconds "%8ld.00".
        GoodCase{"WwivChain", "chain.txt",
                 [] {
                   // The time has leading blanks and a fraction, and both must be accepted: "
                   // 2700.00" gives 2700.
                   std::vector<std::string> l = chainLines("5", "Walt", "132", "1", "    2700.00");
                   std::string s;
                   for (size_t i = 0; i < l.size(); ++i) s += l[i] + (i == 19 ? "\r\n" : "\n");
                   return s;
                 }(),
                 DropKind::kChainTxt, 5, "Walt", 2700, true, 0, 132, 25},
        // No line end after the last line, and a Ctrl-Z after it.
        GoodCase{"NoLastLineEndAndCtrlZ", "DOOR32.SYS",
                 "0\n-1\n0\nX\n7\nR\nRex\n1\n10\n0\n1\x1agarbage", DropKind::kDoor32, 7, "Rex",
                 600, false, 1, 0, 0}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.label); });

// A readable DOOR32.SYS with one odd field, and the values that must come out. Unlike the files in
// the table of refused ones, these must not lead to an error.
struct SaneCase {
  const char* label;
  std::string bytes;  // a DOOR32.SYS
  const char* alias;
  double seconds;
  int node;
};

class DropFileSaneValues : public ::testing::TestWithParam<SaneCase> {};

std::string door32(const std::string& alias, const std::string& minutes, const std::string& node) {
  return joined({"0", "-1", "0", "Synchronet", "7", "Real", alias, "1", minutes, "1", node}, "\n");
}

TEST_P(DropFileSaneValues, OddValuesBecomeSaneOnes) {
  DropResult r = readDropFile("DOOR32.SYS", GetParam().bytes);
  ASSERT_TRUE(r.info) << r.error;
  EXPECT_EQ(r.info->alias, GetParam().alias);
  EXPECT_DOUBLE_EQ(r.info->secondsLeft, GetParam().seconds);
  EXPECT_EQ(r.info->node, GetParam().node);
}

// Times are held between 0 and 86400 seconds, one day: -30 minutes become 0 and 99999999999
// minutes become 86400. From the alias with control bytes only 0x1b, 0x07 and 0x7f go; the
// printable rest of the escape sequence stays, giving "R[2Jex". A node of 70000 and a missing node
// line both come out as 0. NoNodeLine has ten lines, just the minimum that the refusals below
// name.
INSTANTIATE_TEST_SUITE_P(
    Hostile, DropFileSaneValues,
    ::testing::Values(
        SaneCase{"NegativeTime", door32("Rex", "-30", "1"), "Rex", 0, 1},
        SaneCase{"HugeTime", door32("Rex", "99999999999", "1"), "Rex", 86400, 1},
        SaneCase{"LongName", door32(std::string(200, 'N'), "5", "1"), "NNNNNNNNNNNNNNNNNNNNNNNNN",
                 300, 1},
        SaneCase{"ControlBytesInAlias", door32("R\x1b[2Je\x07x\x7f", "5", "1"), "R[2Jex", 300, 1},
        SaneCase{"NodeOutOfRange", door32("Rex", "5", "70000"), "Rex", 300, 0},
        SaneCase{"NoNodeLine",
                 joined({"0", "-1", "0", "S", "7", "Real", "Rex", "1", "5", "1"}, "\n"), "Rex", 300,
                 0},
        SaneCase{"EmptyAliasTakesTheRealName", door32("", "5", "2"), "Real", 300, 2}),
    [](const ::testing::TestParamInfo<SaneCase>& info) { return std::string(info.param.label); });

struct BadCase {
  const char* label;
  std::string fileName;
  std::string bytes;
  // Searched for within the error and not compared as a whole, so the wording around it can change
  // without touching the table.
  const char* errorPart;
};

class DropFileRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(DropFileRefused, WithOneClearLine) {
  DropResult r = readDropFile(GetParam().fileName, GetParam().bytes);
  EXPECT_FALSE(r.info);
  EXPECT_NE(r.error.find(GetParam().errorPart), std::string::npos) << r.error;
  // The message has to stay on one line even when the file's own content has line ends, as in
  // UnknownKind.
  EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Garbled, DropFileRefused,
    ::testing::Values(
        BadCase{"Empty", "DOOR32.SYS", "", "has 0 lines, needs at least 10"},
        BadCase{"NoLineEnds", "DOOR32.SYS", "0 -1 38400 Synchronet 7 Real Rex 1 5 1 1",
                "has 1 line, needs at least 10"},
        BadCase{"ShortDoorSys", "DOOR.SYS", joined(std::vector<std::string>(20, "1"), "\n"),
                "DOOR.SYS has 20 lines, needs at least 26"},
        BadCase{"ShortChain", "CHAIN.TXT", "1\nRex\n", "needs at least 16"},
        BadCase{"UserNumberNotANumber", "DOOR32.SYS",
                joined({"0", "-1", "0", "S", "seven", "Real", "Rex", "1", "5", "1", "1"}, "\n"),
                "line 5 (user number) is not a whole number"},
        // A BBS writes decimal digits; "$65" is not user 101.
        BadCase{"UserNumberInHex", "DOOR32.SYS",
                joined({"0", "-1", "0", "S", "$65", "Real", "Rex", "1", "5", "1", "1"}, "\n"),
                "line 5 (user number) is not a whole number"},
        BadCase{"TimeNotANumber", "DOOR32.SYS", door32("Rex", "lots", "1"),
                "line 9 (minutes left) is not a number"},
        BadCase{"NodeGarbled", "DOOR32.SYS", door32("Rex", "5", "three"), "line 11 (node)"},
        BadCase{"UnknownKind", "drop.dat", "hello\nworld\n", "is none of DOOR32.SYS"},
        BadCase{"BinaryJunk", "junk", std::string("\0\xff\x01\x02", 4), "is none of"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

TEST(DropFileKind, NameInAnyCaseAndAnyDirectory) {
  EXPECT_EQ(dropKindFromName("/a/b/Door32.Sys"), DropKind::kDoor32);
  EXPECT_EQ(dropKindFromName("DOOR.SYS"), DropKind::kDoorSys);
  EXPECT_EQ(dropKindFromName("dorinfo1.def"), DropKind::kDorInfo);
  EXPECT_EQ(dropKindFromName("temp2/CHAIN.TXT"), DropKind::kChainTxt);
  EXPECT_EQ(dropKindFromName("door32.sys.bak"), std::nullopt);
  EXPECT_EQ(dropKindFromName("dorinfo12.def"), std::nullopt);
}

}  // namespace
}  // namespace krm
