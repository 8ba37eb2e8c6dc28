// Scripted visits of the mine dropper, the base missile and the destruct charge.
#include "commands/ordnance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/codecs.h"
#include "state/state_files.h"
#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm {
namespace {

using test::occurrences;
using test::TestWorld;
using test::visible;

struct Cell {
  int x, y;
  bool operator==(const Cell&) const = default;
};

// Cells whose code changed between two maps.
std::vector<Cell> changedCells(const ArenaMap& before, const ArenaMap& after) {
  std::vector<Cell> cells;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      if (before.at(x, y) != after.at(x, y)) cells.push_back({x, y});
    }
  }
  return cells;
}

// ---------------------------------------------------------------------------------------------
// Mine area

struct AreaCase {
  const char* name;
  int tankX, tankY;
  // Corners as the prompt offers them: ten columns and five rows to either side of the tank, cut
  // off at 1 and 200. A tank at (5,3) gets (1,1) to (15,8).
  int x1, y1, x2, y2;
};

class MineAreaTest : public testing::TestWithParam<AreaCase> {};

// Runs the command at forty clock readings a hundredth apart, each in a new world, because the
// layout of the cluster is drawn from a generator seeded by the clock.
TEST_P(MineAreaTest, ClusterLandsInsideTheAreaOffered) {
  const AreaCase& c = GetParam();
  for (int hundredths = 0; hundredths < 40; ++hundredths) {
    SCOPED_TRACE("hundredths " + std::to_string(hundredths));
    TestWorld w;
    w.clock.setTime(13, 7, 21, hundredths);
    PlayerRecord& me = w.seat(3, 1003, "ALICE", c.tankX, c.tankY);
    const uint8_t mines = me.mines;
    // Copied after seating, so that the player's own tank and base do not count as laid.
    const ArenaMap before = w.state.map;
    w.term.type("Y");

    mineArea(w.ctx);

    const std::string prompt = "Mine area (" + std::to_string(c.x1) + "," + std::to_string(c.y1) +
                               ") to (" + std::to_string(c.x2) + "," + std::to_string(c.y2) +
                               ")? (Y/N) >";
    ASSERT_EQ(visible(w.term.takeOutput()),
              visible("\r\n" + prompt + "Yes\r\nEjecting cluster mine!\r\nArea mined, sir!\r\n"));
    const std::vector<Cell> laid = changedCells(before, w.state.map);
    EXPECT_GE(laid.size(), 4u);
    EXPECT_LE(laid.size(), 11u);
    for (const Cell& cell : laid) {
      // Map codes are the slot plus an offset: 3 is the tank of slot 3, 13 its base and 23 its
      // mine.
      EXPECT_EQ(w.state.map.at(cell.x, cell.y), 23) << cell.x << "," << cell.y;
      EXPECT_GE(cell.x, c.x1);
      EXPECT_LE(cell.x, c.x2);
      EXPECT_GE(cell.y, c.y1);
      EXPECT_LE(cell.y, c.y2);
      // The draws cover 20 columns and 10 rows from the north-west corner only.
      EXPECT_LE(cell.x, c.x1 + 19);
      EXPECT_LE(cell.y, c.y1 + 9);
    }
    EXPECT_EQ(w.state.map.at(c.tankX, c.tankY), 3);  // own tank and base stay
    EXPECT_EQ(w.state.map.at(me.baseX, me.baseY), 13);
    EXPECT_EQ(me.mines, mines - 1);
  }
}

