// Scripted visits of the tank status, the course and speed order and the navigation computer.
#include "commands/navigation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm {
namespace {

using test::occurrences;
using test::TestWorld;
using test::visible;

// ---------------------------------------------------------------------------------------------
// Tank status

struct StatusCase {
  const char* name;
  uint8_t baseX;  // 0: base destroyed
  uint8_t sysNavigation;
  uint8_t sysRisc;
  std::string expected;
};

class TankStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(TankStatusTest, ShowsTheLinesTheWorkingSystemsAllow) {
  const StatusCase& c = GetParam();
  TestWorld w;
  // seat returns a reference to the record in the world, so the assignments below change the state
  // that the command reads.
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.baseX = c.baseX;
  // Stays 96 in all cases, so a destroyed base is told by baseX alone.
  me.baseY = 96;
  me.sysNavigation = c.sysNavigation;
  me.sysRisc = c.sysRisc;
  me.abmsLeft = 12345;
  me.heading = 30;
  me.speed = 20;
  me.targetSpeed = 25;
  me.turretRotation = 45;
  me.turretElevation = 30;
  me.shells = 50;
  me.mines = 20;
  me.riscsLeft = 10;
  // A copy taken after the setup; me is a reference, so comparing it with itself would prove
  // nothing.
  const PlayerRecord before = me;

  tankStatus(w.ctx);

