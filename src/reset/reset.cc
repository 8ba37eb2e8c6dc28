#include "reset/reset.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/format.h"
#include "door/input.h"
#include "door/output.h"
#include "robots/roster.h"
#include "sim/fresh_slot.h"
#include "state/codecs.h"
#include "state/game_lock.h"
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
  for (int x = 1; x <= kArenaSize; ++x) {
    if (x % 20 == 0) write(console, ".");
    for (int y = 1; y <= kArenaSize; ++y) {
      g.map.set(x, y, static_cast<uint8_t>(kGroundLight + rng.random(3)));
    }
  }
  newLine(console);
}

// Draws base and tank cells until both are open ground and the base keeps its distance, one
// "o" for every draw that is thrown back. False when the bound runs out first.
bool placeSlot(GameState& g, int slot, int spacing, Random& rng, Door& console) {
  for (int draw = 0; draw < kPlacementDrawLimit; ++draw) {
    if (drawSlotPlace(g, slot, rng) && baseSpacingOk(g, slot, spacing)) return true;
    write(console, "o");
  }
  return false;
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

}  // namespace

bool baseSpacingOk(const GameState& state, int slot, int spacing) {
  if (slot < 1 || slot > kPlayerSlots) return false;
  const PlayerRecord& me = state.players[slot];
  bool ok = true;
  for (int j = 1; j < slot; ++j) {
    const PlayerRecord& other = state.players[j];
    const int32_t dx = int32_t{other.baseX} - me.baseX;
    const int32_t dy = int32_t{other.baseY} - me.baseY;
    const long d = std::lround(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (d < spacing) ok = false;
  }
  return ok;
}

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
  out.strikes.fill(ShellRecord{});
  out.turn.strikeList.fill(0);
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
  commitFiles(dir, newGameImages(game, static_cast<int16_t>(console.clock.now().dayOfMonth)));
  VisitLog(dir).append(LogCaller{0, 0, "krm-init"},
                       robotSlots.empty() ? "reset: a new game"
                                          : "reset: a new game; computer commanders of "
                                            "robots.cfg seated again in slots " +
                                                robotSlots);
  writeLine(console, "Complete!");
  return 0;
}

int runReset(Door& console, Random& rng, const std::filesystem::path& dir) {
  return runReset(console, rng, dir,
                  isatty(STDOUT_FILENO) == 1 ? ScreenClear::kAnsi : ScreenClear::kNone);
}

}  // namespace krm