// In the open arena the draws stop at column 109 and row 104, short of the offered corner
// (110,105). In the south-east corner the edge of the arena is the tighter limit, since 188 + 19
// is already 207.
INSTANTIATE_TEST_SUITE_P(Positions, MineAreaTest,
                         testing::Values(AreaCase{"OpenArena", 100, 100, 90, 95, 110, 105},
                                         AreaCase{"NorthWestCorner", 5, 3, 1, 1, 15, 8},
                                         AreaCase{"SouthEastCorner", 198, 199, 188, 194, 200, 200}),
                         [](const testing::TestParamInfo<AreaCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(MineArea, ClusterIsReseededFromTheClock) {
  // The generator's state before the command does not matter, only the time of day.
  TestWorld a;
  TestWorld b;
  TestWorld c;
  for (TestWorld* w : {&a, &b, &c}) {
    w->seat(3, 1003, "ALICE", 100, 100);
    w->term.type("Y");
  }
  // Worlds a and b share the time but not the seed, a and c the seed but not the time. Equal maps
  // for the first pair and unequal ones for the second tie the layout to the clock.
  a.rng.reseed(1);
  b.rng.reseed(987654321);
  c.rng.reseed(1);
  a.clock.setTime(9, 30, 0, 42);
  b.clock.setTime(9, 30, 0, 42);
  c.clock.setTime(9, 30, 0, 43);
  mineArea(a.ctx);
  mineArea(b.ctx);
  mineArea(c.ctx);
  EXPECT_EQ(a.state.map, b.state.map);
  EXPECT_NE(a.state.map, c.state.map);
}

TEST(MineArea, NeverOverwritesTanksBasesOrEarlierMines) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 100, 100);
  // Fill the drawable part of the area with tanks, bases and mines of others, leaving a
  // chequerboard of ground.
  const uint8_t others[] = {5, 15, 25, 29};
  // Covers the 20 by 10 cells the draws can reach. Light ground with an even x + y gets one of the
  // four codes, so the player's own tank and base are left alone; (90,96) gives (90 + 48) % 4 = 2,
  // a mine of slot 5.
  for (int x = 90; x <= 109; ++x) {
    for (int y = 95; y <= 104; ++y) {
      if ((x + y) % 2 == 0 && w.state.map.at(x, y) == kGroundLight) {
        w.state.map.set(x, y, others[(x + y / 2) % 4]);
      }
    }
  }
  w.state.map.set(95, 97, 7);  // someone else's tank
  const ArenaMap before = w.state.map;
  w.term.type("Y");
  mineArea(w.ctx);
  const std::vector<Cell> laid = changedCells(before, w.state.map);
  // Without this minimum the loop below would also pass for a cluster that laid nothing.
  ASSERT_GE(laid.size(), 4u);
  for (const Cell& cell : laid) EXPECT_TRUE(isGround(before.at(cell.x, cell.y)));
}

TEST(MineArea, AnyCodeFrom128CountsAsOpenGround) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 100, 100);
  for (int x = 80; x <= 120; ++x) {
    for (int y = 90; y <= 110; ++y) {
      if (isGround(w.state.map.at(x, y))) w.state.map.set(x, y, 128);
    }
  }
  const ArenaMap before = w.state.map;
  w.term.type("Y");
  mineArea(w.ctx);
  EXPECT_GE(changedCells(before, w.state.map).size(), 4u);
}

// An area with less open ground than the cluster has mines: the cluster ends once the open
// ground is used up, instead of drawing for ever.
TEST(MineArea, ClusterEndsWhenTheOpenGroundRunsOut) {
  // All three counts lie below the four mines a cluster otherwise lays at least, so the command
  // has to notice that no cell is left to draw.
  for (int open : {0, 1, 3}) {
    SCOPED_TRACE("open cells " + std::to_string(open));
    TestWorld w;
    PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
    // The first two are opposite corners of the range the draws reach, the third lies beside the
    // tank. The count in open takes them from the front.
    const std::vector<Cell> leftOpen = {{90, 95}, {109, 104}, {101, 100}};
    for (int x = 90; x <= 110; ++x) {
      for (int y = 95; y <= 105; ++y) {
        if (isGround(w.state.map.at(x, y))) w.state.map.set(x, y, 25);  // player 5's mines
      }
    }
    for (int k = 0; k < open; ++k) w.state.map.set(leftOpen[k].x, leftOpen[k].y, kGroundDark);
    // The last column and row of the area are never drawn, so ground there does not count.
    w.state.map.set(110, 100, kGroundDark);
    w.state.map.set(100, 105, kGroundDark);
    const ArenaMap before = w.state.map;
    const uint8_t mines = me.mines;
    w.term.type("Y");

    mineArea(w.ctx);

    const std::vector<Cell> laid = changedCells(before, w.state.map);
    EXPECT_EQ(laid.size(), static_cast<size_t>(open));
    for (int k = 0; k < open; ++k) EXPECT_EQ(w.state.map.at(leftOpen[k].x, leftOpen[k].y), 23);
    // One unit of the stock is spent even if no mine found room.
    EXPECT_EQ(me.mines, mines - 1);
    const std::string out = w.term.takeOutput();
    EXPECT_EQ(out.substr(out.size() - 18), "Area mined, sir!\r\n");
  }
}