  EXPECT_EQ(visible(w.term.takeOutput()), visible(c.expected));
  EXPECT_EQ(me, before);  // the status only reads
}

// The expected status is put together from blocks that depend on different systems. The base lines
// appear whenever the base stands, even without navigation; the heading to the base also needs a
// working navigation system. Without one, the tank position and the degrees go, and just the
// compass name of the heading is left.
const std::string kBaseLines = "Base Position X: 103  Y: 96\r\nABMs left: 12,345.\r\n";
const std::string kNavLines =
    "\r\n"
    "Tank Position X: 100  Y: 100\r\n"
    "Heading: 30  East Northeast.\r\n";
const std::string kSpeedAndTurret =
    "Current Speed: 20 Kph.  Target Speed: 25 Kph.\r\n"
    "\r\n"
    "Relative turret Rotation: 45 degrees.\r\n"
    "               Elevation: 30 degrees.\r\n"
    "Ammunition remaining - Shells: 50\r\n"
    "                     -  Mines: 20\r\n";
const std::string kRiscLine = "                     -  RISCs: 10\r\n";

// y grows southwards, so the base lies 3 cells east and 4 north: atan(4/3) is 53.13 degrees, shown
// as 53. Headings count from East at 0 towards North at 90. Navigation at level 2 still works and
// at level 1 does not, which puts the limit between them.
INSTANTIATE_TEST_SUITE_P(
    Systems, TankStatusTest,
    testing::Values(
        // (100, 100) to the base at (103, 96) is 53 degrees.
        StatusCase{"AllWorking", 103, 10, 10,
                   "\r\n" + kBaseLines + "Heading to Base: 53 degrees North Northeast.\r\n" +
                       kNavLines + kSpeedAndTurret + kRiscLine},
        StatusCase{"BaseDestroyed", 0, 10, 10,
                   "\r\nBase Destroyed!\r\n" + kNavLines + kSpeedAndTurret + kRiscLine},
        StatusCase{
            "NavigationDamaged", 103, 1, 10,
            "\r\n" + kBaseLines + "Heading: East Northeast.\r\n" + kSpeedAndTurret + kRiscLine},
        StatusCase{
            "NavigationDestroyedAndBaseGone", 0, 0, 10,
            "\r\nBase Destroyed!\r\nHeading: East Northeast.\r\n" + kSpeedAndTurret + kRiscLine},
        StatusCase{"RiscLauncherDamaged", 103, 2, 1,
                   "\r\n" + kBaseLines + "Heading to Base: 53 degrees North Northeast.\r\n" +
                       kNavLines + kSpeedAndTurret}),
    [](const testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

TEST(TankStatusColours, BaseLinesGreenDestroyedBaseWhite) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  w.door.session.ansiEnabled = true;
  // Green is set before the state of the base matters, and a destroyed base then switches to
  // white, so two escapes stand in a row. The line end brings back colour 31, so the heading line
  // sets green again; the lines after it have no colour of their own.
  me.baseX = 0;
  me.sysNavigation = 1;
  me.sysRisc = 1;

  tankStatus(w.ctx);

  const std::string lf = "\r\x1b[31m\n";
  const std::string green = "\x1b[32m";
  const std::string white = "\x1b[37m";
  // "East" carries a trailing blank, which shows up before the full stop. Shells and mines are
  // read from the record because this test does not set them.
  const std::string expected =
      lf + green + white + "Base Destroyed!" + lf + green + "Heading: East ." + lf +
      "Current Speed: 0 Kph.  Target Speed: 0 Kph." + lf + lf +
      "Relative turret Rotation: 0 degrees." + lf + "               Elevation: 0 degrees." + lf +
      "Ammunition remaining - Shells: " + std::to_string(me.shells) + lf +
      "                     -  Mines: " + std::to_string(me.mines) + lf;
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
}

// ---------------------------------------------------------------------------------------------
// Course and speed

const char* kCoursePrompt = "Enter new course (0 - 359, or <Enter> Aborts) >";

std::string speedPrompt(int lo, int hi) {
  return "Enter new speed (" + std::to_string(lo) + " - " + std::to_string(hi) +
         ", or <Enter> Aborts) >";
}

TEST(ChangeCourseSpeed, AcceptedOrderWritesTheWholeDialogue) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.speed = 20;
  me.heading = 0;
  // At speed 20 the offer is 5 to 30, that is at most 15 slower or 10 faster.
  w.term.type("45\r25\r");

  changeCourseSpeed(w.ctx);

  const std::string expected = std::string("\r\n") +
                               "\r\n"
                               "Current heading is: 0 degrees East .\r\n"
                               "Current speed is  : 20 KPH.\r\n"
                               "\r\n"
                               "\r\n" +
                               kCoursePrompt + "45\r\n" + speedPrompt(5, 30) + "25\r\n" +
                               "\r\n"
                               "New course and speed set, sir!\r\n";
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
  EXPECT_EQ(me.heading, 45);
  EXPECT_EQ(me.targetSpeed, 25);
  EXPECT_EQ(me.speed, 20);  // the daily turn takes the order over, not the command
}

struct SpeedRangeCase {
  const char* name;
  uint8_t speed;
  uint8_t sysEngine;
  int16_t topSpeed;
  int lo;
  int hi;
};

class SpeedRangeTest : public testing::TestWithParam<SpeedRangeCase> {};

// The range offered is also the range accepted: one beyond each end is asked again, the ends
// themselves are taken.
TEST_P(SpeedRangeTest, OffersAndAcceptsExactlyTheRange) {
  const SpeedRangeCase& c = GetParam();
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  w.settings[Setting::topSpeed] = c.topSpeed;
  me.speed = c.speed;
  me.sysEngine = c.sysEngine;
  // A refused speed restarts the whole dialogue, so the course has to be typed again before each
  // new speed.
  std::string keys = "90\r" + std::to_string(c.hi + 1) + "\r";
  // For lo = 0 the value below would be -1; that pass is left out, and two prompts are expected
  // instead of three.
  if (c.lo > 0) keys += "90\r" + std::to_string(c.lo - 1) + "\r";
  keys += "90\r" + std::to_string(c.hi) + "\r";
  w.term.type(keys);

  changeCourseSpeed(w.ctx);

  const std::string out = w.term.takeOutput();
  const int passes = c.lo > 0 ? 3 : 2;
  EXPECT_EQ(occurrences(out, speedPrompt(c.lo, c.hi)), passes) << visible(out);
  EXPECT_EQ(occurrences(out, kCoursePrompt), passes);
  EXPECT_EQ(me.targetSpeed, c.hi);
  EXPECT_EQ(me.heading, 90);

  // And the low end is taken as well.
  w.term.type("90\r" + std::to_string(c.lo) + "\r");
  // The first order changed targetSpeed but not speed, so the same range applies to this one.
  changeCourseSpeed(w.ctx);
  EXPECT_EQ(me.targetSpeed, c.lo);
}

// A working engine allows speed - 15 to speed + 10, kept between 0 and the top speed: 20 gives 5
// to 30, 55 gives 40 to 65 cut to 60, and 0 gives 0 to 10. At speed 20 a damaged engine offers 0
// to 2 and a destroyed one 0 to 1. The top speed still applies to a damaged engine: with a top
// speed of 1 the offer shrinks to 0 to 1.
INSTANTIATE_TEST_SUITE_P(Limits, SpeedRangeTest,
                         testing::Values(SpeedRangeCase{"Speed20", 20, 10, 60, 5, 30},
                                         SpeedRangeCase{"Speed55CutAtTopSpeed", 55, 10, 60, 40, 60},
                                         SpeedRangeCase{"StandingStill", 0, 10, 60, 0, 10},
                                         SpeedRangeCase{"EngineDestroyed", 20, 0, 60, 0, 1},
                                         SpeedRangeCase{"EngineDamaged", 20, 1, 60, 0, 2},
                                         SpeedRangeCase{"EngineDamagedTopSpeed1", 20, 1, 1, 0, 1},
                                         SpeedRangeCase{"EngineWorkingAtLevel2", 20, 2, 60, 5, 30}),
                         [](const testing::TestParamInfo<SpeedRangeCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(ChangeCourseSpeed, SpeedAboveTopSpeedLeavesOnlyEnter) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.speed = 90;  // settings[Setting::topSpeed] is 60: lo 75 lies above hi 60
  me.targetSpeed = 90;
  // 60 is below the low end of 75, and 75 is above the high end of 60, so no number can be
  // accepted. The third pass gives up with Enter.
  w.term.type("90\r60\r90\r75\r90\r\r");

  changeCourseSpeed(w.ctx);

  const std::string out = w.term.takeOutput();
  EXPECT_EQ(occurrences(out, speedPrompt(75, 60)), 3) << visible(out);
  EXPECT_EQ(me.targetSpeed, 90);
  EXPECT_EQ(me.heading, 0);
  // The prompt and its two-character line end must be the last thing written: no confirmation
  // follows an aborted order.
  EXPECT_EQ(out.substr(out.size() - speedPrompt(75, 60).size() - 2), speedPrompt(75, 60) + "\r\n");
}

struct InvalidOrderCase {
  const char* name;
  const char* course;
  const char* speed;
  const char* echoed;  // what the caller sees of both entries
};

class InvalidOrderTest : public testing::TestWithParam<InvalidOrderCase> {};

TEST_P(InvalidOrderTest, BothPromptsAskedAgainWithoutAMessage) {
  const InvalidOrderCase& c = GetParam();
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.speed = 20;
  // A bad pair first, then a good one. The speed is asked for even after a bad course, so a
  // refused order always uses up both entries.
  w.term.type(std::string(c.course) + "\r" + c.speed + "\r" + "180\r30\r");

  changeCourseSpeed(w.ctx);

  const std::string out = w.term.takeOutput();
  const std::string retry = std::string(c.echoed) + "\r\n\r\n" + kCoursePrompt + "180\r\n" +
                            speedPrompt(5, 30) + "30\r\n\r\nNew course and speed set, sir!\r\n";
  // Sizes are unsigned, so without this stop a shorter output would make the subtraction below
  // wrap around.
  ASSERT_GE(out.size(), retry.size());
  EXPECT_EQ(visible(out.substr(out.size() - retry.size())), visible(retry));
  EXPECT_EQ(occurrences(out, kCoursePrompt), 2);
  EXPECT_EQ(me.heading, 180);
  EXPECT_EQ(me.targetSpeed, 30);
}

// Entries are echoed in upper case. 360 is refused because the circle ends at 359. A blank after
// the number spoils it, while CourseFormTest shows that one in front does not.
INSTANTIATE_TEST_SUITE_P(
    Entries, InvalidOrderTest,
    testing::Values(InvalidOrderCase{"Course400", "400", "20",
                                     "400\r\nEnter new speed (5 - 30, or <Enter> Aborts) >20"},
                    InvalidOrderCase{"Course360", "360", "20",
                                     "360\r\nEnter new speed (5 - 30, or <Enter> Aborts) >20"},
                    InvalidOrderCase{"NegativeCourse", "-1", "20",
                                     "-1\r\nEnter new speed (5 - 30, or <Enter> Aborts) >20"},
                    InvalidOrderCase{"LettersUpperCased", "abc", "20",
                                     "ABC\r\nEnter new speed (5 - 30, or <Enter> Aborts) >20"},
                    InvalidOrderCase{"LetterAfterSpeed", "45", "2x",
                                     "45\r\nEnter new speed (5 - 30, or <Enter> Aborts) >2X"},
                    InvalidOrderCase{"BlankAfterCourse", "45 ", "20",
                                     "45 \r\nEnter new speed (5 - 30, or <Enter> Aborts) >20"},
                    InvalidOrderCase{"SpeedBelowRange", "45", "4",
                                     "45\r\nEnter new speed (5 - 30, or <Enter> Aborts) >4"}),
    [](const testing::TestParamInfo<InvalidOrderCase>& i) { return std::string(i.param.name); });

struct ValidFormCase {
  const char* name;
  const char* course;
  int16_t heading;
};

class CourseFormTest : public testing::TestWithParam<ValidFormCase> {};

TEST_P(CourseFormTest, WholeNumberFormsAreTaken) {
  const ValidFormCase& c = GetParam();
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.speed = 20;
  w.term.type(std::string(c.course) + "\r20\r");
  changeCourseSpeed(w.ctx);
  EXPECT_EQ(me.heading, c.heading);
  EXPECT_EQ(me.targetSpeed, 20);
}

// The $ introduces a hexadecimal number: $ff is 15 * 16 + 15 = 255.
INSTANTIATE_TEST_SUITE_P(
    Entries, CourseFormTest,
    testing::Values(ValidFormCase{"Plain", "359", 359}, ValidFormCase{"Zero", "0", 0},
                    ValidFormCase{"LeadingBlank", " 90", 90}, ValidFormCase{"PlusSign", "+90", 90},
                    ValidFormCase{"Hexadecimal", "$ff", 255}),
    [](const testing::TestParamInfo<ValidFormCase>& i) { return std::string(i.param.name); });

TEST(ChangeCourseSpeed, EnterAtEitherPromptChangesNothing) {
  // Enter at the course, Enter at the speed after a valid course, and Enter at the speed in the
  // second pass would all leave the order unfinished; here the last one comes at the course prompt
  // after a refused pair. In the second case the 45 is thrown away: without a speed the heading is
  // not stored either.
  for (const char* keys : {"\r", "45\r\r", "abc\r20\r\r"}) {
    SCOPED_TRACE(visible(keys));
    TestWorld w;
    PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
    me.heading = 10;
    me.targetSpeed = 7;
    w.term.type(keys);
    changeCourseSpeed(w.ctx);
    const std::string out = w.term.takeOutput();
    EXPECT_EQ(me.heading, 10);
    EXPECT_EQ(me.targetSpeed, 7);
    EXPECT_EQ(out.substr(out.size() - 3), ">\r\n") << visible(out);
    EXPECT_FALSE(w.door.session.sessionOver);  // the keys were enough: Enter, not a hang-up
  }
}

struct ManualCase {
  const char* name;
  uint8_t sysNavigation;
  const char* course;
  std::set<int> allowed;  // every heading that the disturbance may give
};

// Gives the headings within spread degrees of course, brought into 0 to 359. In C++ the remainder
// of a negative number is not positive, hence the added 360: for course 3 and d = -7, -4 % 360
// stays -4 and becomes 356. Courses beyond the circle work too: 400 - 7 = 393 gives 33.
std::set<int> around(int course, int spread) {
  std::set<int> s;
  for (int d = -spread; d <= spread; ++d) s.insert(((course + d) % 360 + 360) % 360);
  return s;
}

class ManualSteeringTest : public testing::TestWithParam<ManualCase> {};

// With navigation down the course is not held to 0 to 359, so 400, -99 and 999 are accepted and
// wrapped. The disturbance is random, so 60 seeds are tried and each heading must lie in the
// allowed set; the test does not demand that the outermost headings occur.
TEST_P(ManualSteeringTest, CourseIsDisturbedAndBroughtIntoACircle) {
  const ManualCase& c = GetParam();
  std::set<int> seen;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    TestWorld w;
    PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
    me.sysNavigation = c.sysNavigation;
    w.rng.reseed(seed * 7919u);
    w.term.type(std::string(c.course) + "\r5\r");
    changeCourseSpeed(w.ctx);
    // 5 lies within the 0 to 10 offered to a standing tank. Had the course been refused, the keys
    // would run out in the second pass and the order would not be stored.
    ASSERT_EQ(me.targetSpeed, 5) << "seed " << seed;
    EXPECT_TRUE(c.allowed.count(me.heading)) << "heading " << me.heading;
    seen.insert(me.heading);
  }
  // Steering by hand really is off course now and then, and not always to the same side.
  EXPECT_GE(seen.size(), 5u);
}

// The spread is 7 degrees to either side at level 1 and 11 at level 0. The centres are the typed
// courses brought into the circle: 400 - 360 = 40, -99 + 360 = 261 and 999 - 720 = 279. Around 3
// the allowed headings run from 356 through 0 to 10.
INSTANTIATE_TEST_SUITE_P(Disturbance, ManualSteeringTest,
                         testing::Values(ManualCase{"Course400Damaged", 1, "400", around(40, 7)},
                                         ManualCase{"Course400Destroyed", 0, "400", around(40, 11)},
                                         ManualCase{"NearNorthCrossesZero", 1, "3", around(3, 7)},
                                         ManualCase{"NegativeEntry", 0, "-99", around(261, 11)},
                                         ManualCase{"LargestEntry", 1, "999", around(279, 7)}),
                         [](const testing::TestParamInfo<ManualCase>& i) {
                           return std::string(i.param.name);
                         });

struct ConfirmCase {
  const char* name;
  uint8_t sysNavigation;
  uint8_t sysEngine;
  std::string warnings;
  std::string confirmation;
};

class ConfirmationTest : public testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmationTest, LineNamesOnlyWhatWorkingSystemsVouchFor) {
  const ConfirmCase& c = GetParam();
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.sysNavigation = c.sysNavigation;
  me.sysEngine = c.sysEngine;
  // Speed 1 lies in the range of each engine state used here (0 to 1, 0 to 2 and 0 to 10), so one
  // set of keys serves all the cases.
  w.term.type("90\r1\r");

