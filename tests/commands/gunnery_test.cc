// Scripted visits of the turret and main gun commands.
#include "commands/gunnery.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm {
namespace {

using test::occurrences;
using test::TestWorld;
using test::visible;

// The tests search the output for these prompts to count how often a pair of settings was asked
// for, so the wording must match the command exactly.
const char* kRotationPrompt = "Enter new Rotation (0 - 359 or <Enter> Aborts) >";
const char* kElevationPrompt = "Enter new Elevation (5 - 45 or <Enter> Aborts) >";

// ---------------------------------------------------------------------------------------------
// Alter turret

TEST(AlterTurret, AcceptedSettingsAndTheTrackingReport) {
  TestWorld w;  // shipped settings: a muzzle speed of 400 m/s
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.turretRotation = 10;
  me.turretElevation = 20;
  // The first line answers the rotation prompt and the second the elevation prompt, each ended by
  // Enter.
  w.term.type("45\r45\r");

  alterTurret(w.ctx);

  const std::string expected = std::string("\r\n") +
                               "Current Rotation: 10 degrees.\r\n"
                               "       Elevation: 20 degrees.\r\n"
                               "\r\n" +
                               kRotationPrompt + "45\r\n" + kElevationPrompt + "45\r\n" +
                               "\r\n"
                               "ITS reports: a shell will travel 16.69 kilometers.\r\n";
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
  EXPECT_EQ(me.turretRotation, 45);
  EXPECT_EQ(me.turretElevation, 45);
}

// Elevation and kilometres are text because one is typed and the other is compared as printed, to
// two decimals. The number is the value given to muzzleSpeedFactor.
struct RangeCase {
  const char* name;
  int16_t settings4;
  const char* elevation;
  const char* kilometres;
};

class TrackingReportTest : public testing::TestWithParam<RangeCase> {};

TEST_P(TrackingReportTest, ReportsTheRangeOfTheNewElevation) {
  const RangeCase& c = GetParam();
  TestWorld w;
  w.settings[Setting::muzzleSpeedFactor] = c.settings4;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  // Starts at 45 so that the cases with another elevation fail if the report is worked out from
  // the old one: 5 degrees must give 3.19 km, not 16.69.
  me.turretElevation = 45;
  w.term.type(std::string("0\r") + c.elevation + "\r");
  alterTurret(w.ctx);
  const std::string line =
      std::string("ITS reports: a shell will travel ") + c.kilometres + " kilometers.\r\n";
  const std::string out = w.term.takeOutput();
  ASSERT_GE(out.size(), line.size());
  EXPECT_EQ(out.substr(out.size() - line.size()), line);
}

// At the same setting of 60 the lower elevation shortens the range from 16.69 to 3.19 km. The last
// case halves the setting to 30, which its name pairs with half the muzzle speed.
INSTANTIATE_TEST_SUITE_P(Elevations, TrackingReportTest,
                         testing::Values(RangeCase{"Muzzle400Elevation45", 60, "45", "16.69"},
                                         RangeCase{"Muzzle400Elevation5", 60, "5", "3.19"},
                                         RangeCase{"Muzzle200Elevation30", 30, "30", "3.64"}),
                         [](const testing::TestParamInfo<RangeCase>& i) {
                           return std::string(i.param.name);
                         });

// A tracking level of 1 already silences the report, but it does not stop the turret: both
// settings are stored, and the output ends after the blank line.
TEST(AlterTurret, NoReportWithTheTrackingComputerDamaged) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.sysTracking = 1;
  w.term.type("90\r30\r");
  alterTurret(w.ctx);
  const std::string out = w.term.takeOutput();
  // The last six characters are the echoed 30 and two line ends, so nothing was written where the
  // report would stand.
  EXPECT_EQ(visible(out.substr(out.size() - 6)), visible("30\r\n\r\n"));
  EXPECT_EQ(out.find("ITS"), std::string::npos);
  EXPECT_EQ(me.turretRotation, 90);
  EXPECT_EQ(me.turretElevation, 30);
}

