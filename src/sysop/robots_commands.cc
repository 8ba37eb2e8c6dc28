/*
 * Seats, lists and switches the computer commanders, and runs the nightly maintenance. The
 * commands that write first take the game through lockGame and return at once when it gives none;
 * the list decodes its own copy. A commander lives in two places, the roster entry and the slot in
 * the game state, and is treated as present only when seated() accepts the pair. Changes to the
 * state are made in memory and saved by commitFiles; the log lines for seated and freed slots, and
 * then the bulletins, come after that save.
 */
#include "sysop/robots_commands.h"

#include <optional>

#include "base/atomic_file.h"
#include "base/io_error.h"
#include "robots/robot_turn.h"
#include "state/game_lock.h"
#include "state/seating.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "state/visit_log.h"
#include "sysop/bulletin.h"
#include "sysop/free_slot.h"
#include "sysop/game_files.h"
#include "sysop/locked_game.h"
#include "sysop/roster.h"

namespace krm::sysop {

// Takes the line number as the slot number, so it relies on one head line followed by the slots in
// order. A last line without a line end is handled too, and gets one.
std::string markRobots(const std::string& slotList, const RobotRoster& roster,
                       const GameState& state) {
  std::string out;
  int line = 0;  // 0 is the head line, then one per slot
  for (size_t pos = 0; pos < slotList.size();) {
    const size_t end = slotList.find('\n', pos);
    std::string text = slotList.substr(pos, end - pos);
    pos = end == std::string::npos ? slotList.size() : end + 1;
    const RobotEntry* e = roster.find(line);
    // A leftover entry whose slot does not hold its account stays unmarked. The mark reads
    // "[computer, LEVEL]", or "[computer, LEVEL, off]" for a commander that is switched off.
    if (line > 0 && e != nullptr && seated(state, *e)) {
      text += std::string("  [computer, ") + levelName(e->level) + (e->on ? "]" : ", off]");
    }
    out += text + "\n";
    ++line;
  }
  return out;
}

CommandResult robotsAddCommand(const ReadOptions& opts, int count, RobotLevel level) {
  return guarded([&]() -> CommandResult {
    CommandResult r;
    std::optional<LockedGame> g = lockGame(opts, r);
    if (!g) return r;
    RobotRoster roster = readRoster(opts.dir);
    std::vector<int> slots;
    // Gathers free slots from 1 upward and stops at count. With slots 2, 5 and 6 free, a count of
    // 2 takes 2 and 5; a count of 4 finds three, and the command ends before anything is changed.
    for (int k = 1; k <= kPlayerSlots && static_cast<int>(slots.size()) < count; ++k) {
      if (g->state.players[k].accountId == 0) slots.push_back(k);
    }
    if (static_cast<int>(slots.size()) < count) {
      return failure(kExitFindings, std::to_string(slots.size()) +
                                        " slot(s) are free; nothing added (ask for at most that)");
    }
    for (int k : slots) {
      // A free slot may still have an old roster entry; dropping it first keeps one entry per
      // slot.
      std::erase_if(roster.entries, [k](const RobotEntry& e) { return e.slot == k; });
      roster.entries.push_back({k, level, true});
      takeSeat(g->state, k, robotAccount(k), robotName(g->state, k));
      r.out += "Slot " + std::to_string(k) + ": \"" + g->state.names[k] + "\", " +
               levelName(level) + ", account " + std::to_string(robotAccount(k)) + "\n";
    }
    std::sort(roster.entries.begin(), roster.entries.end(),
              [](const RobotEntry& a, const RobotEntry& b) { return a.slot < b.slot; });
    // The roster first: an entry whose slot does not hold its account yet counts for nothing,
    // so a crash between the two writes leaves no commander half made.
    krm::writeFileAtomically(opts.dir / kRobotsFile, formatRoster(roster), kRobotsFileMode);
    g->state.currentPlayer = 0;
    commitFiles(opts.dir, saveImages(g->state));
    // Logged after the save, so the log names only seats that were stored.
    VisitLog log(opts.dir);
    for (int k : slots) {
      log.append(LogCaller{0, 0, "krm-sysop robots add"},
                 "slot " + std::to_string(k) + " seated: \"" + g->state.names[k] + "\", " +
                     levelName(level) + ", account " + std::to_string(robotAccount(k)));
    }
    refreshBulletins(opts.dir, g->state);
    return r;
  });
}

CommandResult robotsListCommand(const ReadOptions& opts) {
  return guarded([&]() -> CommandResult {
    // A read, as the other views are: under the shared lock, changing nothing.
    const std::optional<GameFiles> files = readGameFilesLocked(opts.dir, opts.waitSeconds);
    if (!files) return busy(opts);
    GameState state;
    const std::string problem = decodeGame(*files, state);
    if (!problem.empty()) {
      return failure(kExitFindings,
                     opts.dir.string() + ": " + problem + " (krm-sysop check tells more)");
    }
    const RobotRoster roster = readRosterForView(opts.dir);
    CommandResult r{0, markRobots(renderSlotList(state), roster, state), ""};
    // Roster problems do not stop the view: the list still goes out with exit code 0, and the
    // problems go to err.
    for (const std::string& p : roster.problems) {
      r.err += "krm-sysop: " + std::string(kRobotsFile) + ": " + p + "\n";
    }
    return r;
  });
}

CommandResult robotsSwitchCommand(const ReadOptions& opts, int slot, bool on) {
  return guarded([&]() -> CommandResult {
    CommandResult r;
    std::optional<LockedGame> g = lockGame(opts, r);
    if (!g) return r;
    RobotRoster roster = readRoster(opts.dir);
    auto it = std::find_if(roster.entries.begin(), roster.entries.end(),
                           [slot](const RobotEntry& e) { return e.slot == slot; });
    if (it == roster.entries.end() || !seated(g->state, *it)) {
      return failure(kExitFindings, "slot " + std::to_string(slot) +
                                        " holds no computer commander (krm-sysop robots list)");
    }
    // Only the roster file is rewritten; the game state is not saved, so the seat and the tank
    // stay as they are.
    it->on = on;
    krm::writeFileAtomically(opts.dir / kRobotsFile, formatRoster(roster), kRobotsFileMode);
    r.out = "Slot " + std::to_string(slot) + ": \"" + g->state.names[slot] + "\" " +
            (on ? "takes its turns again.\n" : "is off; its tank stays in the game, idle.\n");
    return r;
  });
}

CommandResult maintCommand(const ReadOptions& opts, const Clock& clock, std::time_t now) {
  return guarded([&]() -> CommandResult {
    CommandResult r;
    std::optional<LockedGame> g = lockGame(opts, r);
    if (!g) return r;
    VisitLog log(opts.dir);
    const LogCaller who{0, 0, "krm-sysop maint"};
    // Absent callers leave first, so that the turn and the bulletins see their slots free.
    std::vector<std::string> freed;
    const BulletinConfig config = readGameConfig(opts.dir);
    // Frees slots in memory and collects their log lines in freed. Both wait for one of the two
    // saves below.
    r.out = freeInactive(opts.dir, g->state, config.freeAfterDays, now, freed);
    const int today = clock.now().dayOfMonth;
    // The day of the month kept with the turn decides whether one is due: a stored 24 on the 24th
    // means it has run. A save is then needed only if callers were freed, but the bulletins are
    // written either way.
    if (storedDay(g->state.turn) == today) {
      if (!freed.empty()) {
        g->state.currentPlayer = 0;
        commitFiles(opts.dir, saveImages(g->state));
        for (const std::string& e : freed) log.append(who, e);
      }
      refreshBulletins(opts.dir, g->state, now);
      r.out += "Today's daily turn has already run (day " + std::to_string(today) +
               "); the bulletins are written.\n";
      return r;
    }
    const Settings settings = readSettings(opts.dir);
    Random rng(Random::kDoorSeed);
    World world(g->state, settings, rng, clock);
    // The turn's marks are ignored here. Its messages go to the log and to err as they come,
    // before the save, unlike the freed lines.
    runDailyTurnAndRobots(
        world, opts.dir, [](TurnMark) {},
        [&](std::string_view e) {
          log.append(who, e);
          r.err += "krm-sysop: " + std::string(e) + "\n";
        });
    g->state.currentPlayer = 0;
    commitFiles(opts.dir, saveImages(g->state));
    g->state.turn.pending = false;
    for (const std::string& e : freed) log.append(who, e);
    log.append(who, "daily turn run");
    refreshBulletins(opts.dir, g->state, now);
    r.out += "Daily turn of day " + std::to_string(today) + " run and saved.\n";
    return r;
  });
}

}  // namespace krm::sysop