  changeCourseSpeed(w.ctx);

  const std::string out = w.term.takeOutput();
  // Compares the opening line end, the warnings and the line end after them; without warnings that
  // leaves two bare line ends.
  EXPECT_EQ(visible(out.substr(0, 2 + c.warnings.size() + 2)),
            visible("\r\n" + c.warnings + "\r\n"));
  const std::string tail = "1\r\n\r\n" + c.confirmation;
  EXPECT_EQ(visible(out.substr(out.size() - tail.size())), visible(tail));
  EXPECT_EQ(me.targetSpeed, 1);  // stored in every row
  // With navigation down the heading is disturbed at random, so an exact value can be expected
  // just from a working computer.
  if (c.sysNavigation >= 2) {
    EXPECT_EQ(me.heading, 90);
  }
}

// A broken system gives a warning at the start and loses its half of the confirmation: without
// navigation just the speed is confirmed, without the engine just the course. With both down the
// order is still stored, but no confirmation is written.
INSTANTIATE_TEST_SUITE_P(
    Systems, ConfirmationTest,
    testing::Values(ConfirmCase{"BothWorking", 2, 2, "", "New course and speed set, sir!\r\n"},
                    ConfirmCase{"NavigationDown", 1, 2,
                                "Navagation computer not responding!  Steering manually, sir!\r\n",
                                "New speed set, sir!\r\n"},
                    ConfirmCase{"EngineDown", 2, 1,
                                "Engine is down, sir!  Running on battery alone.\r\n",
                                "New course set, sir!\r\n"},
                    ConfirmCase{"BothDown", 0, 0,
                                "Navagation computer not responding!  Steering manually, sir!\r\n"
                                "Engine is down, sir!  Running on battery alone.\r\n",
                                ""}),
    [](const testing::TestParamInfo<ConfirmCase>& i) { return std::string(i.param.name); });