// The dropper is tested before the stock: with dropper 1 and no mines the answer is about the
// dropper. A value of 1 already counts as inoperative.
TEST(MineArea, RefusalsChangeNothing) {
  struct Case {
    uint8_t dropper, mines;
    const char* line;
  };
  for (const Case& c :
       {Case{1, 0, "Mine dropper inoperative, sir!"}, Case{0, 5, "Mine dropper inoperative, sir!"},
        Case{10, 0, "Out of mines, sir!"}}) {
    SCOPED_TRACE(c.line);
    TestWorld w;
    PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
    me.sysMineDropper = c.dropper;
    me.mines = c.mines;
    w.door.session.ansiEnabled = true;
    const ArenaMap before = w.state.map;
    const PlayerRecord was = me;
    w.term.type("Y");
    mineArea(w.ctx);
    EXPECT_EQ(visible(w.term.takeOutput()),
              visible("\r\x1b[31m\n\x1b[33m" + std::string(c.line) + "\r\x1b[31m\n"));
    EXPECT_EQ(w.state.map, before);
    EXPECT_EQ(me, was);
    // The Y is still waiting, because the refusal comes before the question.
    EXPECT_EQ(w.term.keysLeft(), 1u);
  }
}

TEST(MineArea, NoKeepsTheMinesAndTheMap) {
  // Enter counts as No, and so does the empty script, where no key comes at all.
  for (const char* answer : {"N", "\r", ""}) {
    TestWorld w;
    PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
    const ArenaMap before = w.state.map;
    const PlayerRecord was = me;
    w.term.type(answer);
    mineArea(w.ctx);
    EXPECT_EQ(w.state.map, before);
    EXPECT_EQ(me, was);
  }
}

TEST(MineArea, LastClusterLeavesZero) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.mines = 1;
  // The second Y stays unread, because the second call refuses before it asks.
  w.term.type("YY");
  mineArea(w.ctx);
  EXPECT_EQ(me.mines, 0);
  w.term.takeOutput();
  mineArea(w.ctx);
  EXPECT_EQ(w.term.takeOutput(), "\r\nOut of mines, sir!\r\n");
  EXPECT_EQ(me.mines, 0);
}

// ---------------------------------------------------------------------------------------------
// Base missile

const char* kXPrompt = "X-Coordinate (1 - 200, or <Enter> Aborts.) >";
const char* kYPrompt = "Y-Coordinate (1 - 200, or <Enter> Aborts.) >";

// A world with a player ready to launch. w is declared before me because members are built in that
// order and me refers to a record inside w. The base (10,30) and the tank (12,34) differ, so a
// range measured from the wrong one shows up.
struct Launcher {
  TestWorld w;
  PlayerRecord& me;
  Launcher() : me(w.seat(3, 1003, "ALICE", 12, 34)) {
    me.baseX = 10;
    me.baseY = 30;
    me.abmsLeft = 5;
  }
};

// The range is measured from the base: (50,60) minus (10,30) is 40 and 30, which gives exactly 50,
// while from the tank it would be about 46. Booking fills a strike slot, counts today's launch and
// takes one missile from the stock.
TEST(LaunchBaseMissile, BooksTheMissileOfTheWorkedExample) {
  Launcher l;
  l.w.term.type("50\r60\rY");

  launchBaseMissile(l.w.ctx);

  EXPECT_EQ(visible(l.w.term.takeOutput()),
            visible(std::string("\r\n\r\n") + kXPrompt + "50\r\n" + kYPrompt + "60\r\n" +
                    "\r\nAre you sure you want to launch an ABM at (50,60)? (Y/N) > Yes\r\n" +
                    "\r\nLaunch computers engaged.\r\n\r\n"));
  const ShellRecord& m = l.w.state.strikes[1];
  EXPECT_EQ(m.owner, 3);
  EXPECT_EQ(m.x, 50);
  EXPECT_EQ(m.y, 60);
  EXPECT_EQ(m.kind, kStrikeMissile);
  EXPECT_EQ(m.range, Real48::fromDouble(50));
  EXPECT_EQ(l.me.abmLaunchedToday, 1);
  EXPECT_EQ(l.me.abmsLeft, 4);
}

