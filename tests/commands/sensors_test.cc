// The radar, the tracking computer, the infrared rocket and the player scan, as the caller sees
// them: scripted visits compared byte for byte.
#include "commands/sensors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_world.h"

namespace krm::test {
namespace {

// Line end expected while the session has no ANSI colour.
const std::string kEol = "\r\n";
// Line end expected once ansiEnabled is set: the red escape sits between carriage return and line
// feed, so a line that wants another colour has to set it again after the break.
const std::string kAnsiEol = "\r\x1b[31m\n";

std::string line(const std::string& text) {
  return text + kEol;
}

// The pause prompt and its removal: seven characters are written, then each is wiped by backspace,
// space, backspace. The loop count must equal the length of "[PAUSE]".
std::string pauseBytes() {
  std::string s = "[PAUSE]";
  for (int i = 0; i < 7; ++i) s += "\b \b";
  return s;
}

// The caller, ALICE in slot 1, sits at (100, 100) facing East; BOB (slot 2) is placed at an
// offset from her.
struct SensorWorld {
  SensorWorld() { w.seat(1, 1001, "ALICE", 100, 100); }
  // Offsets follow the map, where y grows southwards, so a negative dy lies to the North. Slot 2
  // gets account 1002, a positive number that marks the slot as taken. Tests keep the returned
  // reference while seating further players, so the records must not move.
  PlayerRecord& other(int slot, const std::string& name, int dx, int dy) {
    return w.seat(slot, 1000 + slot, name, 100 + dx, 100 + dy);
  }
  // Bound to slot 1, whoever the current caller is; after become(2) it still gives ALICE's record.
  PlayerRecord& me() { return w.state.players[1]; }
  std::string out() { return visible(w.term.takeOutput()); }
  TestWorld w;
};

// ---------------------------------------------------------------------------------------------
// Radar

struct ReachCase {
  // Becomes part of the test name, so googletest needs it unique within the suite and made of
  // letters, digits and underscores only.
  const char* label;
  int dx, dy;
  bool shown;
  // Counted counter-clockwise in degrees: North is 90, West 180, South 270. Bearing and distance
  // are read only when shown is true.
  const char* bearing;   // relative to a heading of 0 (East)
  const char* distance;  // as shown
};

class RadarReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(RadarReach, ShowsTanksUpToFortyKilometres) {
  const ReachCase& c = GetParam();
  SensorWorld s;
  s.other(2, "BOB", c.dx, c.dy);
  radarScan(s.w.ctx);
  // A scan opens with one line end, followed either by the contact lines or by the single line
  // saying nothing was found.
  const std::string expected = c.shown ? kEol + line(std::string("BOB's Tank 2!  Bearing ") +
                                                     c.bearing + " degrees, " + c.distance + " Km!")
                                       : kEol + line("  No objects detected, sir.");
  EXPECT_EQ(s.out(), visible(expected));
}

// The limit is inclusive and applies to the straight-line distance: 24 and 32 give exactly 40 and
// are shown, while 40 and 1 give about 40.01 and are not. The offset (-28, 28) gives 39.598,
// printed as 39.60.
INSTANTIATE_TEST_SUITE_P(
    Cases, RadarReach,
    ::testing::Values(ReachCase{"east_40_00", 40, 0, true, "0", "40.00"},
                      ReachCase{"east_40_01", 40, -1, false, "", ""},
                      ReachCase{"northeast_40_00", 24, -32, true, "53", "40.00"},
                      ReachCase{"southwest_39_60", -28, 28, true, "225", "39.60"},
                      ReachCase{"north_41", 0, -41, false, "", ""},
                      ReachCase{"adjacent_west", -1, 0, true, "180", "1.00"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RadarScan, OutOfActionBelowLevelTwo) {
  for (int level : {0, 1}) {
    SensorWorld s;
    s.me().sysRadar = static_cast<uint8_t>(level);
    // BOB is well within reach, so the missing contact line can only come from the radar's level.
    s.other(2, "BOB", 5, 0);
    radarScan(s.w.ctx);
    // This message follows two line ends, unlike an ordinary scan or the tracking computer's own
    // inoperative message, which follow one.
    EXPECT_EQ(s.out(), visible(kEol + kEol + line("Radar Inoperative, sir!"))) << level;
  }
}

TEST(RadarScan, InoperativeMessageIsYellowAfterTwoLineEnds) {
  SensorWorld s;
  s.w.door.session.ansiEnabled = true;
  s.me().sysRadar = 1;
  radarScan(s.w.ctx);
  EXPECT_EQ(s.out(), visible(kAnsiEol + kAnsiEol + "\x1b[33mRadar Inoperative, sir!" + kAnsiEol));
}

TEST(RadarScan, ListsInSlotOrderAndSkipsOwnDestroyedAndFreeSlots) {
  SensorWorld s;
  // GRACE is seated before CAROL but has the higher slot, so the expected order proves that the
  // list follows slots and not the order of seating.
  s.other(7, "GRACE", 0, -10);
  s.other(3, "CAROL", 10, 0);
  PlayerRecord& wreck = s.other(4, "DAVE", 5, 5);
  // A tankX of 0 marks a destroyed tank. DAVE keeps his account and stands about 7 km away, so
  // this field alone hides him.
  wreck.tankX = 0;
  PlayerRecord& free = s.other(5, "EVE", -5, 0);
  // Account 0 marks a free slot; the tank left in the record, 5 km away, must not be reported.
  free.accountId = 0;
  s.w.door.session.ansiEnabled = true;
  radarScan(s.w.ctx);
  // The radar sets yellow again on each contact line, because every line end switches back to red.
  EXPECT_EQ(s.out(),
            visible(kAnsiEol + "\x1b[33mCAROL's Tank 3!  Bearing 0 degrees, 10.00 Km!" + kAnsiEol +
                    "\x1b[33mGRACE's Tank 7!  Bearing 90 degrees, 10.00 Km!" + kAnsiEol));
}

TEST(RadarScan, BearingIsRelativeToOwnHeading) {
  SensorWorld s;
  // The own heading is subtracted and the result wrapped into a full circle: 0 - 90 + 360 = 270.
  s.me().heading = 90;
  s.other(2, "BOB", 10, 0);  // due East: three quarters of a turn counter-clockwise from North
  radarScan(s.w.ctx);
  EXPECT_EQ(s.out(), visible(kEol + line("BOB's Tank 2!  Bearing 270 degrees, 10.00 Km!")));
}

// Level 2 is the damaged state between out of action and working. The test predicts each scan by
// making the same draws on a copy of the generator.
TEST(RadarScan, DamagedRadarShowsEachContactWithSixInTenChance) {
  int shownCount = 0;
  int missedCount = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SensorWorld s;
    s.me().sysRadar = 2;
    s.other(2, "BOB", 10, 0);
    s.other(3, "CAROL", 60, 0);  // out of reach: no draw is spent on it
    s.other(4, "DAVE", 0, 20);
    s.w.rng.reseed(seed);
    // The copy must be taken after reseeding and before the scan, so that both generators start
    // from the same state.
    Random oracle = s.w.rng;
    // Draws are made in slot order, one for each tank in reach. Had CAROL used one, DAVE's result
    // would come from the third draw instead of the second.
    const bool bobShown = oracle.random(10) < 6;
    const bool daveShown = oracle.random(10) < 6;
    std::string expected = kEol;
    if (bobShown) expected += line("BOB's Tank 2!  Bearing 0 degrees, 10.00 Km!");
    if (daveShown) expected += line("DAVE's Tank 4!  Bearing 270 degrees, 20.00 Km!");
    if (!bobShown && !daveShown) expected += line("  No objects detected, sir.");
    radarScan(s.w.ctx);
    ASSERT_EQ(s.out(), visible(expected)) << "seed " << seed;
    // Equal generator states after the scan show that the radar made no draws beyond the two
    // predicted here, even where the text would not reveal it.
    EXPECT_EQ(s.w.rng.seed(), oracle.seed()) << "seed " << seed;
    shownCount += bobShown + daveShown;
    missedCount += !bobShown + !daveShown;
  }
  // Both outcomes must occur over the 60 seeds; otherwise the comparisons above would say nothing
  // about one of the branches.
  EXPECT_GT(shownCount, 0);
  EXPECT_GT(missedCount, 0);
}

TEST(RadarScan, WorkingRadarAlwaysShowsAndDrawsNothing) {
  // Level 3 is the lowest at which the radar works without chance; 10 stands for a higher level.
  for (int level : {3, 10}) {
    SensorWorld s;
    s.me().sysRadar = static_cast<uint8_t>(level);
    s.other(2, "BOB", 10, 0);
    s.w.rng.reseed(77);
    radarScan(s.w.ctx);
    EXPECT_EQ(s.out(), visible(kEol + line("BOB's Tank 2!  Bearing 0 degrees, 10.00 Km!")));
    // An untouched seed proves that no random number was used, so a working radar leaves later
    // random events as they were.
    EXPECT_EQ(s.w.rng.seed(), 77u);
  }
}

// ---------------------------------------------------------------------------------------------
// Tracking computer

class TrackingReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(TrackingReach, ShowsTanksUpToThirtyKilometres) {
  const ReachCase& c = GetParam();
  SensorWorld s;
  PlayerRecord& bob = s.other(2, "BOB", c.dx, c.dy);
  bob.heading = 60;
  // Ordered and actual speed differ on purpose: the report must show 25, the ordered one, and not
  // 7.
  bob.targetSpeed = 25;
  bob.speed = 7;
  trackingScan(s.w.ctx);
  // Each contact takes two lines here. When there is none, the message is followed by an extra
  // empty line, which the radar does not print.
  const std::string expected =
      c.shown
          ? kEol + line(std::string("BOB's tank is ") + c.distance + " Km.  Bearing " + c.bearing) +
                line("   Heading 60 North Northeast.  Speed 25 Kph.")
          : kEol + line("Nothing in range, sir.") + kEol;
  EXPECT_EQ(s.out(), visible(expected));
}

// The reach is inclusive at 30: an offset of 30 and 1 gives about 30.02 and is dropped, while 20
// and 20 give 28.28 and are shown.
INSTANTIATE_TEST_SUITE_P(Cases, TrackingReach,
                         ::testing::Values(ReachCase{"east_30_00", 30, 0, true, "0", "30.00"},
                                           ReachCase{"east_30_02", 30, -1, false, "", ""},
                                           ReachCase{"northwest_28_28", -20, -20, true, "135",
                                                     "28.28"},
                                           ReachCase{"south_31", 0, 31, false, "", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TrackingScan, OutOfActionBelowLevelTwo) {
  for (int level : {0, 1}) {
    SensorWorld s;
    s.me().sysTracking = static_cast<uint8_t>(level);
    s.other(2, "BOB", 5, 0);
    trackingScan(s.w.ctx);
    EXPECT_EQ(s.out(), visible(kEol + line("Tracking system inoperative, sir!"))) << level;
  }
}

TEST(TrackingScan, HeadingWordsAndOrderedSpeedInColour) {
  SensorWorld s;
  s.w.door.session.ansiEnabled = true;
  // Turning the caller separates the two angles in the report. The bearing is relative to her
  // heading, 53 - 350 + 360 = 63 for BOB, while his own heading is printed unchanged as 270.
  s.me().heading = 350;
  PlayerRecord& bob = s.other(2, "BOB", 3, -4);  // bearing 53, relative to 350: 63
  bob.heading = 270;
  bob.targetSpeed = 40;
  bob.speed = 12;
  PlayerRecord& carol = s.other(3, "CAROL", -10, 0);  // bearing 180, relative 190
  carol.heading = 45;
  carol.targetSpeed = 0;
  carol.speed = 30;
  trackingScan(s.w.ctx);
  // Yellow is set once before the first contact and not repeated, so later lines stay in the red
  // of the line end. The heading words for South and East end in a space before the full stop;
  // Northeast has none.
  EXPECT_EQ(s.out(), visible(kAnsiEol + "\x1b[33m" + "BOB's tank is 5.00 Km.  Bearing 63" +
                             kAnsiEol + "   Heading 270 South .  Speed 40 Kph." + kAnsiEol +
                             "CAROL's tank is 10.00 Km.  Bearing 190" + kAnsiEol +
                             "   Heading 45 Northeast.  Speed 0 Kph." + kAnsiEol));
}

TEST(TrackingScan, NothingInRangeCarriesItsColourInTheLine) {
  SensorWorld s;
  s.w.door.session.ansiEnabled = true;
  trackingScan(s.w.ctx);
  // The colour appears twice: once from the start of the scan, as with contacts, and once from the
  // message itself.
  EXPECT_EQ(s.out(),
            visible(kAnsiEol + "\x1b[33m\x1b[33mNothing in range, sir." + kAnsiEol + kAnsiEol));
}

TEST(TrackingScan, SkipsOwnDestroyedAndFreeSlots) {
  SensorWorld s;
  PlayerRecord& wreck = s.other(4, "DAVE", 5, 5);
  wreck.tankX = 0;
  PlayerRecord& free = s.other(5, "EVE", -5, 0);
  // A negative account counts as free too, so the check cannot be a comparison with zero alone.
  free.accountId = -3;
  trackingScan(s.w.ctx);
  EXPECT_EQ(s.out(), visible(kEol + line("Nothing in range, sir.") + kEol));
}

// A tank 5 km away (3 East, 4 North) seen by a damaged tracking computer: 5 plus a draw below 5.
TEST(TrackingScan, DamagedComputerAddsUpToFourWholeKilometres) {
  // Indexed by the draw: a draw of 3 on a true distance of 5 km is shown as 8.00. Only the
  // distance is disturbed; the bearing stays 53.
  const std::vector<std::string> shownAs = {"5.00", "6.00", "7.00", "8.00", "9.00"};
  std::set<std::string> seen;
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    SensorWorld s;
    s.me().sysTracking = 2;
    s.other(2, "BOB", 3, -4);
    s.w.rng.reseed(seed);
    Random oracle = s.w.rng;
    const int extra = oracle.random(5);
    // Keeps the index into shownAs within its five entries before it is used.
    ASSERT_GE(extra, 0);
    ASSERT_LT(extra, 5);
    trackingScan(s.w.ctx);
    ASSERT_EQ(s.out(), visible(kEol + line("BOB's tank is " + shownAs[extra] + " Km.  Bearing 53") +
                               line("   Heading 0 East .  Speed 0 Kph.")))
        << "seed " << seed;
    seen.insert(shownAs[extra]);
  }
  // All five distances must turn up over the 100 seeds, so both ends of the range, 5 and 9, are
  // covered.
  EXPECT_EQ(seen.size(), shownAs.size());
}

TEST(TrackingScan, WorkingComputerShowsTrueDistance) {
  SensorWorld s;
  s.me().sysTracking = 3;
  s.other(2, "BOB", 3, -4);
  s.w.rng.reseed(5);
  trackingScan(s.w.ctx);
  EXPECT_EQ(s.out(), visible(kEol + line("BOB's tank is 5.00 Km.  Bearing 53") +
                             line("   Heading 0 East .  Speed 0 Kph.")));
  // Level 3 adds nothing to the distance and makes no draw, so the generator keeps its seed.
  EXPECT_EQ(s.w.rng.seed(), 5u);
}

// ---------------------------------------------------------------------------------------------
// RISC

std::string riscLaunched() {
  return kEol + "Are you sure you want to launch a RISC? (Y/N) > " + line("Yes") + kEol +
         line("RISC launched, sir. . .");
}

struct HeatCase {
  const char* label;
  int dx, dy;
  // The actual speed, which is what gives off heat.
  int speed;
  bool shown;
  const char* bearing;
  const char* distance;
};

class RiscHeat : public ::testing::TestWithParam<HeatCase> {};

TEST_P(RiscHeat, SeesTanksFasterThanNineUpToAHundredKilometres) {
  const HeatCase& c = GetParam();
  SensorWorld s;
  PlayerRecord& bob = s.other(2, "BOB", c.dx, c.dy);
  bob.speed = static_cast<uint8_t>(c.speed);
  // An ordered speed of 0 shows that a tank still rolling is seen; the tracking computer, by
  // contrast, reports the ordered speed.
  bob.targetSpeed = 0;
  s.me().riscsLeft = 4;
  // The Y confirms the launch and the space is there to end the pause, if one comes.
  s.w.term.type("Y ");
  launchRisc(s.w.ctx);
  const std::string expected =
      c.shown ? riscLaunched() +
                    line(std::string("BOB's Tank!  Bearing: ") + c.bearing +
                         ".  Distance: " + c.distance + " Kilometers!") +
                    pauseBytes()
              : riscLaunched() + line("No intense heat sources in range, sir.");
  EXPECT_EQ(s.out(), visible(expected));
  // The rocket is spent whether or not it finds anything.
  EXPECT_EQ(s.me().riscsLeft, 3);
  // With no contact there is no pause, so the space stays unread.
  EXPECT_EQ(s.w.term.keysLeft(), c.shown ? 0u : 1u);
}

// Speed 9 stays hidden and 10 is seen. The diagonal case, 70 and 70, comes to 98.995 km and prints
// as 98.99.
INSTANTIATE_TEST_SUITE_P(
    Cases, RiscHeat,
    ::testing::Values(HeatCase{"speed_9", 20, 0, 9, false, "", ""},
                      HeatCase{"speed_10", 20, 0, 10, true, "0", "20.00"},
                      HeatCase{"standing", 20, 0, 0, false, "", ""},
                      HeatCase{"east_99_00", 99, 0, 60, true, "0", "99.00"},
                      HeatCase{"southwest_99_00", -70, 70, 60, true, "225", "98.99"},
                      HeatCase{"north_99_east_1", 1, -99, 60, true, "89", "99.01"}),
    [](const auto& info) { return std::string(info.param.label); });

// The arena is only 200 cells wide, so the edge of reach is tried from the western wall.
TEST(LaunchRisc, ReachEndsAtExactlyOneHundred) {
  // One cell to the North makes the distance about 100.005, which is refused although it would
  // still print as 100.00: the limit is tested on the unrounded value.
  for (int dy : {0, -1}) {
    TestWorld w;
    w.seat(1, 1001, "ALICE", 20, 120);
    PlayerRecord& bob = w.seat(2, 1002, "BOB", 120, 120 + dy);
    bob.speed = 30;
    // Expert mode leaves out the pause, so the expected text can end with the contact line.
    w.state.players[1].expertMode = 1;
    w.term.type("Y");
    launchRisc(w.ctx);
    const std::string expected =
        riscLaunched() + (dy == 0 ? line("BOB's Tank!  Bearing: 0.  Distance: 100.00 Kilometers!")
                                  : line("No intense heat sources in range, sir."));
    EXPECT_EQ(visible(w.term.takeOutput()), visible(expected)) << dy;
  }
}

// Unlike the radar and the tracking computer, the rocket does not look at the account. It does
// leave out a tank with tankX at 0, and the caller's own.
TEST(LaunchRisc, HeatIsSeenWhateverTheSlotsAccount) {
  SensorWorld s;
  PlayerRecord& ghost = s.other(6, "", 10, 0);
  ghost.accountId = 0;  // a slot left free, with a tank still standing in its record
  ghost.speed = 20;
  PlayerRecord& wreck = s.other(7, "GRACE", 0, 10);
  wreck.speed = 20;
  wreck.tankX = 0;
  s.me().speed = 50;  // the caller's own heat never shows
  s.me().expertMode = 1;
  s.w.term.type("Y");
  launchRisc(s.w.ctx);
  EXPECT_EQ(s.out(),
            visible(riscLaunched() + line("'s Tank!  Bearing: 0.  Distance: 10.00 Kilometers!")));
}

TEST(LaunchRisc, ExpertModeSkipsThePause) {
  SensorWorld s;
  s.other(2, "BOB", 10, 0).speed = 20;
  s.me().expertMode = 1;
  s.w.term.type("Y ");
  launchRisc(s.w.ctx);
  EXPECT_EQ(s.out(), visible(riscLaunched() +
                             line("BOB's Tank!  Bearing: 0.  Distance: 10.00 Kilometers!")));
  // The space is still waiting, so the pause was skipped and not merely left unprinted.
  EXPECT_EQ(s.w.term.keysLeft(), 1u);
}

// At level 2 the radar misses contacts and the tracking computer distorts distances; the launcher
// reports both tanks with true values. The pause comes once, after the last contact.
TEST(LaunchRisc, DamagedLauncherStillGivesTheFullResult) {
  SensorWorld s;
  s.me().sysRisc = 2;
  s.other(2, "BOB", 10, 0).speed = 20;
  s.other(3, "CAROL", 0, -30).speed = 11;
  s.w.term.type("Y ");
  launchRisc(s.w.ctx);
  EXPECT_EQ(
      s.out(),
      visible(riscLaunched() + line("BOB's Tank!  Bearing: 0.  Distance: 10.00 Kilometers!") +
              line("CAROL's Tank!  Bearing: 90.  Distance: 30.00 Kilometers!") + pauseBytes()));
}

TEST(LaunchRisc, RefusalsChangeNothing) {
  struct Case {
    const char* label;
    int level;
    int riscs;
    // In the first four cases the Y is never asked for: the expected text holds no prompt, so
    // launcher level and stock are checked before the question.
    const char* keys;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"destroyed launcher", 0, 5, "Y", kEol + line("RISC launcher inoperative, sir!")},
      {"damaged launcher", 1, 5, "Y", kEol + line("RISC launcher inoperative, sir!")},
      {"no rockets", 10, 0, "Y", kEol + line("Out of RISCs, sir.")},
      {"negative rockets", 10, -2, "Y", kEol + line("Out of RISCs, sir.")},
      {"answer no", 10, 5, "N",
       kEol + "Are you sure you want to launch a RISC? (Y/N) > " + line("No")},
      {"answer enter", 10, 5, "\r",
       kEol + "Are you sure you want to launch a RISC? (Y/N) > " + line("No")},
  };
  for (const Case& c : cases) {
    SensorWorld s;
    s.me().sysRisc = static_cast<uint8_t>(c.level);
    s.me().riscsLeft = static_cast<int16_t>(c.riscs);
    // A hot tank in reach would add a line to the output if any of these refusals launched after
    // all.
    s.other(2, "BOB", 10, 0).speed = 20;
    s.w.term.type(c.keys);
    launchRisc(s.w.ctx);
    EXPECT_EQ(s.out(), visible(c.expected)) << c.label;
    EXPECT_EQ(s.me().riscsLeft, c.riscs) << c.label;
  }
}

// A small y is accepted as well. The prompt is magenta, the answer green and the launch message
// yellow; the line after it sets no colour and stays red.
TEST(LaunchRisc, PromptAndReportColours) {
  SensorWorld s;
  s.w.door.session.ansiEnabled = true;
  s.me().expertMode = 1;
  s.w.term.type("y");
  launchRisc(s.w.ctx);
  EXPECT_EQ(s.out(),
            visible(kAnsiEol + "\x1b[35mAre you sure you want to launch a RISC? (Y/N) > " +
                    "\x1b[32mYes" + kAnsiEol + kAnsiEol + "\x1b[33mRISC launched, sir. . ." +
                    kAnsiEol + "No intense heat sources in range, sir." + kAnsiEol));
  // Holds because a freshly seated player starts with the full load of rockets.
  EXPECT_EQ(s.me().riscsLeft, s.w.settings[Setting::riscsMax] - 1);
}

TEST(LaunchRisc, NoRocketOnceTheVisitIsOver) {
  SensorWorld s;
  s.other(2, "BOB", 10, 0).speed = 20;
  // Set before the launch and with no key typed: the command must end without prompting, waiting
  // or spending a rocket.
  s.w.door.session.sessionOver = true;
  const int16_t before = s.me().riscsLeft;
  launchRisc(s.w.ctx);
  EXPECT_EQ(s.me().riscsLeft, before);
  EXPECT_EQ(s.w.term.output(), "");
}

// ---------------------------------------------------------------------------------------------
// Player scan

void setLevelSum(PlayerRecord& p, int sum) {
  uint8_t* levels[] = {&p.sysCannon,        &p.sysEngine,     &p.sysRadar,
                       &p.sysTracking,      &p.sysNavigation, &p.sysTurret,
                       &p.sysDamageControl, &p.sysRisc,       &p.sysMineDropper};
  for (uint8_t* level : levels) {
    const int take = sum < 5 ? sum : 5;
    *level = static_cast<uint8_t>(take);
    // What is left after nine systems goes to the cannon below: 100 leaves 55, making its level
    // 60. The cannon's total has to fit in eight bits.
    sum -= take;
  }
  *levels[0] = static_cast<uint8_t>(*levels[0] + sum);  // anything beyond 45
}

struct ClassCase {
  int sum;
  // Padded to 19 characters in each class, so that a base notice after it starts at the same
  // distance from the status.
  const char* status;
};

class PlayerScanClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(PlayerScanClass, SumOfNineLevelsGivesTheClass) {
  const ClassCase& c = GetParam();
  SensorWorld s;
  // Only BOB's levels are changed; ALICE keeps those she was seated with, which are enough for the
  // top class.
  setLevelSum(s.other(2, "BOB", 50, 50), c.sum);
  playerScan(s.w.ctx);
  EXPECT_EQ(s.out(), visible(kEol + line("ALICE's Tank is Not Damaged.       ") +
                             line(std::string("BOB's Tank is ") + c.status) + kEol));
}

// Both edges of each class are tried: 1 to 10, 11 to 20, 21 to 30, 31 to 37 and 38 to 44, with 0
// on its own and 45 or more counting as undamaged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerScanClass,
    ::testing::Values(ClassCase{0, "Out of Competition!"}, ClassCase{1, "Critically Damaged!"},
                      ClassCase{10, "Critically Damaged!"}, ClassCase{11, "Heavily Damaged!   "},
                      ClassCase{20, "Heavily Damaged!   "}, ClassCase{21, "Moderately Damaged."},
                      ClassCase{30, "Moderately Damaged."}, ClassCase{31, "Lightly Damaged.   "},
                      ClassCase{37, "Lightly Damaged.   "}, ClassCase{38, "Slightly Damaged.  "},
                      ClassCase{44, "Slightly Damaged.  "}, ClassCase{45, "Not Damaged.       "},
                      ClassCase{100, "Not Damaged.       "}),
    [](const auto& info) { return "sum_" + std::to_string(info.param.sum); });

TEST(PlayerScan, ListsEveryOccupiedSlotWithBaseNotices) {
  SensorWorld s;
  PlayerRecord& bob = s.other(4, "BOB", 50, 50);
  // A baseX of 0 marks a destroyed base. The notice is independent of the tank's state, so BOB is
  // listed as undamaged with his base gone.
  bob.baseX = 0;
  PlayerRecord& wreck = s.other(9, "IVAN", -50, 50);
  setLevelSum(wreck, 0);
  // A destroyed tank stays in this list, unlike in the radar and tracking reports; only FRED's
  // slot, with account 0, is left out.
  wreck.tankX = 0;
  wreck.baseX = 0;
  PlayerRecord& free = s.other(6, "FRED", 30, 30);
  free.accountId = 0;
  playerScan(s.w.ctx);
  EXPECT_EQ(s.out(), visible(kEol + line("ALICE's Tank is Not Damaged.       ") +
                             line("BOB's Tank is Not Damaged.         Base Destroyed!") +
                             line("IVAN's Tank is Out of Competition!  Base Destroyed!") + kEol));
}

TEST(PlayerScan, OwnLineIsWhiteAndEveryClassCarriesItsColour) {
  SensorWorld s;
  s.w.door.session.ansiEnabled = true;
  // Makes slot 2 the caller, so the white line start must move to BOB while ALICE's line is
  // treated like any other.
  s.w.become(2);
  PlayerRecord& bob = s.other(2, "BOB", 50, 50);
  setLevelSum(bob, 15);
  PlayerRecord& carol = s.other(3, "CAROL", -50, 50);
  setLevelSum(carol, 5);
  carol.baseX = 0;
  PlayerRecord& dave = s.other(5, "DAVE", 50, -50);
  setLevelSum(dave, 25);
  PlayerRecord& eve = s.other(6, "EVE", -50, -50);
  setLevelSum(eve, 33);
  PlayerRecord& fay = s.other(8, "FAY", 0, 60);
  setLevelSum(fay, 40);
  playerScan(s.w.ctx);
  // Names of other players take the red of the line end, and the class sets its own colour after
  // them. The base notice switches to white, as CAROL's line shows after the red of her class.
  EXPECT_EQ(s.out(),
            visible(kAnsiEol + "ALICE's Tank is \x1b[32mNot Damaged.       " + kAnsiEol +
                    "\x1b[37mBOB's Tank is \x1b[37mHeavily Damaged!   " + kAnsiEol +
                    "CAROL's Tank is \x1b[31mCritically Damaged!\x1b[37m  Base Destroyed!" +
                    kAnsiEol + "DAVE's Tank is \x1b[33mModerately Damaged." + kAnsiEol +
                    "EVE's Tank is \x1b[36mLightly Damaged.   " + kAnsiEol +
                    "FAY's Tank is \x1b[32mSlightly Damaged.  " + kAnsiEol + kAnsiEol));
}

}  // namespace
}  // namespace krm::test