TEST(ChangeCourseSpeed, WarningsAreYellow) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  w.door.session.ansiEnabled = true;
  me.sysNavigation = 1;
  me.sysEngine = 0;
  w.term.type("\r");
  changeCourseSpeed(w.ctx);
  const std::string lf = "\r\x1b[31m\n";
  const std::string expected =
      lf + "\x1b[33mNavagation computer not responding!  Steering manually, sir!" + lf +
      "\x1b[33mEngine is down, sir!  Running on battery alone." + lf;
  EXPECT_EQ(visible(w.term.takeOutput().substr(0, expected.size())), visible(expected));
}

TEST(ChangeCourseSpeed, VisitEndingMidEntryKeepsWhatWasTyped) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  // The keys run out after the 7, which ends the visit. What was typed so far counts as the entry,
  // and 7 lies within 0 to 10, so the order is stored.
  w.term.type("45\r7");  // the link drops while the speed is typed
  changeCourseSpeed(w.ctx);
  EXPECT_TRUE(w.door.session.sessionOver);
  EXPECT_EQ(me.heading, 45);
  EXPECT_EQ(me.targetSpeed, 7);
}

TEST(ChangeCourseSpeed, NoRetryOnceTheVisitIsOver) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.heading = 10;
  // The course is out of range, so nothing is stored, and the ended visit stops the loop that
  // would otherwise ask again.
  w.term.type("400\r20");  // invalid course; the link drops during the speed
  changeCourseSpeed(w.ctx);
  const std::string out = w.term.output();
  EXPECT_TRUE(w.door.session.sessionOver);
  EXPECT_EQ(me.heading, 10);
  EXPECT_EQ(me.targetSpeed, 0);
  EXPECT_EQ(occurrences(out, kCoursePrompt), 1);  // nothing is sent once the visit is over
}

