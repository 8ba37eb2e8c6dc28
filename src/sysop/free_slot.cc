/*
 * Gives a slot of a running game back as a free one, for two krm-sysop commands and for the daily
 * maintenance. All three go through freeInState, which changes the state in memory alone and hands
 * back the log event, or an empty string when the slot got no new base. The commands take the game
 * lock, check, free, save and then log, so an event reaches krm.log after the files it speaks of
 * are written. freeInactive leaves both saving and logging to its caller.
 */
#include "sysop/free_slot.h"

#include <algorithm>
#include <optional>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "robots/roster.h"
#include "sim/fresh_slot.h"
#include "state/random.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "state/visit_locks.h"
#include "state/visit_log.h"
#include "sysop/bulletin.h"
#include "sysop/last_seen.h"
#include "sysop/locked_game.h"

namespace krm::sysop {

namespace {

std::string slotText(int slot) {
  return "slot " + std::to_string(slot);
}

// "account 1005 "ECHO", score 12345": what the log keeps of the commander who left.
std::string leaver(const GameState& state, int slot) {
  const PlayerRecord& p = state.players[slot];
  return "account " + std::to_string(p.accountId) + " \"" + state.names[slot] + "\", score " +
         std::to_string(p.score);
}

// Frees the slot in the state; the krm.log event for it once saved, empty when no place for a
// new base was found (the state is then unchanged).
std::string freeInState(const std::filesystem::path& dir, GameState& state, int slot,
                        const std::string& why) {
  // Taken before freeSlot, because that call makes the record this text is built from ready for a
  // new commander.
  const std::string gone = leaver(state, slot);
  const Settings settings = readSettings(dir);
  Random rng;
  reseedFromClock(rng, SystemClock{});
  if (!freeSlot(state, slot, settings, settings[Setting::baseSpacing], rng, kFreeDrawLimit)) {
    // An empty string can stand for failure because a real event begins with slotText and so has
    // text in it.
    return {};
  }
  return slotText(slot) + " freed (" + why + "): " + gone;
}

CommandResult noPlace(int slot) {
  return failure(kExitFindings, "no open place for a new base of " + slotText(slot) +
                                    " keeps the base spacing (line 3 of tankcfg.cfg); nothing "
                                    "was changed");
}

void save(const std::filesystem::path& dir, GameState& state) {
  // Set before saveImages, which turns the state into the bytes to write. The bulletins follow the
  // commit, so they describe the game as it was saved.
  state.currentPlayer = 0;
  commitFiles(dir, saveImages(state));
  refreshBulletins(dir, state);
}

}  // namespace

CommandResult freeCommand(const ReadOptions& opts, int slot) {
  return guarded([&]() -> CommandResult {
    CommandResult r;
    std::optional<LockedGame> g = lockGame(opts, r);
    // Without the lock nothing may change; lockGame has then left its answer in r, which goes back
    // as it is.
    if (!g) return r;
    const PlayerRecord& p = g->state.players[slot];
    if (p.accountId == 0) return failure(kExitFindings, slotText(slot) + " is free already");
    const RobotRoster roster = readRoster(opts.dir);
    // Refused because this command does not write robots.cfg: the commander's line would stay
    // there after its slot was freed.
    if (isRobotAccount(roster, p.accountId)) {
      return failure(kExitFindings, slotText(slot) +
                                        " holds a computer commander; krm-sysop robots remove " +
                                        std::to_string(slot) + " frees it");
    }
    if (visitInGame(opts.dir)) {
      return failure(kExitBusy, "a visit is in the game in " + opts.dir.string() + "; " +
                                    slotText(slot) +
                                    " is freed only while nobody plays (try again later)");
    }
    // A copy, because the answer names the commander after the slot has been handed on.
    const std::string name = g->state.names[slot];
    const std::string event = freeInState(opts.dir, g->state, slot, "by the sysop");
    if (event.empty()) return noPlace(slot);
    save(opts.dir, g->state);
    VisitLog(opts.dir).append(LogCaller{0, 0, "krm-sysop free"}, event);
    r.out = "Slot " + std::to_string(slot) + ": \"" + name +
            "\" has left the game; a new tank and base stand ready for the next caller.\n";
    return r;
  });
}

CommandResult robotsRemoveCommand(const ReadOptions& opts, int slot) {
  return guarded([&]() -> CommandResult {
    CommandResult r;
    std::optional<LockedGame> g = lockGame(opts, r);
    if (!g) return r;
    RobotRoster roster = readRoster(opts.dir);
    const RobotEntry* entry = roster.find(slot);
    if (entry == nullptr) {
      return failure(kExitFindings, "robots.cfg lists no computer commander in " + slotText(slot) +
                                        " (krm-sysop robots list)");
    }
    // A listed commander need not sit in its slot. If it does not, the state is left alone, so a
    // caller who holds that slot keeps the tank and just the roster line goes.
    const bool wasSeated = seated(g->state, *entry);
    const std::string name = g->state.names[slot];
    // The slot first: a roster line whose slot no longer holds its account counts for nothing,
    // so a crash between the two writes leaves a line that check names and this removes.
    std::string event = slotText(slot) + ": its line of robots.cfg removed";
    if (wasSeated) {
      event = freeInState(opts.dir, g->state, slot, "computer commander removed");
      // Leaving here also keeps robots.cfg as it was, so the commander stays both listed and
      // seated.
      if (event.empty()) return noPlace(slot);
      save(opts.dir, g->state);
    }
    std::erase_if(roster.entries, [slot](const RobotEntry& e) { return e.slot == slot; });
    krm::writeFileAtomically(opts.dir / kRobotsFile, formatRoster(roster), kRobotsFileMode);
    VisitLog(opts.dir).append(LogCaller{0, 0, "krm-sysop robots remove"}, event);
    r.out = wasSeated ? "Slot " + std::to_string(slot) + ": computer commander \"" + name +
                            "\" removed; the slot is free.\n"
                      : "Slot " + std::to_string(slot) +
                            ": its line of robots.cfg removed (it held no commander).\n";
    return r;
  });
}

std::string freeInactive(const std::filesystem::path& dir, GameState& state, int days,
                         std::time_t now, std::vector<std::string>& events) {
  // A count of 0 or less turns the freeing off.
  if (days <= 0 || visitInGame(dir)) return {};
  const std::map<long long, std::time_t> seen = readLastSeen(dir);
  const RobotRoster roster = readRoster(dir);
  // For 30 days the limit lies 2,592,000 seconds before now. The cast comes before the product,
  // which would pass a 32-bit int from 24,856 days on.
  const std::time_t limit = now - static_cast<std::time_t>(days) * 86400;
  std::string out;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = state.players[k];
    if (p.accountId <= 0 || isRobotAccount(roster, p.accountId)) continue;
    const auto it = seen.find(p.accountId);
    // An account without a log time is kept, and so is one last seen exactly at the limit; it must
    // be older to lose its slot.
    if (it == seen.end() || it->second >= limit) continue;
    const std::string name = state.names[k];
    const std::string event =
        freeInState(dir, state, k, "not seen for " + std::to_string(days) + " days");
    // A slot that finds no base place keeps its commander, and the loop still tries the later
    // slots.
    if (event.empty()) continue;
    events.push_back(event);
    out += "Slot " + std::to_string(k) + ": \"" + name + "\" not seen for " + std::to_string(days) +
           " days; the slot is free.\n";
  }
  return out;
}

}  // namespace krm::sysop