// The two values taken matter only for accepted entries, so refused cases leave them at 0.
struct TurretEntryCase {
  const char* name;
  const char* rotation;
  const char* elevation;
  bool accepted;
  int16_t rotationTaken = 0;
  int16_t elevationTaken = 0;
};

class TurretEntryTest : public testing::TestWithParam<TurretEntryCase> {};

TEST_P(TurretEntryTest, OutOfRangeOrMalformedIsAskedAgain) {
  const TurretEntryCase& c = GetParam();
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  // A valid pair, 123 and 33, follows each case. A refused entry is asked again and ends with that
  // pair, while an accepted one leaves its 7 keys unread.
  w.term.type(std::string(c.rotation) + "\r" + c.elevation + "\r" + "123\r33\r");
  alterTurret(w.ctx);
  const std::string out = w.term.takeOutput();
  if (c.accepted) {
    EXPECT_EQ(occurrences(out, kRotationPrompt), 1) << visible(out);
    EXPECT_EQ(me.turretRotation, c.rotationTaken);
    EXPECT_EQ(me.turretElevation, c.elevationTaken);
    EXPECT_EQ(w.term.keysLeft(), 7u);  // the second pair was never read
  } else {
    EXPECT_EQ(occurrences(out, kRotationPrompt), 2) << visible(out);
    // The elevation is asked for even after a bad rotation. The pair is judged as a whole, so a
    // refusal repeats both prompts.
    EXPECT_EQ(occurrences(out, kElevationPrompt), 2);
    EXPECT_EQ(occurrences(out, "ITS reports"), 1);  // no message for the refused pair
    EXPECT_EQ(me.turretRotation, 123);
    EXPECT_EQ(me.turretElevation, 33);
  }
}

// The limits themselves, 0 and 359 for rotation, 5 and 45 for elevation, are accepted, and the
// values just outside are refused. Number entry also takes hexadecimal with a dollar sign, so $ff
// is 255, and a leading plus, but a letter after a digit spoils the entry.
INSTANTIATE_TEST_SUITE_P(
    Entries, TurretEntryTest,
    testing::Values(TurretEntryCase{"Rotation360", "360", "20", false},
                    TurretEntryCase{"RotationNegative", "-1", "20", false},
                    TurretEntryCase{"Elevation4", "10", "4", false},
                    TurretEntryCase{"Elevation46", "10", "46", false},
                    TurretEntryCase{"RotationLetters", "abc", "20", false},
                    TurretEntryCase{"ElevationLetterAfter", "10", "2x", false},
                    TurretEntryCase{"Rotation0Elevation45", "0", "45", true, 0, 45},
                    TurretEntryCase{"Rotation359Elevation5", "359", "5", true, 359, 5},
                    TurretEntryCase{"HexadecimalRotation", "$ff", "20", true, 255, 20},
                    TurretEntryCase{"SignedElevation", "10", "+9", true, 10, 9}),
    [](const testing::TestParamInfo<TurretEntryCase>& i) { return std::string(i.param.name); });

// Enter aborts at either prompt. In the second run a rotation of 45 has been typed already, yet
// the old 7 stays, because nothing is stored until both entries are in.
TEST(AlterTurret, EnterAbortsAfterALineEnd) {
  for (const char* keys : {"\r", "45\r\r"}) {
    SCOPED_TRACE(visible(keys));
    TestWorld w;
    PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
    me.turretRotation = 7;
    me.turretElevation = 8;
    w.term.type(keys);
    alterTurret(w.ctx);
    const std::string out = w.term.takeOutput();
    EXPECT_EQ(out.substr(out.size() - 3), ">\r\n") << visible(out);
    EXPECT_EQ(me.turretRotation, 7);
    EXPECT_EQ(me.turretElevation, 8);
  }
}

