// A day of computer commanders on a few whole worlds, the world after it held against the one
// that the commanders gave when each of their repair orders was typed key by key into damage
// control, screens and all (recorded from that code, below). Their orders must keep giving
// the same world: the same random draws, the same damage, the same skipped turns.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "robots/robot_turn.h"
#include "sim/daily_turn.h"
#include "sim/systems.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/template_world.h"

namespace krm::test {
namespace {

// FNV-1a over the bytes, as a short name for a whole file.
uint64_t digest(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

struct DayCase {
  const char* name;
  std::function<void(GameState&, Settings&)> edit;  // on the template, before the turn
  int caller;
  bool allNormal;
  // The world after the day as the commanders left it: each state file's digest by name,
  // then the generator's seed, then the visit log's notes.
  std::vector<std::pair<std::string, uint64_t>> files;
  uint32_t seed;
  std::vector<std::string> notes;
};

struct DayResult {
  std::vector<std::pair<std::string, uint64_t>> files;
  uint32_t seed = 0;
  std::vector<std::string> notes;
};

DayResult runDay(const DayCase& c) {
  const WorldImages images = templateWorld();
  GameState state;
  decodeWorld(images, state);
  Settings settings = images.settings;
  c.edit(state, settings);
  FakeClock clock;
  clock.setDay(kTemplateToday);
  clock.setTime(15, 15, 15);
  Random rng(Random::kDoorSeed);
  World world(state, settings, rng, clock);
  state.currentPlayer = static_cast<int16_t>(c.caller);
  RobotRoster roster;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    roster.entries.push_back(
        {k, c.allNormal || k % 2 == 0 ? RobotLevel::normal : RobotLevel::easy, true});
    state.players[k].accountId = robotAccount(k);
  }
  EXPECT_TRUE(runDailyTurn(world, [](TurnMark) {}));
  DayResult r;
  runRobotTurns(world, roster, [&](std::string_view n) { r.notes.emplace_back(n); });
  for (const FileImage& f : saveImages(state)) r.files.emplace_back(f.name, digest(f.bytes));
  r.seed = rng.seed();
  return r;
}

// Every full level and the base's workshop far beyond what a level byte holds: repair orders
// of thousands of keys, most of them raising a level already at 255.
void highFullLevels(GameState& g, Settings& s) {
  for (const TankSystem& sys : kTankSystems) s[sys.fullLevel] = 30000;
  s[Setting::baseRepairTenths] = 32767;
  for (int k = 1; k <= kPlayerSlots; ++k) g.players[k].speed = 0;
  g.players[3].sysCannon = 255;
  g.players[4].sysRadar = 250;
  g.players[7].sysTracking = 0;
  g.players[9].sysDamageControl = 255;
}

// Full levels below what the tanks hold, one of them negative: every raise finds another
// system beyond its full level, which damage control takes down one a pass.
void lowFullLevels(GameState& g, Settings& s) {
  s[Setting::maxCannon] = 3;
  s[Setting::maxRadar] = -5;
  s[Setting::maxRisc] = 0;
  s[Setting::maxTracking] = 200;
  s[Setting::baseRepairTenths] = 400;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    g.players[k].speed = 0;
    g.players[k].sysTracking = static_cast<uint8_t>(10 * k);
    g.players[k].sysEngine = static_cast<uint8_t>(k % 3);
  }
}

TEST(RobotDay, TheCommandersLeaveTheWorldTheyAlwaysLeft) {
  const std::vector<DayCase> cases = {
      {"template",
       [](GameState&, Settings&) {},
       0,
       false,
       {{"message.tnk", 17518210118093715197u},
        {"names.tnk", 9456009246061405511u},
        {"shell.tnk", 14148330068014587524u},
        {"players.tnk", 5524642181131399822u},
        {"map.tnk", 17614597083554609813u},
        {"date.tnk", 595466943402205114u},
        {"result.tnk", 18305743543393867418u},
        {"result2.tnk", 1847756370834043325u}},
       60863556u,
       {}},
      {"robot_turn-slow-repairs find",
       [](GameState&, Settings& s) {
         s[Setting::reserved16] = -1;
         s[Setting::missileDamage90] = 27756;
         s[Setting::baseRepairTenths] = 27756;
         s[Setting::maxTracking] = 25166;
       },
       2,
       true,
       {{"message.tnk", 17518210118093715197u},
        {"names.tnk", 9456009246061405511u},
        {"shell.tnk", 4814998623020758445u},
        {"players.tnk", 14361686494135693534u},
        {"map.tnk", 17614597083554609813u},
        {"date.tnk", 595466943402205114u},
        {"result.tnk", 18305743543393867418u},
        {"result2.tnk", 1847756370834043325u}},
       1391335426u,
       {"computer commander 3 skipped today: order refused: repairs",
        "computer commander 4 skipped today: order refused: repairs"}},
      {"high full levels",
       highFullLevels,
       1,
       false,
       {{"message.tnk", 17518210118093715197u},
        {"names.tnk", 9456009246061405511u},
        {"shell.tnk", 14148330068014587524u},
        {"players.tnk", 8450010612446143890u},
        {"map.tnk", 17614597083554609813u},
        {"date.tnk", 595466943402205114u},
        {"result.tnk", 18305743543393867418u},
        {"result2.tnk", 1847756370834043325u}},
       3921207501u,
       {"computer commander 4 skipped today: order refused: repairs",
        "computer commander 10 skipped today: order refused: repairs"}},
      {"low full levels",
       lowFullLevels,
       5,
       true,
       {{"message.tnk", 17948595400886305908u},
        {"names.tnk", 9456009246061405511u},
        {"shell.tnk", 3178296529499931237u},
        {"players.tnk", 6876425846545988579u},
        {"map.tnk", 12076520343727960203u},
        {"date.tnk", 595466943402205114u},
        {"result.tnk", 18305743543393867418u},
        {"result2.tnk", 1847756370834043325u}},
       2887900248u,
       {"computer commander 1 skipped today: order refused: repairs",
        "computer commander 2 skipped today: order refused: repairs",
        "computer commander 5 skipped today: order refused: repairs",
        "computer commander 6 skipped today: order refused: repairs",
        "computer commander 8 skipped today: order refused: repairs"}},
      {"no workshop at the base",
       [](GameState& g, Settings& s) {
         s[Setting::baseRepairTenths] = -40;
         for (int k = 1; k <= kPlayerSlots; ++k) g.players[k].speed = 0;
       },
       0,
       false,
       {{"message.tnk", 17518210118093715197u},
        {"names.tnk", 9456009246061405511u},
        {"shell.tnk", 14148330068014587524u},
        {"players.tnk", 4776913737841771942u},
        {"map.tnk", 17614597083554609813u},
        {"date.tnk", 595466943402205114u},
        {"result.tnk", 18305743543393867418u},
        {"result2.tnk", 1847756370834043325u}},
       60863556u,
       {}},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DayResult r = runDay(c);
    std::string got;
    for (const auto& [name, d] : r.files) got += "{\"" + name + "\", " + std::to_string(d) + "u},";
    got += " seed " + std::to_string(r.seed) + "u, notes:";
    for (const std::string& n : r.notes) got += " \"" + n + "\"";
    EXPECT_EQ(r.files, c.files) << got;
    EXPECT_EQ(r.seed, c.seed) << got;
    EXPECT_EQ(r.notes, c.notes) << got;
  }
}

}  // namespace
}  // namespace krm::test
