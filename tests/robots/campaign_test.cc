// Ten computer commanders play a hundred days through the nightly maintenance, and every day
// the files show a game inside its limits.
#include <gtest/gtest.h>

#include "door/terminal.h"
#include "reset/reset.h"
#include "robots/roster.h"
#include "sim/systems.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/world_builder.h"
#include "sysop/robots_commands.h"

namespace krm::test {
namespace {

// A new game as the reset program makes it, written to dir with its last turn on day.
void writeNewGame(const GameDir& dir, uint32_t seed, int day) {
  // The settings file goes in first because the test reads its limits back from this directory
  // with readSettings.
  dir.copyDefault("tankcfg.cfg");
  NullTerminal term;
  FakeClock clock;
  Door console(term, clock);
  Random rng(seed);
  GameState g;
  // A fatal assertion returns from the function it stands in, so this helper has to be void. When
  // it fails, no game file is written.
  ASSERT_TRUE(buildNewGame(shippedSettings(), rng, g, console));
  g.turn.day = static_cast<int16_t>(day);
  for (const FileImage& f : gameImages(g)) dir.write(f.name, f.bytes);
}

// What the files say against the game's limits; empty when every one holds.
std::string limitBreaches(const GameState& g, const Settings& s) {
  std::string out;
  auto breach = [&](int slot, const std::string& what) {
    out += "slot " + std::to_string(slot) + ": " + what + "\n";
  };
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = g.players[k];
    if (p.shells > s[Setting::shellsMax]) breach(k, "shells");
    if (p.mines > s[Setting::minesMax]) breach(k, "mines");
    // The shot that takes the gun past its limit is still allowed: with a limit of 5, six shots
    // pass and a seventh is a breach.
    if (p.shotsToday > s[Setting::gunHeatLimit] + 1) breach(k, "shots");
    if (p.repairsToday > 1 || p.abmLaunchedToday > 1) breach(k, "daily flags");
    if (p.abmsLeft < 0 || p.riscsLeft < 0) breach(k, "stores below zero");
    if (p.targetSpeed > s[Setting::topSpeed]) breach(k, "speed");
    if (p.turretElevation != 0 && (p.turretElevation < 5 || p.turretElevation > 45))
      breach(k, "elevation");
    for (const TankSystem& sys : kTankSystems) {
      if (p.*sys.level > s[sys.fullLevel]) breach(k, std::string("level ") + sys.repairKey);
    }
    int shells = 0, missiles = 0;
    for (int j = 1; j <= kStrikeSlots; ++j) {
      if (g.strikes[j].owner != k) continue;
      shells += g.strikes[j].kind == kStrikeShell;
      missiles += g.strikes[j].kind == kStrikeMissile;
    }
    // The daily turn empties the strike table and zeroes shotsToday before the commanders play, so
    // both count today's shells only. Three shells fired must leave three shell strikes booked.
    if (shells != p.shotsToday) breach(k, "shells booked against shots fired");
    // The flag and the table must agree both ways: a booked missile without the flag is a breach,
    // and so is the flag without a missile.
    if (missiles > 1 || missiles != (p.abmLaunchedToday != 0 ? 1 : 0)) breach(k, "missiles");
  }
  return out;
}

GameState loadFiles(const GameDir& dir) {
  GameState g;
  loadWorld(dir.path(), g);
  return g;
}

TEST(Campaign, TenComputerCommandersPlayAHundredDaysInsideTheLimits) {
  GameDir dir;
  writeNewGame(dir, 4242, 1);
  sysop::ReadOptions opts;
  opts.dir = dir.path();
  opts.waitSeconds = 0;
  ASSERT_EQ(sysop::robotsAddCommand(opts, 5, RobotLevel::normal).exitCode, 0);
  ASSERT_EQ(sysop::robotsAddCommand(opts, 5, RobotLevel::easy).exitCode, 0);
  // Five and five have taken all ten slots, so one more finds no room.
  EXPECT_EQ(sysop::robotsAddCommand(opts, 1, RobotLevel::easy).exitCode, sysop::kExitFindings);

  const Settings settings = readSettings(dir.path());
  FakeClock clock;
  clock.setDay(1);
  int shots = 0;
  for (int day = 1; day <= 100; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    // The game was stored with day 1 and the clock starts on day 1, so the clock must move on
    // before the first turn is due.
    clock.advance(86400);
    const sysop::CommandResult run = sysop::maintCommand(opts, clock);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("run and saved"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "") << "a commander was skipped";
    const sysop::CommandResult again = sysop::maintCommand(opts, clock);
    EXPECT_NE(again.out.find("already run"), std::string::npos) << again.out;

    const sysop::CommandResult check = sysop::checkCommand(opts);
    ASSERT_EQ(check.exitCode, 0) << check.out;
    const GameState g = loadFiles(dir);
    // The stored day is a day of the month, so it is held against the clock and not the loop
    // counter, which runs to 100.
    EXPECT_EQ(g.turn.day, clock.now().dayOfMonth);
    ASSERT_EQ(limitBreaches(g, settings), "");
    // Each turn clears shotsToday, so the shots have to be added up day by day.
    for (int k = 1; k <= kPlayerSlots; ++k) shots += g.players[k].shotsToday;
  }
  const GameState g = loadFiles(dir);
  int scored = 0;
  for (int k = 1; k <= kPlayerSlots; ++k) scored += g.players[k].score != 0;
  // Commanders that did nothing for a hundred days would pass all the limits, so some score and
  // some shots are asked for.
  EXPECT_GT(scored, 0);
  EXPECT_GT(shots, 0);
  const std::string list = sysop::robotsListCommand(opts).out;
  EXPECT_EQ(occurrences(list, "[computer, normal]"), 5) << list;
  EXPECT_EQ(occurrences(list, "[computer, easy]"), 5) << list;
}

}  // namespace
}  // namespace krm::test
