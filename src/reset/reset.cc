#include "reset/reset.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_error.h"
#include "door/format.h"
#include "door/input.h"
#include "door/output.h"
#include "robots/roster.h"
#include "round/round_turn.h"
#include "sim/fresh_slot.h"
#include "sim/new_arena.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/ranking.h"
#include "state/state_files.h"
#include "state/visit_locks.h"
#include "state/visit_log.h"

namespace krm {

namespace {

constexpr const char* kTitle = "KRM-init v 1.40";
constexpr const char* kAnsiClear = "\x1b[2J\x1b[H";

// Ten dots, one for every twenty columns, so the operator sees the map being drawn.
void buildMap(GameState& g, Random& rng, Door& console) {
  write(console, "Resetting Map.");
  drawArenaMap(g, rng, [&](int x) {
    if (x % 20 == 0) write(console, ".");
  });
  newLine(console);
}

// One "o" for every draw that is thrown back.
bool placeSlot(GameState& g, int slot, int spacing, Random& rng, Door& console) {
  return placeArenaSlot(g, slot, spacing, rng, [&] { write(console, "o"); });
}

// The eight files of a new game, in the order the reset writes them: that order, not the
// save's, decides which file a reset that fails part way names.
std::vector<FileImage> newGameImages(GameState g, int16_t today) {
  g.turn.day = today;
  g.turn.resultLog.clear();
  std::vector<FileImage> images = gameImages(g);
  constexpr std::array<std::string_view, 8> kResetOrder = {
      kMessageFile, kNamesFile,      kMapFile,  kPlayersFile,
      kShellFile,   kStrikeListFile, kDateFile, kResultFile,
  };
  auto rank = [&](const FileImage& f) {
    return std::find(kResetOrder.begin(), kResetOrder.end(), f.name) - kResetOrder.begin();
  };
  std::stable_sort(images.begin(), images.end(),
                   [&](const FileImage& a, const FileImage& b) { return rank(a) < rank(b); });
  return images;
}

// With rounds on, the round of the game being replaced goes into the hall of fame as it
// stands. A directory without a whole game to replace (the first reset) has no round to close.
std::optional<FinishedRound> closeRoundOfOldGame(const std::filesystem::path& dir) {
  if (!readRoundRules(dir).on()) return std::nullopt;
  GameState old;
  try {
    loadWorld(dir, old);
  } catch (const IoError&) {
    return std::nullopt;
  }
  if (rankCommanders(old).empty()) return std::nullopt;  // a round nobody fought
  return closeRoundByHand(dir, old, std::time(nullptr));
}

}  // namespace

bool buildNewGame(const Settings& settings, Random& rng, GameState& out, Door& console) {
  out = GameState{};
  buildMap(out, rng, console);

  write(console, "Resetting Players.");
  for (int slot = 1; slot <= kPlayerSlots; ++slot) {
    if (slot % 2 == 0) write(console, ".");
    out.players[slot] = PlayerRecord{};
    if (!placeSlot(out, slot, settings[Setting::baseSpacing], rng, console)) {
      newLine(console);
      return false;
    }
    equipFreshSlot(out, slot, settings);
  }
  newLine(console);

  write(console, "Clearing Shell file...");
  clearArenaStrikes(out);
  newLine(console);
  return true;
}

int runReset(Door& console, Random& rng, const std::filesystem::path& dir, ScreenClear clear) {
  const Settings settings = readSettings(dir);

  // The reset replaces every state file, so a visit that holds the game in memory would
  // write its old world back over the new one. Refuse rather than wait for the caller: while
  // a visit gives an order (the game lock) or waits at its menu (the presence file).
  std::optional<GameLock> lock = GameLock::acquire(dir, 0);
  if (!lock || visitInGame(dir)) {
    writeLine(console, "A visit to the game is in progress; reset refused. Try again later.");
    return kResetRefused;
  }

  // The computer commanders the sysop chose sit in the new game again, in the same slots.
  const RobotRoster roster = readRoster(dir);

  reseedFromClock(rng, console.clock);
  if (clear == ScreenClear::kAnsi) write(console, kAnsiClear);
  writeLine(console, kTitle);
  newLine(console);

  GameState game;
  if (!buildNewGame(settings, rng, game, console)) {
    writeLine(console, "Base spacing (line 3 of tankcfg.cfg) of " +
                           intText(settings[Setting::baseSpacing]) +
                           " km is too large for ten bases.");
    return kResetRefused;
  }
  std::string robotSlots;  // "3, 7"; empty without computer commanders
  for (int slot : seatRoster(game, roster)) {
    robotSlots += (robotSlots.empty() ? "" : ", ") + intText(slot);
  }
  if (!robotSlots.empty()) {
    writeLine(console, "Computer commanders of robots.cfg seated again: slots " + robotSlots);
  }

  writeLine(console, "Are you sure you want to reset the program? (Y/N)");
  const uint8_t key = readKey(console);
  // The console is no caller: when its input ends there is simply no answer, and the
  // operator's screen must still say what became of the reset.
  console.session.sessionOver = false;

  if (key != 'Y' && key != 'y') {
    writeLine(console, "Aborted!");
    return 0;
  }
  recoverCommit(dir);
  std::optional<FinishedRound> closed;
  try {
    closed = closeRoundOfOldGame(dir);
  } catch (const IoError& e) {
    writeLine(console, std::string("The round cannot be closed into the hall of fame (") +
                           e.what() + "); reset refused.");
    return kResetRefused;
  }
  commitFiles(dir, newGameImages(game, static_cast<int16_t>(console.clock.now().dayOfMonth)));
  VisitLog(dir).append(LogCaller{0, 0, "krm-init"},
                       robotSlots.empty() ? "reset: a new game"
                                          : "reset: a new game; computer commanders of "
                                            "robots.cfg seated again in slots " +
                                                robotSlots);
  if (closed) {
    const std::string line = "Round " + intText(closed->round) + " closed into " + kHallOfFameFile +
                             "; round " + intText(closed->round + 1) + " begins";
    VisitLog(dir).append(LogCaller{0, 0, "krm-init"}, line);
    writeLine(console, line + ".");
  }
  writeLine(console, "Complete!");
  return 0;
}

int runReset(Door& console, Random& rng, const std::filesystem::path& dir) {
  return runReset(console, rng, dir,
                  isatty(STDOUT_FILENO) == 1 ? ScreenClear::kAnsi : ScreenClear::kNone);
}

}  // namespace krm