// A turret level of 1 counts as inoperative. The refusal comes before the first prompt, so all 6
// typed keys are still waiting.
TEST(AlterTurret, MotorsInoperative) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.sysTurret = 1;
  w.door.session.ansiEnabled = true;
  w.term.type("45\r45\r");
  alterTurret(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible("\r\x1b[31m\n\x1b[33mTurret motors are inoperative, sir!\r\x1b[31m\n"));
  EXPECT_EQ(me.turretRotation, 0);
  EXPECT_EQ(w.term.keysLeft(), 6u);
}

// The rotation has been entered when the link drops, but the pair is incomplete, so neither value
// is stored.
TEST(AlterTurret, VisitEndingLeavesTheTurretAlone) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  w.term.type("45\r");  // the link drops at the elevation prompt
  alterTurret(w.ctx);
  EXPECT_TRUE(w.door.session.sessionOver);
  EXPECT_EQ(me.turretRotation, 0);
  EXPECT_EQ(me.turretElevation, 0);
}

// ---------------------------------------------------------------------------------------------
// Fire main gun

struct Gunner {
  // The world must be declared before the reference, since members are initialised in that order
  // and the seat lives inside the world.
  TestWorld w;
  PlayerRecord& me;
  explicit Gunner(int x = 100, int y = 100) : me(w.seat(3, 1003, "ALICE", x, y)) {}
  // Queues the answer before firing. If the gun refuses before it asks, the answer stays in the
  // queue, which the overheating test uses to show that there was no question.
  std::string fire(const char* answer = "Y") {
    w.term.type(answer);
    fireMainGun(w.ctx);
    return w.term.takeOutput();
  }
};

TEST(FireMainGun, BooksTheShellOfTheWorkedExample) {
  Gunner g;
  g.me.heading = 0;
  g.me.turretRotation = 45;
  g.me.turretElevation = 45;
  // Noted before the shot, so the test checks that one shell is used without depending on how many
  // a new tank carries.
  const uint8_t shells = g.me.shells;

  const std::string out = g.fire();

  EXPECT_EQ(visible(out), visible("\r\n"
                                  "Tank Heading is: 0 degrees.\r\n"
                                  "Turret rotation: 45 degrees off heading.\r\n"
                                  "      Elevation: 45 degrees from horizontal.\r\n"
                                  "\r\n"
                                  "Do you wish to fire using these settings? (Y/N) >Yes\r\n"
                                  "\r\n"
                                  "Shell fired, sir!\r\n"));
  const ShellRecord& s = g.w.state.strikes[1];
  EXPECT_EQ(s.owner, 3);
  EXPECT_EQ(s.x, 112);  // 16.69 km at 45 degrees: 11.80 cells each way, rounded to 12
  // The row shrinks towards the north, so 12 cells up from 100 is 88.
  EXPECT_EQ(s.y, 88);
  EXPECT_EQ(s.kind, kStrikeShell);
  // The record keeps the range in metres with its fraction, while the impact cell is rounded.
  EXPECT_NEAR(s.range.toDouble(), 16687.7, 0.1);
  EXPECT_EQ(g.me.shells, shells - 1);
  EXPECT_EQ(g.me.shotsToday, 1);
  // The shot must fill one slot only, so every later slot still equals an empty record.
  for (int k = 2; k <= kStrikeSlots; ++k) EXPECT_EQ(g.w.state.strikes[k], ShellRecord{});
}

// Angles run counterclockwise from the east: 0 is east, 90 north, 180 west and 270 south. The
// shell flies along heading plus rotation, taken round the full circle.
struct AimCase {
  const char* name;
  int16_t heading, rotation, elevation;
  int impactX, impactY;
};

class AimTest : public testing::TestWithParam<AimCase> {};

