// The computer commanders' turns: once a day, right after the daily turn and before its save,
// each commander that is on takes its turn as a visit would (the day's results and failure
// test, then its orders), in slot order.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "door/session.h"
#include "robots/roster.h"
#include "robots/strategy.h"
#include "sim/turn_progress.h"
#include "sim/world.h"

namespace krm {

// A line for the visit log.
using RobotNote = std::function<void(std::string_view)>;

// The turns of the roster's commanders that are on and seated. A strategy that throws or gives
// an order its command refuses leaves the game as it was before that commander's turn, and a
// line in the note. The current player is the same afterwards.
void runRobotTurns(World& world, const RobotRoster& roster, const RobotNote& note);

// The same with another strategy in place of the levels' own (for tests).
using Strategy = std::function<Orders(RobotLevel, const RobotView&, const RobotRules&, Random&)>;
void runRobotTurns(World& world, const RobotRoster& roster, const RobotNote& note,
                   const Strategy& strategy);

// The daily turn when it is due, then the commanders' turns of dir's roster; true when the
// turn ran. The one step that both the door's first visit of a day and the nightly
// maintenance run, before their save.
bool runDailyTurnAndRobots(World& world, const std::filesystem::path& dir,
                           const TurnProgress& progress, const RobotNote& note);

// The strategy's generator seed for a commander and day: FNV-1a over the slot, the day of the
// month of the turn and every slot's base position, so that a game replays the same.
uint32_t robotSeed(const GameState& state, int slot);

// For the door: true (after a notice) when the caller's account is that of a computer
// commander of dir's game, whose slot no caller may take.
bool refuseRobotAccount(Door& door, const std::filesystem::path& dir);

}  // namespace krm
