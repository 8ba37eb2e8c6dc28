// The computer commanders' cost: ten of them take their turns (view, strategy, orders through
// the menu's commands) on the benchmark game right after its daily turn.
#include <benchmark/benchmark.h>

#include "bench/bench_game.h"
#include "robots/robot_turn.h"
#include "sim/daily_turn.h"
#include "state/settings.h"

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

}  // namespace

}  // namespace krm::bench