struct MissileRangeCase {
  const char* name;
  // Coordinates are kept as typed text, so that a case can also use hexadecimal: $C8 is 200.
  const char* x;
  const char* y;
  double range;
};

class MissileRangeTest : public testing::TestWithParam<MissileRangeCase> {};

TEST_P(MissileRangeTest, RangeIsTheDistanceFromTheBaseRounded) {
  const MissileRangeCase& c = GetParam();
  Launcher l;
  l.w.state.strikes[1].owner = 7;  // the lowest free slot is 2
  l.w.term.type(std::string(c.x) + "\r" + c.y + "\rY");
  launchBaseMissile(l.w.ctx);
  EXPECT_EQ(l.w.state.strikes[2].owner, 3);
  EXPECT_EQ(l.w.state.strikes[2].range.toDouble(), c.range);
}

// Distances start at the base (10,30): the target (12,32) is 2 and 2 away, 2.828, and rounds to 3.
// A target on the base itself is accepted with range 0.
INSTANTIATE_TEST_SUITE_P(
    Targets, MissileRangeTest,
    testing::Values(MissileRangeCase{"Exact50", "50", "60", 50},
                    MissileRangeCase{"BaseCell", "10", "30", 0},
                    MissileRangeCase{"RoundsDown", "12", "31", 2},      // 2.236
                    MissileRangeCase{"RoundsUp", "12", "32", 3},        // 2.828
                    MissileRangeCase{"FarCorner", "200", "200", 255},   // 254.95
                    MissileRangeCase{"Hexadecimal", "$C8", "1", 192}),  // 192.20
    [](const testing::TestParamInfo<MissileRangeCase>& i) { return std::string(i.param.name); });

// One refusal with the state that causes it. A case may break several conditions at once; the
// expected line then tells which check comes first.
struct MissileRefusalCase {
  const char* name;
  uint8_t baseX;
  int16_t abmsLeft;
  uint8_t launchedToday;
  bool tableFull;
  const char* line;
  // Added to 31 to form the ANSI colour code: 6 gives 37 and 5 gives 36.
  int colour;
};

class MissileRefusalTest : public testing::TestWithParam<MissileRefusalCase> {};

TEST_P(MissileRefusalTest, RefusalsComeInTheirOrderAndChangeNothing) {
  const MissileRefusalCase& c = GetParam();
  Launcher l;
  l.me.baseX = c.baseX;
  l.me.abmsLeft = c.abmsLeft;
  l.me.abmLaunchedToday = c.launchedToday;
  if (c.tableFull) {
    for (int k = 1; k <= kStrikeSlots; ++k) l.w.state.strikes[k].owner = 9;
  }
  l.w.door.session.ansiEnabled = true;
  const PlayerRecord was = l.me;
  const auto strikes = l.w.state.strikes;
  l.w.term.type("50\r60\rY");

  launchBaseMissile(l.w.ctx);

  const std::string lf = "\r\x1b[31m\n";
  EXPECT_EQ(visible(l.w.term.takeOutput()),
            visible(lf + "\x1b[" + std::to_string(31 + c.colour) + "m" + c.line + lf));
  EXPECT_EQ(l.me, was);
  EXPECT_EQ(l.w.state.strikes, strikes);
  // The digits of 50 and 60, two Enters and the Y make seven keys, none of which has been read
  // when the refusal comes.
  EXPECT_EQ(l.w.term.keysLeft(), 7u);
}

// Apart from the negative stock, each case removes the obstacle of the one before it and keeps the
// later ones: a missing base is reported before an empty stock, that before a launch made today,
// and that before a full table.
INSTANTIATE_TEST_SUITE_P(
    Order, MissileRefusalTest,
    testing::Values(MissileRefusalCase{"NoBase", 0, 0, 1, true,
                                       "There is no reply from our base, sir!", 6},
                    MissileRefusalCase{"NoMissiles", 10, 0, 1, true,
                                       "Base to ALICE. . .  No more missles left.", 6},
                    MissileRefusalCase{"NegativeMissiles", 10, -3, 0, false,
                                       "Base to ALICE. . .  No more missles left.", 6},
                    MissileRefusalCase{"AlreadyLaunched", 10, 5, 1, true,
                                       "BASE to ALICE. . .  Launch computers already engaged.", 6},
                    MissileRefusalCase{"TableFull", 10, 5, 0, true,
                                       "All flight trajectories full. . .Aborted.", 5}),
    [](const testing::TestParamInfo<MissileRefusalCase>& i) { return std::string(i.param.name); });

