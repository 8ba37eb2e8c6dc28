// Normal against easy: five computer commanders of each level, sixty days, many seeded games.
// The normal level should win nearly all of them. Runs in memory through the library.
#include <gtest/gtest.h>

#include <cstdio>

#include "door/terminal.h"
#include "reset/reset.h"
#include "robots/robot_turn.h"
#include "sim/daily_turn.h"
#include "state/seating.h"
#include "support/fake_clock.h"
#include "support/world_builder.h"

namespace krm::test {
namespace {

struct Game {
  GameState state;
  RobotRoster roster;
};

// Sixty days of game `seed`, five computer commanders of each level.
Game playGame(uint32_t seed) {
  NullTerminal term;
  FakeClock clock;
  clock.setTime(static_cast<int>(seed % 24), static_cast<int>(seed * 7 % 60), 0);
  Door console(term, clock);
  Random rng(seed);
  Game game;
  GameState& g = game.state;
  RobotRoster& roster = game.roster;
  if (!buildNewGame(shippedSettings(), rng, g, console)) {
    ADD_FAILURE() << "no new game for seed " << seed;
    return game;
  }
  for (int k = 1; k <= kPlayerSlots; ++k) {
    // The levels alternate, and swap places every other seed, so no level owns the first slots.
    const bool normal = (k + seed) % 2 == 0;
    roster.entries.push_back({k, normal ? RobotLevel::normal : RobotLevel::easy, true});
    takeSeat(g, k, robotAccount(k), "R" + std::to_string(k));
  }
  g.currentPlayer = 0;
  World world(g, shippedSettings(), rng, clock);
  for (int day = 0; day < 60; ++day) {
    clock.advance(86400 + 37);
    runDailyTurn(world, [](TurnMark) {});
    runRobotTurns(world, roster, [](std::string_view) {});
  }
  return game;
}

// The score of the normal team less the easy team's.
long long normalLead(const Game& game) {
  const GameState& g = game.state;
  long long lead = 0;
  for (const RobotEntry& e : game.roster.entries) {
    lead +=
        (e.level == RobotLevel::normal ? 1 : -1) * static_cast<long long>(g.players[e.slot].score);
  }
  return lead;
}

TEST(Tournament, NormalBeatsEasyInAtLeastFourGamesOfFive) {
  constexpr int kGames = 50;
  int won = 0;
  for (uint32_t seed = 1; seed <= kGames; ++seed) won += normalLead(playGame(seed)) > 0;
  std::printf("normal won %d of %d games (%d %%)\n", won, kGames, 100 * won / kGames);
  EXPECT_GE(won * 100, 80 * kGames);
}

// Each level is seeded from the game and the day: a game plays the same again.
TEST(Tournament, AGameReplaysTheSame) {
  const Game a = playGame(7);
  const Game b = playGame(7);
  EXPECT_TRUE(a.state.players == b.state.players);
  EXPECT_TRUE(a.state.map == b.state.map);
  EXPECT_EQ(a.state.turn.resultLog, b.state.turn.resultLog);
  EXPECT_FALSE(playGame(8).state.players == a.state.players);
}

}  // namespace
}  // namespace krm::test