TEST(ChangeCourseSpeed, LostLinkAtCoursePromptChangesNothing) {
  TestWorld w;
  PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
  me.heading = 10;
  me.targetSpeed = 3;
  // With no key at all the entry stays empty and acts like Enter.
  changeCourseSpeed(w.ctx);  // no keys at all
  EXPECT_EQ(me.heading, 10);
  EXPECT_EQ(me.targetSpeed, 3);
}

// ---------------------------------------------------------------------------------------------
// Navigation computer

const char* kXPrompt = "X-Coordinate (1 - 200, or <Enter> Aborts.) >";
const char* kYPrompt = "Y-Coordinate (1 - 200, or <Enter> Aborts.) >";

struct NavCase {
  const char* name;
  int tankX, tankY;
  const char* x;
  const char* y;
  std::string result;  // the two answer lines
};

class NavComputerTest : public testing::TestWithParam<NavCase> {};

TEST_P(NavComputerTest, GivesDistanceAndHeading) {
  const NavCase& c = GetParam();
  TestWorld w;
  const PlayerRecord& me = w.seat(3, 1003, "ALICE", c.tankX, c.tankY);
  const PlayerRecord before = me;
  w.term.type(std::string(c.x) + "\r" + c.y + "\r");

  navComputer(w.ctx);

  const std::string expected =
      std::string("\r\nInput coordinates to estimate heading and distance.\r\n") + "\r\n" +
      kXPrompt + c.x + "\r\n" + kYPrompt + c.y + "\r\n" + "\r\n" + c.result;
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
  EXPECT_EQ(me, before);
}