// The first launch sets abmLaunchedToday to 1 and nothing between the two calls clears it, so the
// four missiles still in stock do not help.
TEST(LaunchBaseMissile, SecondMissileOnTheSameDayIsRefused) {
  Launcher l;
  l.w.term.type("50\r60\rY");
  launchBaseMissile(l.w.ctx);
  l.w.term.takeOutput();
  l.w.term.type("70\r80\rY");
  launchBaseMissile(l.w.ctx);
  EXPECT_EQ(l.w.term.takeOutput(), "\r\nBASE to ALICE. . .  Launch computers already engaged.\r\n");
  EXPECT_EQ(l.me.abmsLeft, 4);
  EXPECT_EQ(l.w.state.strikes[2], ShellRecord{});
}

TEST(LaunchBaseMissile, NoChangesNothingAndStillEndsTheLine) {
  Launcher l;
  const PlayerRecord was = l.me;
  l.w.term.type("50\r60\rN");
  launchBaseMissile(l.w.ctx);
  const std::string out = l.w.term.takeOutput();
  // Eight characters take in the echoed No and two line ends; the second one is printed although
  // nothing was launched.
  EXPECT_EQ(visible(out.substr(out.size() - 8)), visible("> No\r\n\r\n"));
  EXPECT_EQ(l.me, was);
  EXPECT_EQ(l.w.state.strikes[1], ShellRecord{});
}

// The check comes after both coordinates are in, so a bad X still leads to the Y prompt, and both
// are asked anew even if one of them was fine. The second pair, 200 and 1, lies on the limits and
// must be accepted.
TEST(LaunchBaseMissile, TargetOutsideTheArenaIsAskedAgain) {
  const std::pair<const char*, const char*> bad[] = {{"0", "60"}, {"50", "201"}, {"-1", "60"},
                                                     {"X", "60"}, {"50", "6Y"},  {"999", "999"}};
  for (const auto& [x, y] : bad) {
    SCOPED_TRACE(std::string(x) + "," + y);
    Launcher l;
    l.w.term.type(std::string(x) + "\r" + y + "\r" + "200\r1\rY");
    launchBaseMissile(l.w.ctx);
    const std::string out = l.w.term.takeOutput();
    EXPECT_EQ(occurrences(out, kXPrompt), 2) << visible(out);
    EXPECT_EQ(occurrences(out, kYPrompt), 2);
    EXPECT_EQ(l.w.state.strikes[1].x, 200);
    EXPECT_EQ(l.w.state.strikes[1].y, 1);
  }
}

// Enter aborts at either prompt, and also in the round after a rejected target: in the last script
// the pair (0,5) is refused and the final Enter meets the repeated X prompt.
TEST(LaunchBaseMissile, EnterAtACoordinateAborts) {
  for (const char* keys : {"\r", "50\r\r", "0\r5\r\r"}) {
    SCOPED_TRACE(visible(keys));
    Launcher l;
    const PlayerRecord was = l.me;
    l.w.term.type(keys);
    launchBaseMissile(l.w.ctx);
    const std::string out = l.w.term.takeOutput();
    EXPECT_EQ(visible(out.substr(out.size() - 3)), visible(">\r\n"));
    EXPECT_EQ(l.me, was);
    EXPECT_EQ(l.w.state.strikes[1], ShellRecord{});
    EXPECT_FALSE(l.w.door.session.sessionOver);
  }
}

// The keys end before the Y/N answer. That closes the session, and the missing answer must not
// pass for a Yes: no missile is used and no slot is booked.
TEST(LaunchBaseMissile, VisitEndingAtTheQuestionLaunchesNothing) {
  Launcher l;
  const PlayerRecord was = l.me;
  l.w.term.type("50\r60\r");
  launchBaseMissile(l.w.ctx);
  EXPECT_TRUE(l.w.door.session.sessionOver);
  EXPECT_EQ(l.me, was);
  EXPECT_EQ(l.w.state.strikes[1], ShellRecord{});
}

