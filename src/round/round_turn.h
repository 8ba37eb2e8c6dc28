// The daily turn of a game, the one step that both the door's first visit of a day and the
// nightly maintenance run before their save: the turn with the computer commanders' turns
// (robots/robot_turn.h), then, while rounds are on (round/round_rules.h), the round's part:
// the turn's lines of the history (round/war_history.h) and, when the turn ends the round, its
// standings into the hall of fame (round/hall_of_fame.h) and the next round started in the
// world as a reset starts a game: a new arena, the login accounts left as they are, the
// computer commanders of robots.cfg seated again, every other slot free. round.krm
// (round/round_file.h) keeps the count and whom to tell of the end.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "robots/robot_turn.h"
#include "round/hall_of_fame.h"
#include "round/round_file.h"
#include "round/round_rules.h"
#include "sim/world.h"

namespace krm {

struct DayTurn {
  bool ran = false;                    // the daily turn was due and ran
  std::optional<FinishedRound> ended;  // the round it ended, when it ended one
};

// The day's turn when due, and the round's part after it; now dates the round's ends. Files of
// the round that cannot be read or written never stop the turn: note says what went wrong.
// The caller logs the end of a round (roundEndLogLine).
DayTurn runGameDay(World& world, const std::filesystem::path& dir, const TurnProgress& progress,
                   const RobotNote& note, std::time_t now);

// "round 2 ended: its standings are in halloffame.json; round 3 begins"
std::string roundEndLogLine(const FinishedRound& ended);

// True when the state, after the round's turn-th turn, ends the round under the rules.
bool roundOver(const GameState& state, const RoundRules& rules, int turn);

// A reset by hand (krm-init) while rounds are on: the round of the old game closes into the
// hall of fame as it stands, and round.krm starts the next one with its commanders to be told.
// The closed round, or nothing with rounds off. Throws IoError.
std::optional<FinishedRound> closeRoundByHand(const std::filesystem::path& dir,
                                              const GameState& old, std::time_t now);

// The accounts of the state's commanders who call (computer commanders never do).
std::vector<int16_t> callersOf(const GameState& state);

// The ends of rounds the caller fought in and has not been shown, oldest first (a round whose
// standings the hall of fame lost comes without them); empty with rounds never ended.
std::vector<FinishedRound> untoldRoundEnds(const std::filesystem::path& dir, int16_t account);
// Takes the caller off round.krm's untold list, once they have seen the ends. Throws IoError.
void markTold(const std::filesystem::path& dir, int16_t account);

// With rounds on, how the round stands for the entry status ("" with rounds off), e.g.
// "There are 5 days left in round 2."
std::string roundStatusLine(const std::filesystem::path& dir);

}  // namespace krm
