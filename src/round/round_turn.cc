#include "round/round_turn.h"

#include <algorithm>
#include <exception>

#include "door/format.h"
#include "robots/roster.h"
#include "round/war_history.h"
#include "sim/new_arena.h"
#include "state/random.h"

namespace krm {

namespace {

// The round's file, or round 1 not yet begun when it is missing or damaged (with a note).
RoundState currentRound(const std::filesystem::path& dir, const RobotNote& note) {
  const RoundFile file = readRoundFile(dir);
  if (!file.problem.empty()) {
    note(std::string(kRoundFile) + " " + file.problem + "; counted as round 1 begun anew");
    return {};
  }
  return file.state;
}

// The next round in the world: a new arena, the roster seated again. False (the world left as
// it is) when the bases cannot be spaced.
bool startNextRound(World& world, const std::filesystem::path& dir, const RobotNote& note) {
  reseedFromClock(world.rng, world.clock);
  GameState next;
  if (!buildArena(world.settings, world.rng, next)) {
    note("the next round cannot start: the bases cannot be spaced as tankcfg.cfg asks");
    return false;
  }
  try {
    seatRoster(next, readRoster(dir));
  } catch (const std::exception& e) {
    note(std::string("computer commanders not seated in the new round: ") + e.what());
  }
  next.turn = TurnFiles{};
  next.turn.pending = true;
  next.turn.day = world.state.turn.day;
  next.currentPlayer = world.state.currentPlayer;
  world.state = std::move(next);
  return true;
}

void tryNote(const RobotNote& note, const std::string& line) {
  if (!line.empty()) note(line);
}

}  // namespace

std::string roundEndLogLine(const FinishedRound& ended) {
  return "round " + std::to_string(ended.round) + " ended: its standings are in " +
         kHallOfFameFile + "; round " + std::to_string(ended.round + 1) + " begins";
}

bool roundOver(const GameState& state, const RoundRules& rules, int turn) {
  if (rules.days > 0 && turn >= rules.days) return true;
  if (rules.score > 0) {
    for (int k = 1; k <= kPlayerSlots; ++k) {
      if (state.players[k].accountId > 0 && state.players[k].score >= rules.score) return true;
    }
  }
  return false;
}

std::vector<int16_t> callersOf(const GameState& state) {
  std::vector<int16_t> out;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const int16_t a = state.players[k].accountId;
    if (a > 0 && a != robotAccount(k) && std::find(out.begin(), out.end(), a) == out.end()) {
      out.push_back(a);
    }
  }
  return out;
}

DayTurn runGameDay(World& world, const std::filesystem::path& dir, const TurnProgress& progress,
                   const RobotNote& note, std::time_t now) {
  DayTurn out;
  out.ran = runDailyTurnAndRobots(world, dir, progress, note);
  if (!out.ran) return out;
  const RoundRules rules = readRoundRules(dir);
  if (!rules.on()) return out;
  try {
    RoundState round = currentRound(dir, note);
    const std::string today = localDate(now);
    if (round.started.empty()) round.started = today;
    ++round.turn;
    const int keep = rules.days > 0 ? rules.days : kHistoryTurnsKept;
    tryNote(note, appendHistory(dir, historyOfTurn(world.state, round.round, round.turn), keep));
    if (roundOver(world.state, rules, round.turn)) {
      FinishedRound finished =
          closeStandings(world.state, round.round, round.started, today, rules.settingsName);
      tryNote(note, recordRound(dir, finished));
      const std::vector<int16_t> callers = callersOf(world.state);
      if (startNextRound(world, dir, note)) {
        round = RoundState{round.round + 1, 0, today, finished.round, callers};
        clearHistory(dir);
        out.ended = std::move(finished);
      }
    }
    writeRoundFile(dir, round);
  } catch (const std::exception& e) {
    note(std::string("the round's files: ") + e.what());
  }
  return out;
}

std::optional<FinishedRound> closeRoundByHand(const std::filesystem::path& dir,
                                              const GameState& old, std::time_t now) {
  const RoundRules rules = readRoundRules(dir);
  if (!rules.on()) return std::nullopt;
  RoundState round = readRoundFile(dir).state;  // a damaged file: round 1, as the turn takes it
  const std::string today = localDate(now);
  FinishedRound finished = closeStandings(
      old, round.round, round.started.empty() ? today : round.started, today, rules.settingsName);
  recordRound(dir, finished);
  writeRoundFile(dir, RoundState{round.round + 1, 0, today, finished.round, callersOf(old)});
  clearHistory(dir);
  return finished;
}

std::optional<FinishedRound> untoldRoundEnd(const std::filesystem::path& dir, int16_t account) {
  const RoundFile file = readRoundFile(dir);
  if (!file.present || !file.problem.empty()) return std::nullopt;
  const std::vector<int16_t>& untold = file.state.untold;
  if (std::find(untold.begin(), untold.end(), account) == untold.end()) return std::nullopt;
  const HallOfFameFile hall = readHallOfFame(dir);
  if (const FinishedRound* r = hall.hall.find(file.state.endedRound)) return *r;
  // The hall of fame is damaged or gone: the end is told without its standings.
  FinishedRound bare;
  bare.round = file.state.endedRound;
  return bare;
}

void markTold(const std::filesystem::path& dir, int16_t account) {
  RoundFile file = readRoundFile(dir);
  if (!file.present || !file.problem.empty()) return;
  std::erase(file.state.untold, account);
  writeRoundFile(dir, file.state);
}

std::string roundStatusLine(const std::filesystem::path& dir) {
  const RoundRules rules = readRoundRules(dir);
  if (!rules.on()) return "";
  const RoundState round = readRoundFile(dir).state;
  const std::string which = "round " + std::to_string(round.round);
  const std::string points = formatNumber(rules.score) + " points";
  if (rules.days == 0)
    return "The war of " + which + " ends when a commander reaches " + points + ".";
  const int left = std::max(rules.days - round.turn, 1);
  std::string line = left == 1 ? "This is the last day of " + which
                               : "There are " + std::to_string(left) + " days left in " + which;
  if (rules.score > 0) line += ", or less should a commander reach " + points;
  return line + ".";
}

}  // namespace krm