// From (1, 100) to (200, 101) the angle is about 0.29 degrees, cut to 0, and 360 - 0 gives 360,
// which has no compass name; hence the bare blank before the full stop. The tank's own cell gives
// 0 degrees East rather than an error. $C8 is 12 * 16 + 8 = 200, the last column of the arena.
INSTANTIATE_TEST_SUITE_P(
    Points, NavComputerTest,
    testing::Values(
        NavCase{"OwnCell", 100, 100, "100", "100",
                "Distance to (100,100) is: 0.00 Kilometers.\r\nHeading is: 0 degrees East .\r\n"},
        NavCase{"NorthNortheast", 100, 100, "103", "96",
                "Distance to (103,96) is: 5.00 Kilometers.\r\n"
                "Heading is: 53 degrees North Northeast.\r\n"},
        // sqrt(99^2 + 100^2) = 140.716; the angle truncates to 45 before the quadrant.
        NavCase{"FarCorner", 100, 100, "1", "200",
                "Distance to (1,200) is: 140.72 Kilometers.\r\n"
                "Heading is: 225 degrees Southwest.\r\n"},
        NavCase{"SouthEastTruncatesTo360", 1, 100, "200", "101",
                "Distance to (200,101) is: 199.00 Kilometers.\r\nHeading is: 360 degrees .\r\n"},
        NavCase{"HexadecimalX", 100, 100, "$C8", "100",
                "Distance to (200,100) is: 100.00 Kilometers.\r\nHeading is: 0 degrees East .\r\n"},
        NavCase{
            "LeadingBlankY", 100, 100, "100", " 50",
            "Distance to (100,50) is: 50.00 Kilometers.\r\nHeading is: 90 degrees North .\r\n"}),
    [](const testing::TestParamInfo<NavCase>& i) { return std::string(i.param.name); });

