// The computer commanders' cost: ten of them take their turns (view, strategy, orders through
// the menu's commands) right after the daily turn, on the benchmark game and on the world of
// the fuzz find robot_turn/high_full_levels, whose settings make repair orders of thousands
// of keys.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_game.h"
#include "robots/robot_turn.h"
#include "sim/daily_turn.h"
#include "sim/systems.h"
#include "state/settings.h"
#include "support/fake_clock.h"
#include "support/template_world.h"

namespace krm::bench {

namespace {

void BM_TenRobotTurns(benchmark::State& st) {
  TempDir dir("krm-bench-robots-");
  copyShippedFiles(shippedDataDir(), dir.path());
  const Settings settings = readSettings(dir.path());
  GameState game = buildBenchGame(settings);
  RobotRoster roster;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    roster.entries.push_back({k, k % 2 == 0 ? RobotLevel::normal : RobotLevel::easy, true});
    game.players[k].accountId = robotAccount(k);
  }
  TickingClock clock(kTurnDay);
  Random rng(Random::kDoorSeed);
  GameState g;
  size_t skipped = 0;
  for (auto _ : st) {
    st.PauseTiming();
    g = game;
    g.turn.day = kStoredDay;
    World world(g, settings, rng, clock);
    runDailyTurn(world, [](TurnMark) {});
    st.ResumeTiming();
    runRobotTurns(world, roster, [&](std::string_view) { ++skipped; });
    benchmark::DoNotOptimize(g.players[1].heading);
  }
  int shots = 0;
  for (int k = 1; k <= kPlayerSlots; ++k) shots += g.players[k].shotsToday;
  st.counters["shots_fired"] = shots;
  st.counters["skipped"] = static_cast<double>(skipped);
}
BENCHMARK(BM_TenRobotTurns)->Unit(benchmark::kMicrosecond);

// The fuzz find's world: the fuzz targets' template game with four settings changed (the
// tracking system full at 25166, the base's workshop at 2775.6 times the crew), ten normal
// commanders, the caller in slot 2. Three commanders stand at their bases with a repair
// capacity near 25000, two of them skipped for an order that runs out of keys.
// With range(0) 1, the settings a repair order can cost most with: every full level at 0 but
// the tracking system's far above 255, the workshop's factor at its top, every tank standing
// at its base with all levels at 255 but tracking at 0. Each commander's order then raises its
// tracking system to 255 while the passes take every other system down to 0, one level a key.
void BM_TenRobotTurnsHighFullLevels(benchmark::State& st) {
  const test::WorldImages images = test::templateWorld();
  GameState game;
  test::decodeWorld(images, game);
  Settings settings = images.settings;
  settings[Setting::reserved16] = -1;
  settings[Setting::missileDamage90] = 27756;
  settings[Setting::baseRepairTenths] = 27756;
  settings[Setting::maxTracking] = 25166;
  game.currentPlayer = 2;
  if (st.range(0) == 1) {
    for (const TankSystem& t : kTankSystems) settings[t.fullLevel] = 0;
    settings[Setting::maxTracking] = 30000;
    settings[Setting::baseRepairTenths] = 32767;
    for (int k = 1; k <= kPlayerSlots; ++k) {
      PlayerRecord& p = game.players[k];
      for (const TankSystem& t : kTankSystems) p.*t.level = 255;
      p.sysTracking = 0;
      p.speed = 0;
      p.tankX = p.baseX;
      p.tankY = static_cast<uint8_t>(p.baseY + 1);
    }
  }
  RobotRoster roster;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    roster.entries.push_back({k, RobotLevel::normal, true});
    game.players[k].accountId = robotAccount(k);
  }
  test::FakeClock clock;
  clock.setDay(test::kTemplateToday);
  clock.setTime(15, 15, 15);
  Random rng(Random::kDoorSeed);
  GameState g;
  size_t skipped = 0;
  for (auto _ : st) {
    st.PauseTiming();
    g = game;
    World world(g, settings, rng, clock);
    runDailyTurn(world, [](TurnMark) {});
    st.ResumeTiming();
    runRobotTurns(world, roster, [&](std::string_view) { ++skipped; });
    benchmark::DoNotOptimize(g.players[1].heading);
  }
  st.counters["skipped_per_day"] =
      static_cast<double>(skipped) / static_cast<double>(std::max<int64_t>(st.iterations(), 1));
}
BENCHMARK(BM_TenRobotTurnsHighFullLevels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace krm::bench