// From (100, 100); with the shipped muzzle speed, elevation 45 gives 16.6877 km and the
// never-set elevation 0 gives 0.8 km (twice the muzzle speed in metres).
TEST_P(AimTest, ImpactCellFollowsHeadingPlusRotation) {
  const AimCase& c = GetParam();
  Gunner g;
  g.me.heading = c.heading;
  g.me.turretRotation = c.rotation;
  g.me.turretElevation = c.elevation;
  g.fire();
  const ShellRecord& s = g.w.state.strikes[1];
  EXPECT_EQ(s.owner, 3);
  EXPECT_EQ(s.x, c.impactX);
  EXPECT_EQ(s.y, c.impactY);
}

// Straight shots at 45 degrees of elevation go 16.69 cells, rounded to 17, so west ends at 100 -
// 17 = 83 and south at 100 + 17 = 117. The south case reaches 270 degrees by adding 90 and 180,
// which shows that the turret turns relative to the tank. At elevation 0 the 0.8 km round to one
// cell, so the shell lands at 101.
INSTANTIATE_TEST_SUITE_P(
    Directions, AimTest,
    testing::Values(AimCase{"NorthEast45", 0, 45, 45, 112, 88},
                    // 300 + 100 wraps to 40 degrees: 12.78 east, 10.73 north.
                    AimCase{"WrapsPast359", 300, 100, 45, 113, 89},
                    AimCase{"West", 180, 0, 45, 83, 100},
                    AimCase{"SouthByTurret", 90, 180, 45, 100, 117},
                    AimCase{"NorthWest", 100, 50, 45, 86,
                            92},  // 150 degrees: 14.45 west, 8.34 north
                    AimCase{"SouthEast", 300, 0, 45, 108, 114},  // 8.34 east, 14.45 south
                    AimCase{"NewGameElevationZero", 0, 0, 0, 101, 100}),
    [](const testing::TestParamInfo<AimCase>& i) { return std::string(i.param.name); });

struct WallCase {
  const char* name;
  int tankX, tankY;
  int16_t heading;
};

class WallTest : public testing::TestWithParam<WallCase> {};

TEST_P(WallTest, ShellAtTheWallIsAbortedAndUsesNothing) {
  const WallCase& c = GetParam();
  Gunner g(c.tankX, c.tankY);
  g.me.heading = c.heading;
  g.me.turretElevation = 45;  // 17 cells straight ahead
  // The whole record is compared afterwards, so an aborted shot may cost neither a shell nor one
  // of the day's shots.
  const PlayerRecord before = g.me;

  const std::string out = g.fire();

  const std::string tail = "Yes\r\nThe shell will hit the arena wall, sir!\r\nAborted, sir!\r\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(visible(out.substr(out.size() - tail.size())), visible(tail));
  EXPECT_EQ(g.me, before);
  // The slot stays wholly free, kind included.
  EXPECT_EQ(g.w.state.strikes[1], ShellRecord{});
}

