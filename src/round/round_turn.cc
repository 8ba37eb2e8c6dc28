/*
 * Carries a game's rounds from one daily turn to the next: the turn is counted, added to the
 * history and tested against the rules, and a round that is over is closed into the hall of fame
 * before a new arena replaces the world's state. The count and the list of accounts still to be
 * told live in round.krm, which runGameDay and closeRoundByHand advance and markTold trims. What
 * must be kept of the old state, its standings and its callers, has to be taken before
 * startNextRound overwrites it.
 */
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

// The round's file. Missing or damaged, the round after the hall of fame's last one, not yet
// begun (a damaged file with a note), so that no finished round's number is taken again.
RoundState currentRound(const std::filesystem::path& dir, const RobotNote& note) {
  const RoundFile file = readRoundFile(dir);
  if (file.present && file.problem.empty()) return file.state;
  RoundState fresh;
  // With rounds 3 and 5 in the hall this gives 6; an empty hall leaves the default 1. The turn
  // count stays 0 and the start date empty, which runGameDay fills in at the first turn.
  for (const FinishedRound& r : readHallOfFame(dir).hall.rounds) {
    fresh.round = std::max(fresh.round, r.round + 1);
  }
  if (!file.problem.empty()) {
    note(std::string(kRoundFile) + " " + file.problem + "; counted as round " +
         std::to_string(fresh.round) + " begun anew");
  }
  return fresh;
}

// The next round in the world: a new arena, the roster seated again. False (the world left as
// it is) when the bases cannot be spaced.
bool startNextRound(World& world, const std::filesystem::path& dir, const RobotNote& note) {
  // The arena is built in a separate state, so a failure below leaves world.state whole; only the
  // generator has moved on.
  reseedFromClock(world.rng, world.clock);
  GameState next;
  if (!buildArena(world.settings, world.rng, next)) {
    note("the next round cannot start: the bases cannot be spaced as tankcfg.cfg asks");
    return false;
  }
  // A roster that cannot be read or seated costs the new round its computer commanders, not its
  // start.
  try {
    seatRoster(next, readRoster(dir));
  } catch (const std::exception& e) {
    note(std::string("computer commanders not seated in the new round: ") + e.what());
  }
  next.turn = TurnFiles{};
  next.turn.pending = true;
  // The daily turn runs when today's day of the month differs from the stored one, so the day is
  // carried over; otherwise a later visit today could run a second turn.
  next.turn.day = world.state.turn.day;
  next.currentPlayer = world.state.currentPlayer;
  world.state = std::move(next);
  return true;
}

// The round after the one that ended, its commanders to be told of the end.
RoundState nextRound(const RoundState& ended, int endedRound, const std::vector<int16_t>& callers,
                     const std::string& today) {
  // Older untold ends stay in front of the new ones, which keeps each account's list oldest first.
  // With 4:1 still untold, the end of round 2 fought by accounts 4 and 7 gives 4:1, 4:2, 7:2.
  RoundState next{ended.round + 1, 0, today, endedRound, ended.untold};
  for (const int16_t a : callers) next.untold.push_back({a, endedRound});
  return next;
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
  // With round-days at 30 the 30th turn ends the round. The test is >= because the rules are read
  // anew each turn, and a lowered limit may already lie behind the count.
  if (rules.days > 0 && turn >= rules.days) return true;
  if (rules.score > 0) {
    for (int k = 1; k <= kPlayerSlots; ++k) {
      // Computer commanders count here too: any seated account that reaches the score ends the
      // round.
      if (state.players[k].accountId > 0 && state.players[k].score >= rules.score) return true;
    }
  }
  return false;
}

std::vector<int16_t> callersOf(const GameState& state) {
  std::vector<int16_t> out;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const int16_t a = state.players[k].accountId;
    // An account found in two slots is listed once, so that it is told once of each end.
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
  // The turn has already run in the world, so an exception from here on becomes a note and out.ran
  // stays true.
  try {
    RoundState round = currentRound(dir, note);
    const std::string today = localDate(now);
    if (round.started.empty()) round.started = today;
    // Counted before the history is written, so the first turn of a round is stored as 1.
    ++round.turn;
    const int keep = rules.days > 0 ? rules.days : kHistoryTurnsKept;
    tryNote(note, appendHistory(dir, historyOfTurn(world.state, round.round, round.turn), keep));
    if (roundOver(world.state, rules, round.turn)) {
      FinishedRound finished =
          closeStandings(world.state, round.round, round.started, today, rules.settingsName);
      tryNote(note, recordRound(dir, finished));
      // Taken now because startNextRound replaces the players.
      const std::vector<int16_t> callers = callersOf(world.state);
      // Without a new arena the old round plays on: its advanced count is saved, its history
      // stays, out.ended stays empty, and the next daily turn applies the end test again.
      if (startNextRound(world, dir, note)) {
        round = nextRound(round, finished.round, callers, today);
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
  RoundState round = currentRound(dir, [](std::string_view) {});
  const std::string today = localDate(now);
  // A round that has had no turn yet has no start date, so it is dated as starting and ending
  // today.
  FinishedRound finished = closeStandings(
      old, round.round, round.started.empty() ? today : round.started, today, rules.settingsName);
  // The standings go in first: should this throw, round.krm still names the old round and the
  // history is still there.
  recordRound(dir, finished);
  writeRoundFile(dir, nextRound(round, finished.round, callersOf(old), today));
  clearHistory(dir);
  return finished;
}

std::vector<FinishedRound> untoldRoundEnds(const std::filesystem::path& dir, int16_t account) {
  std::vector<FinishedRound> out;
  const RoundFile file = readRoundFile(dir);
  if (!file.present || !file.problem.empty()) return out;
  std::optional<HallOfFameFile> hall;
  for (const Untold& u : file.state.untold) {
    if (u.account != account) continue;
    // The hall is read at most once, and only when this account has an end to be shown.
    if (!hall) hall = readHallOfFame(dir);
    if (const FinishedRound* r = hall->hall.find(u.round)) {
      out.push_back(*r);
    } else {
      FinishedRound bare;
      bare.round = u.round;
      out.push_back(std::move(bare));
    }
  }
  return out;
}

void markTold(const std::filesystem::path& dir, int16_t account) {
  RoundFile file = readRoundFile(dir);
  // A damaged round.krm is left as it stands, not replaced by the default state that came with the
  // problem.
  if (!file.present || !file.problem.empty()) return;
  std::erase_if(file.state.untold, [account](const Untold& u) { return u.account == account; });
  writeRoundFile(dir, file.state);
}

std::string roundStatusLine(const std::filesystem::path& dir) {
  const RoundRules rules = readRoundRules(dir);
  if (!rules.on()) return "";
  const RoundState round = currentRound(dir, [](std::string_view) {});
  const std::string which = "round " + std::to_string(round.round);
  const std::string points = formatNumber(rules.score) + " points";
  if (rules.days == 0)
    return "The war of " + which + " ends when a commander reaches " + points + ".";
  // With 30 days and 25 turns run, 5 are left. The floor of 1 covers a count already at or past
  // the limit, as when the next round could not start or round-days was lowered.
  const int left = std::max(rules.days - round.turn, 1);
  std::string line = left == 1 ? "This is the last day of " + which
                               : "There are " + std::to_string(left) + " days left in " + which;
  if (rules.score > 0) line += ", or less should a commander reach " + points;
  return line + ".";
}

}  // namespace krm
