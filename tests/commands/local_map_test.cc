// The local map around the tank and the view of the last day's strikes.
#include "commands/local_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/io_error.h"
#include "state/state_files.h"
#include "support/test_world.h"

namespace krm::test {
namespace {

const std::string kEol = "\r\n";
// With ANSI on, the line end carries a colour escape between carriage return and line feed, so a
// colour set for one line does not last into the next.
const std::string kAnsiEol = "\r\x1b[31m\n";

std::string line(const std::string& text) {
  return text + kEol;
}

// n map cells of one character, each after its blank.
std::string cells(char c, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += ' ';
    s += c;
  }
  return s;
}

// These codes lie above 127. The cast keeps the byte, which in the PC character set is a light,
// medium or dark shade block.
const char kLight = static_cast<char>(176);
const char kMedium = static_cast<char>(177);
const char kDark = static_cast<char>(178);

// ---------------------------------------------------------------------------------------------
// Local map

TEST(LocalMap, CornerWithWorkingNavigationComputer) {
  // The window is 21 columns by 11 rows with the tank in the middle: from (1, 1) it spans x = -9
  // to 11 and y = -4 to 6. Columns -9 to 0 lie outside the arena, hence the ten '#' in front of
  // the ground cells.
  TestWorld w;
  w.seat(3, 1003, "CAROL", 1, 1);
  w.state.map.set(2, 2, 23);  // a mine of her own
  // The last column of the last row, so a window that stops one cell short at either far edge
  // fails.
  w.state.map.set(11, 6, kDark);
  localMap(w.ctx);

  std::string expected = kEol + line("    Start X: -9                     End X: 11");
  for (int y = -4; y <= 0; ++y) expected += line("   " + cells('#', 21) + "  " + std::to_string(y));
  expected += line("   " + cells('#', 10) + cells('3', 1) + cells(kLight, 10) + "  1");
  expected +=
      line("   " + cells('#', 10) + cells(kLight, 1) + cells('M', 1) + cells(kLight, 9) + "  2");
  for (int y = 3; y <= 5; ++y) {
    expected += line("   " + cells('#', 10) + cells(kLight, 11) + "  " + std::to_string(y));
  }
  expected += line("   " + cells('#', 10) + cells(kLight, 10) + cells(kDark, 1) + "  6");
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
}

TEST(LocalMap, WithoutNavigationNoHeaderAndNoRowNumbers) {
  // A damaged and a destroyed system are treated alike: the header and the row numbers go, while
  // the cells stay the same.
  for (int level : {1, 0}) {
    TestWorld w;
    w.seat(3, 1003, "CAROL", 1, 1);
    w.state.players[3].sysNavigation = static_cast<uint8_t>(level);
    localMap(w.ctx);
    std::string expected = kEol;
    for (int y = -4; y <= 0; ++y) expected += line("   " + cells('#', 21));
    expected += line("   " + cells('#', 10) + cells('3', 1) + cells(kLight, 10));
    for (int y = 2; y <= 6; ++y) expected += line("   " + cells('#', 10) + cells(kLight, 11));
    EXPECT_EQ(visible(w.term.takeOutput()), visible(expected)) << level;
  }
}

// From (200, 200) the window spans x = 190 to 210 and y = 195 to 205, so here the right ten
// columns and the lowest five rows are outside. The header sets a colour of its own; the rows keep
// the one from the line end.
TEST(LocalMap, FarCornerAndColours) {
  TestWorld w;
  w.door.session.ansiEnabled = true;
  w.seat(10, 1010, "JUDY", 200, 200);  // her base is at (200, 199)
  localMap(w.ctx);
  std::string expected =
      kAnsiEol + "\x1b[33m" + "    Start X: 190" + "                     End X: 210" + kAnsiEol;
  for (int y = 195; y <= 205; ++y) {
    std::string row;
    if (y > 200) {
      row = cells('#', 21);
    } else if (y == 199) {
      row = cells(kLight, 10) + cells('b', 1) + cells('#', 10);
    } else if (y == 200) {
      // Slot 10 is drawn as 10 % 10 = 0, which keeps the tank to one character.
      row = cells(kLight, 10) + cells('0', 1) + cells('#', 10);
    } else {
      row = cells(kLight, 11) + cells('#', 10);
    }
    expected += "   " + row + "  " + std::to_string(y) + kAnsiEol;
  }
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
}

// One map code placed near the tank and the character it must appear as. Codes 1 to 10 are tanks,
// 11 to 20 bases and 21 to 30 mines, in slot order within each ten. The label becomes part of the
// test name, so it needs letters, digits and underscores and must be unique.
struct LegendCase {
  const char* label;
  int me;          // the caller's slot
  uint8_t code;    // placed 3 cells East and 2 North of the caller
  bool slotTaken;  // whether the slot that the code names is occupied
  char shown;
};

class LocalMapLegend : public ::testing::TestWithParam<LegendCase> {};

TEST_P(LocalMapLegend, CellIsDrawnAs) {
  const LegendCase& c = GetParam();
  TestWorld w;
  w.seat(c.me, 1000 + c.me, "ME", 100, 100);
  int slot = 0;
  // Turns a code back into its slot: 14 gives 13 % 10 + 1 = 4. Subtracting 1 first keeps 10, 20
  // and 30 with slot 10. For other codes slot stays 0 and no second player is set up.
  if (c.code >= 1 && c.code <= 30) slot = (c.code - 1) % 10 + 1;
  if (slot != 0 && slot != c.me) {
    if (c.slotTaken) {
      // (20, 20) is far outside the window of x = 90 to 110 and y = 95 to 105, so this player's
      // own tank and base cannot be mistaken for the planted code.
      w.seat(slot, 1000 + slot, "OTHER", 20, 20);
    } else {
      // An account id of 0 marks the slot as free while its code still stands on the map.
      w.state.players[slot].accountId = 0;
    }
  }
  w.state.map.set(103, 98, c.code);
  localMap(w.ctx);
  const std::string out = w.term.takeOutput();
  const std::string ownDigit(1, static_cast<char>('0' + c.me % 10));
  const std::string expected =
      "   " + cells(kLight, 10) + cells(ownDigit[0], 1) + cells(kLight, 10);
  // Row 3 (y = 98), column 13 (x = 103).
  std::string rowAbove = "   " + cells(kLight, 13) + cells(c.shown, 1) + cells(kLight, 7) + "  98";
  // The line ends on both sides tie the match to a complete row, so a cell too many or too few
  // fails as well.
  EXPECT_NE(out.find(kEol + rowAbove + kEol), std::string::npos) << visible(out);
  EXPECT_NE(out.find(kEol + expected + "  100" + kEol), std::string::npos) << visible(out);
}

// A code whose slot is free is drawn as ground: light for a tank, medium for a base or a mine.
// Another player's mine is medium ground too, so the map does not give it away. The odd codes 200
// and 40 come out as their own characters, 40 being '(', but 254 looks like the area outside the
// arena.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalMapLegend,
    ::testing::Values(LegendCase{"other_tank", 3, 4, true, 'T'},
                      LegendCase{"free_slot_tank", 3, 4, false, kLight},
                      LegendCase{"other_tank_slot_10", 3, 10, true, 'T'},
                      LegendCase{"own_code_elsewhere", 3, 3, true, '3'},
                      LegendCase{"own_base", 3, 13, true, 'b'},
                      LegendCase{"other_base", 3, 14, true, 'B'},
                      LegendCase{"free_slot_base", 3, 14, false, kMedium},
                      LegendCase{"own_mine", 3, 23, true, 'M'},
                      LegendCase{"other_mine", 3, 24, true, kMedium},
                      LegendCase{"free_slot_mine", 3, 24, false, kMedium},
                      LegendCase{"own_mine_slot_10", 10, 30, true, 'M'},
                      LegendCase{"slot_1_mine_seen_by_10", 10, 21, true, kMedium},
                      LegendCase{"own_base_slot_10", 10, 20, true, 'b'},
                      LegendCase{"medium_ground", 3, 177, true, kMedium},
                      LegendCase{"dark_ground", 3, 178, true, kDark},
                      LegendCase{"odd_code_200", 3, 200, true, static_cast<char>(200)},
                      LegendCase{"odd_code_40", 3, 40, true, '('},
                      LegendCase{"code_254_inside", 3, 254, true, '#'}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LocalMap, SlotTenSeesItsOwnTankAsZero) {
  TestWorld w;
  w.seat(10, 1010, "JUDY", 100, 100);
  w.seat(1, 1001, "ALICE", 101, 100);
  w.become(10);
  localMap(w.ctx);
  const std::string out = w.term.takeOutput();
  EXPECT_NE(out.find("   " + cells(kLight, 10) + cells('0', 1) + cells('T', 1) + cells(kLight, 9) +
                     "  100" + kEol),
            std::string::npos)
      << visible(out);
  // seat puts a base one row north of its tank, hence both bases in row 99.
  EXPECT_NE(out.find("   " + cells(kLight, 10) + cells('b', 1) + cells('B', 1) + cells(kLight, 9) +
                     "  99" + kEol),
            std::string::npos)
      << visible(out);
}

TEST(LocalMap, ReadsNothingAndChangesNothing) {
  TestWorld w;
  w.seat(2, 1002, "BOB", 5, 195);
  const GameState before = w.state;
  // A waiting key that must still be there afterwards: the command draws and returns without
  // asking for anything.
  w.term.type("x");
  localMap(w.ctx);
  EXPECT_EQ(w.state.players, before.players);
  EXPECT_EQ(w.state.map, before.map);
  EXPECT_EQ(w.term.keysLeft(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Strikes

void writeStrikes(TestWorld& w, const std::vector<std::pair<int, int>>& points) {
  // The list has a fixed size of 40 byte pairs, x then y, so points may hold at most 40 entries.
  // Pairs not given stay (0, 0), which means no strike.
  std::string bytes(80, '\0');
  for (size_t k = 0; k < points.size(); ++k) {
    bytes[2 * k] = static_cast<char>(points[k].first);
    bytes[2 * k + 1] = static_cast<char>(points[k].second);
  }
  w.dir.write("result2.tnk", bytes);
  // viewStrikes works from the loaded turn state, so the load must come after the write.
  loadTurnFiles(w.dir.path(), w.state.turn);  // as a visit loads it with the world
}

struct StrikeCase {
  const char* label;
  int tankX, tankY;
  std::vector<std::pair<int, int>> strikes;
  std::vector<std::string> lines;  // what the crew reports
};

class ViewStrikes : public ::testing::TestWithParam<StrikeCase> {};

// The cases fit two roundings. The distance is first taken to whole kilometres: 10.44 counts as
// 10, which brings the radiation warning, and 149.57 counts as 150, which is out of sight. What
// lies between is reported to the nearest ten, 15 going up to 20 and 14 down to 10.
TEST_P(ViewStrikes, ReportsRoundedDistanceAndDirection) {
  const StrikeCase& c = GetParam();
  TestWorld w;
  w.seat(1, 1001, "ALICE", c.tankX, c.tankY);
  writeStrikes(w, c.strikes);
  viewStrikes(w.ctx);
  std::string expected = kEol;
  for (const std::string& l : c.lines) expected += line(l);
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
}

const std::string kNothing = "There is nothing in sight, sir.";
const std::string kRadiation = "There is too much local radiation, sir!";

// A strike within 10 km silences the whole report even when it stands last, so the list has to be
// searched before the first line is written. An entry with either coordinate 0 is empty: from (1,
// 1), the points (0, 5) and (5, 0) would otherwise be about 4 km away and bring the radiation
// warning. The four main directions carry a trailing blank, hence two blanks before "of us".
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewStrikes,
    ::testing::Values(
        StrikeCase{
            "at_15_km", 100, 100, {{115, 100}}, {"There is a strike 20 km, East  of us, sir!"}},
        StrikeCase{
            "at_14_km", 100, 100, {{86, 100}}, {"There is a strike 10 km, West  of us, sir!"}},
        StrikeCase{
            "at_11_km", 100, 100, {{100, 89}}, {"There is a strike 10 km, North  of us, sir!"}},
        StrikeCase{"at_25_km_rounds_up",
                   100,
                   100,
                   {{100, 125}},
                   {"There is a strike 30 km, South  of us, sir!"}},
        StrikeCase{
            "at_149_km", 20, 100, {{169, 100}}, {"There is a strike 150 km, East  of us, sir!"}},
        StrikeCase{"at_150_km", 20, 100, {{170, 100}}, {kNothing}},
        StrikeCase{"at_149_57_km_rounds_to_150", 20, 100, {{169, 113}}, {kNothing}},
        StrikeCase{"at_11_18_km_northeast",
                   100,
                   100,
                   {{110, 95}},
                   {"There is a strike 10 km, East Northeast of us, sir!"}},
        StrikeCase{"diagonal_southwest",
                   100,
                   100,
                   {{70, 130}},
                   {"There is a strike 40 km, Southwest of us, sir!"}},
        StrikeCase{"at_10_km", 100, 100, {{100, 110}}, {kRadiation}},
        StrikeCase{"at_10_44_km", 100, 100, {{110, 97}}, {kRadiation}},
        StrikeCase{"on_the_tank", 100, 100, {{100, 100}}, {kRadiation}},
        StrikeCase{"radiation_hides_the_rest",
                   100,
                   100,
                   {{130, 100}, {100, 160}, {95, 105}},
                   {kRadiation}},
        StrikeCase{"list_order_and_repeats",
                   100,
                   100,
                   {{130, 100}, {100, 51}, {130, 100}},
                   {"There is a strike 30 km, East  of us, sir!",
                    "There is a strike 50 km, North  of us, sir!",
                    "There is a strike 30 km, East  of us, sir!"}},
        StrikeCase{"all_zero", 100, 100, {}, {kNothing}},
        StrikeCase{"all_zero_north_west_corner", 1, 1, {}, {kNothing}},
        StrikeCase{"half_empty_entries", 1, 1, {{0, 5}, {5, 0}}, {kNothing}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ViewStrikesList, LastSlotOfTheListCounts) {
  TestWorld w;
  w.seat(1, 1001, "ALICE", 100, 100);
  std::vector<std::pair<int, int>> points(40, {0, 0});
  // The fortieth pair, bytes 78 and 79 of the list; a loop that ends one entry early would report
  // nothing.
  points[39] = {100, 180};
  writeStrikes(w, points);
  viewStrikes(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(kEol + line("There is a strike 80 km, South  of us, sir!")));
}

TEST(ViewStrikesList, Colours) {
  TestWorld w;
  w.door.session.ansiEnabled = true;
  w.seat(1, 1001, "ALICE", 100, 100);
  writeStrikes(w, {{100, 140}, {60, 100}});
  viewStrikes(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(kAnsiEol + "\x1b[37mThere is a strike 40 km, South  of us, sir!" + kAnsiEol +
                    "\x1b[37mThere is a strike 40 km, West  of us, sir!" + kAnsiEol));

  writeStrikes(w, {});
  viewStrikes(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(kAnsiEol + "\x1b[33mThere is nothing in sight, sir." + kAnsiEol));
}

// The list is loaded with the world; a damaged one ends the visit only when it is viewed.
TEST(ViewStrikesList, MissingOrShortListIsAnInputOutputError) {
  {
    TestWorld w;
    w.seat(1, 1001, "ALICE", 100, 100);
    // No list was written. The load stands outside the try block, so an exception here would fail
    // the test: the error has to wait until the strikes are viewed.
    loadTurnFiles(w.dir.path(), w.state.turn);
    try {
      viewStrikes(w.ctx);
      ADD_FAILURE() << "no error for a missing result2.tnk";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), 2);
    }
  }
  {
    TestWorld w;
    w.seat(1, 1001, "ALICE", 100, 100);
    // Ten bytes instead of 80. A list that ends early has its own error code, and the error names
    // the file without its directory.
    w.dir.write("result2.tnk", std::string(10, '\0'));
    loadTurnFiles(w.dir.path(), w.state.turn);
    try {
      viewStrikes(w.ctx);
      ADD_FAILURE() << "no error for a short result2.tnk";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), kErrorFileTooShort);
      EXPECT_EQ(e.file(), "result2.tnk");
    }
  }
}

}  // namespace
}  // namespace krm::test