// ---------------------------------------------------------------------------------------------
// Destruct sequence

const char* kDestructPrompt = "Enter \"DESTRUCT\" to engage destruct sequence. >";
const char* kStandDownPrompt = "Confirm stand-down from DESTRUCT Sequence (Y/N) > ";

// Typed and echoed text can differ, as letters are shown in capitals and the line holds nine
// characters. Nine is one more than the word needs; with eight, DESTRUCTS would be cut down to the
// valid word and engage.
struct WordCase {
  const char* name;
  const char* typed;
  const char* echoed;
  bool engages;
};

class DestructWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(DestructWordTest, OnlyTheExactWordEngages) {
  const WordCase& c = GetParam();
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 77, 66);
  const PlayerRecord was = me;
  w.term.type(std::string(c.typed) + "\r");

  destructSequence(w.ctx);

  const std::string head = std::string("\r\n") + kDestructPrompt + c.echoed + "\r\n";
  if (c.engages) {
    EXPECT_EQ(visible(w.term.takeOutput()),
              visible(head + "DESTRUCT sequence activated, sir!\r\n"));
    const ShellRecord& s = w.state.strikes[1];
    EXPECT_EQ(s.owner, 3);
    EXPECT_EQ(s.x, 77);
    EXPECT_EQ(s.y, 66);
    EXPECT_EQ(s.kind, kStrikeDestruct);
    EXPECT_EQ(s.range, Real48{});  // six zero bytes
  } else {
    EXPECT_EQ(visible(w.term.takeOutput()), visible(head + "Aborted, sir.\r\n"));
    EXPECT_EQ(w.state.strikes[1], ShellRecord{});
  }
  EXPECT_EQ(me, was);  // engaging uses nothing
}

INSTANTIATE_TEST_SUITE_P(
    Words, DestructWordTest,
    testing::Values(WordCase{"Capitals", "DESTRUCT", "DESTRUCT", true},
                    WordCase{"SmallLetters", "destruct", "DESTRUCT", true},
                    WordCase{"Mixed", "DeStRuCt", "DESTRUCT", true},
                    WordCase{"TrailingBlank", "DESTRUCT ", "DESTRUCT ", false},
                    WordCase{"LeadingBlank", " DESTRUCT", " DESTRUCT", false},
                    WordCase{"NinthLetter", "DESTRUCTS", "DESTRUCTS", false},
                    // The tenth key does not fit the line and is dropped: "DESTRUCTX" remains.
                    WordCase{"TooLong", "DESTRUCTXY", "DESTRUCTX", false},
                    WordCase{"Short", "DESTRUC", "DESTRUC", false},
                    WordCase{"Empty", "", "", false}),
    [](const testing::TestParamInfo<WordCase>& i) { return std::string(i.param.name); });

TEST(DestructSequence, BackspaceCanMendTheWord) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 77, 66);
  w.term.type("DESTRUCX\bT\r");
  destructSequence(w.ctx);
  EXPECT_EQ(w.state.strikes[1].kind, kStrikeDestruct);
}

// One command works both ways. Without a charge of the player's own in the table it asks for the
// word; with one it asks whether to stand down, and Yes empties that slot while the others keep
// their content.
TEST(DestructSequence, StandDownFreesTheSlotAndNoKeepsIt) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 77, 66);
  // Occupying slot 1 puts the charge into slot 2, so a stand-down that cleared the wrong slot
  // would be noticed.
  w.state.strikes[1].owner = 4;  // someone else's shell
  w.state.strikes[1].kind = kStrikeShell;
  w.term.type("destruct\r");
  destructSequence(w.ctx);
  ASSERT_EQ(w.state.strikes[2].kind, kStrikeDestruct);
  w.term.takeOutput();

  me.tankX = 80;  // the tank moved; the charge stays where it was engaged
  w.term.type("N");
  destructSequence(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(std::string("\r\n") + kStandDownPrompt + "No\r\n"));
  EXPECT_EQ(w.state.strikes[2].owner, 3);
  EXPECT_EQ(w.state.strikes[2].x, 77);

  w.term.type("Y");
  destructSequence(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(std::string("\r\n") + kStandDownPrompt +
                    "Yes\r\n\r\nDESTRUCT sequence aborted, sir.\r\n"));
  EXPECT_EQ(w.state.strikes[2], ShellRecord{});
  EXPECT_EQ(w.state.strikes[1].owner, 4);

  // Stood down, the next press asks for the word again.
  w.term.type("\r");
  destructSequence(w.ctx);
  EXPECT_NE(w.term.takeOutput().find(kDestructPrompt), std::string::npos);
}