// The shell moves 17 cells: west ends at 17 - 17 = 0 and south at 184 + 17 = 201, the first cells
// that count as wall. North ends at -1 and east at 212, beyond it.
INSTANTIATE_TEST_SUITE_P(
    Walls, WallTest,
    testing::Values(WallCase{"East", 195, 100, 0}, WallCase{"North", 100, 16, 90},
                    WallCase{"West", 17, 100, 180}, WallCase{"South", 100, 184, 270}),
    [](const testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

// Cell 200 is still inside the arena. Together with the south case above, which is refused at 201,
// this fixes the limit from both sides.
TEST(FireMainGun, LastCellBeforeTheWallIsStillHit) {
  Gunner g(183, 100);  // 183 + 17 = 200
  g.me.turretElevation = 45;
  g.fire();
  EXPECT_EQ(g.w.state.strikes[1].owner, 3);
  EXPECT_EQ(g.w.state.strikes[1].x, 200);
}

// A fast gun (a legal 16-bit setting) throws the shell 65,544 cells: kept in 16 bits that
// would wrap to 8 and land the shell at (108, 100) instead of the wall.
TEST(FireMainGun, VeryLongShotHitsTheWallInsteadOfWrapping) {
  Gunner g;
  g.w.settings[Setting::muzzleSpeedFactor] = 3801;
  g.me.turretElevation = 45;
  const std::string out = g.fire();
  EXPECT_NE(out.find("The shell will hit the arena wall, sir!"), std::string::npos) << visible(out);
  EXPECT_EQ(g.w.state.strikes[1], ShellRecord{});
}

// The gun is refused only when the shots already fired exceed the limit. With a limit of 3 the
// fourth shot still passes, because 3 is not above 3, and the fifth is stopped by a count of 4.
TEST(FireMainGun, HeatLimitAllowsOneShotMoreThanTheSetting) {
  Gunner g;
  g.w.settings[Setting::gunHeatLimit] = 3;
  g.me.turretElevation = 20;
  const uint8_t shells = g.me.shells;
  for (int shot = 1; shot <= 4; ++shot) {
    const std::string out = g.fire();
    EXPECT_NE(out.find("Shell fired, sir!"), std::string::npos) << "shot " << shot;
    // No strike is cleared between the shots, so each one takes the next slot, 1 to 4.
    EXPECT_EQ(g.w.state.strikes[shot].owner, 3);
  }
  EXPECT_EQ(g.me.shotsToday, 4);
  EXPECT_EQ(g.me.shells, shells - 4);

  const std::string out = g.fire();
  EXPECT_EQ(out, "\r\nGun is overheated, sir!\r\n");
  EXPECT_EQ(g.me.shotsToday, 4);
  EXPECT_EQ(g.w.state.strikes[5], ShellRecord{});
  EXPECT_EQ(g.w.term.keysLeft(), 1u);  // not even asked
}

// The starting state of gun, heat and ammunition, and the one line the command must answer with.
struct RefusalCase {
  const char* name;
  uint8_t sysCannon, shotsToday, shells;
  const char* line;
};

class FireRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(FireRefusalTest, RefusalsComeInTheirOrderAndChangeNothing) {
  const RefusalCase& c = GetParam();
  Gunner g;
  g.w.settings[Setting::gunHeatLimit] = 3;
  g.me.sysCannon = c.sysCannon;
  g.me.shotsToday = c.shotsToday;
  g.me.shells = c.shells;
  const PlayerRecord before = g.me;
  const std::string out = g.fire();
  EXPECT_EQ(out, "\r\n" + std::string(c.line) + "\r\n");
  EXPECT_EQ(g.me, before);
  EXPECT_EQ(g.w.state.strikes[1], ShellRecord{});
}

// The gun is checked first, then the heat, then the ammunition, and only the first reason is
// reported. The second case has all three troubles and names the gun. A cannon level of 1 is
// refused, while level 2 gets as far as the heat check. In the last case 3 shots at a limit of 3
// pass that check, so the missing shells are reported.
INSTANTIATE_TEST_SUITE_P(
    Order, FireRefusalTest,
    testing::Values(RefusalCase{"GunDamaged", 1, 0, 10, "Main gun inoperative, sir!"},
                    RefusalCase{"GunDestroyedAndAllElse", 0, 9, 0, "Main gun inoperative, sir!"},
                    RefusalCase{"OverheatedBeforeEmpty", 10, 4, 0, "Gun is overheated, sir!"},
                    RefusalCase{"Overheated", 2, 200, 10, "Gun is overheated, sir!"},
                    RefusalCase{"AtTheLimitButEmpty", 10, 3, 0, "Out of ammunition, sir!"}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Enter alone counts as No and is echoed as No, so a shot needs an explicit yes.
TEST(FireMainGun, NoAnswerChangesNothing) {
  for (const char* answer : {"N", "\r"}) {
    Gunner g;
    const PlayerRecord before = g.me;
    const std::string out = g.fire(answer);
    EXPECT_EQ(visible(out.substr(out.size() - 5)), visible(">No\r\n"));
    EXPECT_EQ(g.me, before);
    EXPECT_EQ(g.w.state.strikes[1], ShellRecord{});
  }
}

// Calls the command directly because the helper would queue an answer. A link lost at the question
// must count as a refusal and never as consent.
TEST(FireMainGun, LostLinkAtTheQuestionFiresNothing) {
  Gunner g;
  const PlayerRecord before = g.me;
  fireMainGun(g.w.ctx);  // no key: the link is lost
  EXPECT_EQ(g.me, before);
  EXPECT_EQ(g.w.state.strikes[1], ShellRecord{});
}

// A slot with an owner is taken. With 1, 2 and 4 in use the shell must go to the gap at 3, not
// behind the last strike, and the strike in slot 4 must stay as it was.
TEST(FireMainGun, UsesTheLowestFreeSlot) {
  Gunner g;
  for (int k : {1, 2, 4}) {
    g.w.state.strikes[k].owner = 5;
    g.w.state.strikes[k].kind = kStrikeMissile;
  }
  g.me.turretElevation = 45;
  g.fire();
  EXPECT_EQ(g.w.state.strikes[3].owner, 3);
  EXPECT_EQ(g.w.state.strikes[3].kind, kStrikeShell);
  EXPECT_EQ(g.w.state.strikes[4].owner, 5);
  EXPECT_EQ(g.w.state.strikes[5], ShellRecord{});
}

TEST(FireMainGun, FullStrikeTableEndsSilentlyAfterYes) {
  Gunner g;
  for (int k = 1; k <= kStrikeSlots; ++k) {
    // The owners run from 1 to 10 and are never 0, so no slot looks free. The column differs from
    // slot to slot, which lets the comparison below notice a strike that was moved or overwritten.
    g.w.state.strikes[k].owner = static_cast<uint8_t>(1 + k % 10);
    g.w.state.strikes[k].x = static_cast<uint8_t>(k);
    g.w.state.strikes[k].kind = kStrikeShell;
  }
  const auto strikes = g.w.state.strikes;
  const PlayerRecord before = g.me;
  const std::string out = g.fire();
  // The output stops right after the echoed answer: no shell is reported as fired, and none is
  // taken from the tank.
  EXPECT_EQ(visible(out.substr(out.size() - 6)), visible(">Yes\r\n"));
  EXPECT_EQ(g.w.state.strikes, strikes);
  EXPECT_EQ(g.me, before);
}

// The caller chooses the slot, here 7, and aimShell fills it or leaves it free. It writes the wall
// message itself, but the abort line seen in the wall tests does not come from it.
TEST(AimShell, LeavesSlotFreeAtTheWallAndFillsItOtherwise) {
  Gunner g(195, 100);
  g.me.turretElevation = 45;
  aimShell(g.w.ctx, 7);
  EXPECT_EQ(g.w.term.takeOutput(), "The shell will hit the arena wall, sir!\r\n");
  EXPECT_EQ(g.w.state.strikes[7], ShellRecord{});

  // Turned west, the same gun stays inside the arena: 195 - 17 = 178, on the same row.
  g.me.heading = 180;
  aimShell(g.w.ctx, 7);
  EXPECT_EQ(g.w.term.takeOutput(), "");
  EXPECT_EQ(g.w.state.strikes[7].owner, 3);
  EXPECT_EQ(g.w.state.strikes[7].x, 178);
  EXPECT_EQ(g.w.state.strikes[7].y, 100);
}

// Slots count from 1 to kStrikeSlots, so these are the nearest numbers outside on either side.
// Both calls must return without touching the table.
TEST(AimShell, SlotNumbersOutsideTheTableAreIgnored) {
  Gunner g;
  const auto strikes = g.w.state.strikes;
  aimShell(g.w.ctx, 0);
  aimShell(g.w.ctx, kStrikeSlots + 1);
  EXPECT_EQ(g.w.state.strikes, strikes);
}

}  // namespace
}  // namespace krm
