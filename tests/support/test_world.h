// A whole game in memory for one test: a temporary game directory, a scripted caller, a clock
// that stands still, the shipped settings, and a Context over all of it.
//
//   TestWorld w;                      // open ground everywhere, no player, no strike
//   auto& me = w.seat(3, 1003, "ALICE", 100, 100);   // player 3's tank at (100, 100)
//   w.term.type("C045\r20\r");
//   changeCourseSpeed(w.ctx);
//   EXPECT_EQ(w.term.takeOutput(), "...");
#pragma once

#include <string>

#include "commands/context.h"
#include "door/session.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"

namespace krm::test {

struct TestWorld {
  TestWorld();

  GameDir dir;
  ScriptedTerminal term;
  FakeClock clock;
  Door door{term, clock};
  GameState state;
  Settings settings;
  Random rng{Random::kDoorSeed};
  Context ctx{door, state, settings, rng, dir.path()};

  // Occupies slot with the account and name, tank at (tankX, tankY) on the map, base right
  // North of it, every system at its shipped maximum and the shipped stores. When it is the
  // first seat taken, it also becomes the current player.
  PlayerRecord& seat(int slot, int account, const std::string& name, int tankX, int tankY);
  // Makes the slot the caller's.
  void become(int slot) { state.currentPlayer = static_cast<int16_t>(slot); }
  // Writes every state file of the current state into the game directory (plain, not a
  // visit's save: no output).
  void writeStateFiles();
  // Loads the stored day and the strike list from the game directory, as a visit's load does,
  // and runs the daily turn with its progress on the caller's screen; true when it ran.
  bool runDailyTurnFromFiles();
};

}  // namespace krm::test