// A charge counts as engaged only if owner and kind both match, and each of these three records
// fails one of the two. Taking one of them for the player's charge would lead to the stand-down
// question and leave slot 4 empty.
TEST(DestructSequence, OnlyOwnDestructSlotsCountAsEngaged) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 77, 66);
  w.state.strikes[1] = ShellRecord{4, 10, 10, Real48{}, kStrikeDestruct};  // another's charge
  w.state.strikes[2] = ShellRecord{3, 20, 20, Real48{}, kStrikeShell};     // own shell
  w.state.strikes[3] = ShellRecord{3, 20, 20, Real48{}, kStrikeMissile};   // own missile
  w.term.type("DESTRUCT\r");
  destructSequence(w.ctx);
  EXPECT_EQ(w.state.strikes[4].owner, 3);
  EXPECT_EQ(w.state.strikes[4].kind, kStrikeDestruct);
}

// The rows before 40 are free here, so the search must not stop at the first free row. Otherwise
// the Y would go to the word prompt instead of the stand-down question.
TEST(DestructSequence, ChargeInAnyRowIsFound) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 77, 66);
  w.state.strikes[40] = ShellRecord{3, 77, 66, Real48{}, kStrikeDestruct};
  w.term.type("Y");
  destructSequence(w.ctx);
  EXPECT_EQ(w.state.strikes[40], ShellRecord{});
}

TEST(DestructSequence, FullStrikeTableCannotTakeTheCharge) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 77, 66);
  for (int k = 1; k <= kStrikeSlots; ++k) {
    // The owners cycle through 1 to 10, so some of the shells belong to slot 3. None of them is a
    // destruct charge, which is why the command still asks for the word.
    w.state.strikes[k].owner = static_cast<uint8_t>(k % 10 + 1);
    w.state.strikes[k].kind = kStrikeShell;
  }
  const auto strikes = w.state.strikes;
  // The missile command refuses a full table before it asks anything; here the refusal comes after
  // the word has been typed.
  w.term.type("DESTRUCT\r");
  destructSequence(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(std::string("\r\n") + kDestructPrompt +
                    "DESTRUCT\r\nCannot self-destruct at this time, sir!\r\n"));
  EXPECT_EQ(w.state.strikes, strikes);

  // Once the turn has freed the table the charge can be engaged.
  w.state.strikes.fill(ShellRecord{});
  w.term.type("DESTRUCT\r");
  destructSequence(w.ctx);
  EXPECT_EQ(w.state.strikes[1].kind, kStrikeDestruct);
}

TEST(DestructSequence, Colours) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 77, 66);
  w.door.session.ansiEnabled = true;
  w.term.type("DESTRUCT\r");
  destructSequence(w.ctx);
  const std::string lf = "\r\x1b[31m\n";
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(lf + "\x1b[33m" + kDestructPrompt + "DESTRUCT" + lf +
                    "\x1b[37mDESTRUCT sequence activated, sir!" + lf));
  // The stand-down question sends no colour code of its own and so stays in the red set by the
  // line end, while the answer switches to green.
  w.term.type("Y");
  destructSequence(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()), visible(lf + kStandDownPrompt + "\x1b[32mYes" + lf + lf +
                                                  "\x1b[33mDESTRUCT sequence aborted, sir." + lf));
}

// The keys stop in mid-word without an Enter: the session ends and the strike table stays empty.
TEST(DestructSequence, LostLinkEngagesNothing) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 77, 66);
  w.term.type("DESTR");
  destructSequence(w.ctx);
  EXPECT_TRUE(w.door.session.sessionOver);
  EXPECT_EQ(w.state.strikes[1], ShellRecord{});
}

}  // namespace
}  // namespace krm