TEST(NavComputer, CoordinatesOutsideTheArenaAreAskedAgain) {
  // The y prompt comes even after a bad x, so each pair is typed in full. "A" is refused because a
  // hexadecimal number needs the leading $, and "5 " because of the blank after it.
  const std::pair<const char*, const char*> bad[] = {{"0", "50"}, {"50", "201"}, {"-5", "50"},
                                                     {"50", "0"}, {"A", "50"},   {"50", "5 "}};
  for (const auto& [x, y] : bad) {
    SCOPED_TRACE(std::string(x) + "," + y);
    TestWorld w;
    w.seat(3, 1003, "ALICE", 100, 100);
    w.term.type(std::string(x) + "\r" + y + "\r" + "200\r200\r");
    navComputer(w.ctx);
    const std::string out = w.term.takeOutput();
    EXPECT_EQ(occurrences(out, kXPrompt), 2) << visible(out);
    EXPECT_EQ(occurrences(out, kYPrompt), 2);
    EXPECT_EQ(occurrences(out, "Distance to"), 1);
    EXPECT_NE(out.find("Distance to (200,200)"), std::string::npos);
  }
}

TEST(NavComputer, EnterAbortsWithoutALineEnd) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 100, 100);
  w.term.type("\r");
  navComputer(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(std::string("\r\nInput coordinates to estimate heading and distance.\r\n\r\n") +
                    kXPrompt));

  // The same world again, now with Enter at the second prompt. Unlike the course order, which
  // closes with a line end, this command stops right behind the prompt.
  w.term.type("12\r\r");
  navComputer(w.ctx);
  EXPECT_EQ(visible(w.term.takeOutput()),
            visible(std::string("\r\nInput coordinates to estimate heading and distance.\r\n\r\n") +
                    kXPrompt + "12\r\n" + kYPrompt));
}

TEST(NavComputer, InoperativeBelowLevelTwo) {
  for (uint8_t level : {0, 1}) {
    TestWorld w;
    PlayerRecord& me = w.seat(3, 1003, "ALICE", 100, 100);
    me.sysNavigation = level;
    // Four keys that must stay unread, since the system is checked before the first prompt.
    w.term.type("5\r5\r");
    navComputer(w.ctx);
    EXPECT_EQ(w.term.takeOutput(), "\r\nNavagation computer inoperative, sir!\r\n");
    EXPECT_EQ(w.term.keysLeft(), 4u);  // nothing was read
  }
}

TEST(NavComputer, Colours) {
  TestWorld w;
  w.seat(3, 1003, "ALICE", 100, 100);
  w.door.session.ansiEnabled = true;
  w.term.type("100\r100\r");
  navComputer(w.ctx);
  const std::string lf = "\r\x1b[31m\n";
  // The prompts set yellow and the echo adds no colour, so entries appear in the prompt's yellow.
  // Both answer lines set green themselves, because the line end between them goes back to colour
  // 31.
  const std::string expected = lf + "\x1b[32mInput coordinates to estimate heading and distance." +
                               lf + lf + "\x1b[33m" + kXPrompt + "100" + lf + "\x1b[33m" +
                               kYPrompt + "100" + lf + lf +
                               "\x1b[32mDistance to (100,100) is: 0.00 Kilometers." + lf +
                               "\x1b[32mHeading is: 0 degrees East ." + lf;
  EXPECT_EQ(visible(w.term.takeOutput()), visible(expected));
}

}  // namespace
}  // namespace krm
