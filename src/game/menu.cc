#include "game/menu.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/damage_control.h"
#include "commands/gunnery.h"
#include "commands/local_map.h"
#include "commands/messages.h"
#include "commands/navigation.h"
#include "commands/ordnance.h"
#include "commands/sensors.h"
#include "commands/systems_status.h"
#include "door/format.h"
#include "door/input.h"
#include "door/notice.h"
#include "door/output.h"
#include "door/text_display.h"
#include "game/game_session.h"
#include "game/shared_order.h"
#include "sim/damage.h"
#include "state/seating.h"
#include "state/state_files.h"

namespace krm {

namespace {

constexpr std::array<std::string_view, 7> kFullMenu = {
    "[A]lter Turret    [B]ase Missle Attack  [C]hange Course/Speed",
    "[D]amage Control  [F]ire Main Gun       [I]TS",
    "[L]ocal Map       [M]ine Area           [N]avCPU",
    "[O] Launch RISC   [R]adar Scan          [S]ystems Status",
    "[T]ank Status     [P]layer Scan         [X]pert",
    "[?] Help          [V]iew Scores         [!] Destruct/Abort",
    "[\"] Send Message  [*] View Strikes      [Q]uit",
};

constexpr std::array<std::string_view, 4> kShortMenu = {
    "[D]amage Control   [S]ystem Status.",
    "[T]ank Status.     [P]layer Scan",
    "[X]-pert toggle    [?] Instructions.",
    "[Q]uit.",
};

constexpr std::string_view kFullKeys = "[A,B,C,D,F,I,L,M,N,O,P,R,S,T,V,Q,X,!,?,\",*] > ";
constexpr std::string_view kShortKeys = "[D,S,T,P,X,?,Q] > ";

std::string screenPath(const Context& ctx, const char* name) {
  return (ctx.dir / name).string();
}

// One message per cycle, and only when the draw allows it, so that messages trickle in
// during a visit rather than all arriving at the menu's first showing.
// A message for the caller taken out of the world: who sent it and its text.
struct Delivery {
  std::string from;
  std::string text;
};

std::optional<Delivery> takeMessage(GameState& state) {
  for (int k = 1; k <= kMessageSlots; ++k) {
    MessageRecord& m = state.messages[k];
    if (m.recipient != state.currentPlayer) continue;
    Delivery d{m.sender >= 1 && m.sender <= kPlayerSlots ? state.names[m.sender] : "", m.text};
    m = MessageRecord{};
    return d;
  }
  return std::nullopt;
}

// Runs change, which waits for no key, on the world as last committed under the game lock, and
// commits what it changed before the lock goes; without a shared game, just runs it.
template <typename Change>
void underLock(Visit& visit, Change change) {
  if (!visit.game) {
    change();
    return;
  }
  Context& ctx = visit.ctx;
  GameSession& game = *visit.game;
  lockForOrder(ctx.door, game);
  if (refreshWorld(ctx, game)) visit.pendingMessages = messagesForCaller(ctx.state);
  change();
  commitChanges(ctx, game);
  unlockGame(game);
}

// One message per cycle, and only when the draw allows it, so that messages trickle in
// during a visit rather than all arriving at the menu's first showing.
void deliverMessage(Visit& visit) {
  Context& ctx = visit.ctx;
  int a = ctx.rng.random(10);
  int b = ctx.rng.random(20);
  if (b <= a) return;
  std::optional<Delivery> message;
  underLock(visit, [&] { message = takeMessage(ctx.state); });
  setColour(ctx.door, 2);
  writeLine(ctx.door, "Message comming in, sir!");
  newLine(ctx.door);
  if (!message) return;
  setColour(ctx.door, 5);
  writeLine(ctx.door, "Message from:  " + message->from);
  setColour(ctx.door, 1);
  writeLine(ctx.door, message->text);
  pausePrompt(ctx.door);
  newLine(ctx.door);
  --visit.pendingMessages;
}

// Returns false when the loop must end before a key is read (the caller's time ran out).
bool showMenu(Visit& visit) {
  Context& ctx = visit.ctx;
  if (ctx.me().expertMode != 0) {
    setColour(ctx.door, 2);
    showTimeLeft(ctx.door);
    if (ctx.door.session.sessionOver) return false;
    write(ctx.door, visit.gameStarted ? kFullKeys : kShortKeys);
    return true;
  }
  if (visit.gameStarted) {
    for (std::string_view line : kFullMenu) {
      setColour(ctx.door, 6);
      writeLine(ctx.door, line);
    }
  } else {
    for (std::string_view line : kShortMenu) {
      setColour(ctx.door, 6);
      writeLine(ctx.door, line);
    }
  }
  setColour(ctx.door, 2);
  showTimeLeft(ctx.door);
  if (ctx.door.session.sessionOver) return false;
  write(ctx.door, "Choice > ");
  return true;
}

// A command of the menu: its key, what it does (true when the caller chose to leave), and
// whether it is open before the game has started.
struct MenuCommand {
  char key;
  bool (*run)(Context&);
  bool beforeStart;
};

template <void (*command)(Context&)>
bool runCommand(Context& ctx) {
  command(ctx);
  return false;
}

bool toggleExpertMode(Context& ctx) {
  ctx.me().expertMode = ctx.me().expertMode == 0 ? 1 : 0;
  return false;
}

bool askToQuit(Context& ctx) {
  setColour(ctx.door, 6);
  write(ctx.door, "Are you sure? (Y/N) ");
  return askYesNo(ctx.door);
}

constexpr std::array<MenuCommand, 21> kMenuCommands = {{
    {'A', runCommand<alterTurret>, false},
    {'B', runCommand<launchBaseMissile>, false},
    {'C', runCommand<changeCourseSpeed>, false},
    {'D', runCommand<damageControl>, true},
    {'F', runCommand<fireMainGun>, false},
    {'I', runCommand<trackingScan>, false},
    {'L', runCommand<localMap>, false},
    {'M', runCommand<mineArea>, false},
    {'N', runCommand<navComputer>, false},
    {'O', runCommand<launchRisc>, false},
    {'P', runCommand<playerScan>, true},
    {'R', runCommand<radarScan>, false},
    {'S', runCommand<systemsStatusCommand>, true},
    {'T', runCommand<tankStatus>, true},
    {'V', runCommand<viewScores>, false},
    {'Q', askToQuit, true},
    {'X', toggleExpertMode, true},
    {'!', runCommand<destructSequence>, false},
    {'?', runCommand<showInstructions>, true},
    {'"', runCommand<sendMessage>, false},
    {'*', runCommand<viewStrikes>, false},
}};

// The keys that the menu takes, before or after the game has started.
std::string allowedKeys(bool gameStarted) {
  std::string keys;
  for (const MenuCommand& c : kMenuCommands) {
    if (gameStarted || c.beforeStart) keys += c.key;
  }
  return keys;
}

// Returns true when the caller chose to leave.
bool dispatch(Context& ctx, char key) {
  for (const MenuCommand& c : kMenuCommands) {
    if (c.key == key) return c.run(ctx);
  }
  return false;
}

// Runs the menu's order for key; true when the caller chose to leave. In a shared game the
// dialogue runs without the lock and the order is committed after it (shared_order.h).
bool runOrder(Visit& visit, char key) {
  if (!visit.game) return dispatch(visit.ctx, key);
  const OrderOutcome outcome = runSharedOrder(
      visit.ctx, *visit.game, [key](Context& onTape) { return dispatch(onTape, key); });
  if (outcome.reread) visit.pendingMessages = messagesForCaller(visit.ctx.state);
  return outcome.result;
}

}  // namespace

void showOpeningScreens(Context& ctx) {
  clearScreen(ctx.door);
  showTextFile(ctx.door, screenPath(ctx, "credits.tnk"));
  pausePrompt(ctx.door);
  clearScreen(ctx.door);
  showTextFile(ctx.door, screenPath(ctx, "opening.tnk"));
}

int16_t messagesForCaller(const GameState& state) {
  int16_t count = 0;
  for (int k = 1; k <= kMessageSlots; ++k) {
    if (state.messages[k].recipient == state.currentPlayer) ++count;
  }
  return count;
}

bool entryStatus(Visit& visit) {
  Context& ctx = visit.ctx;
  visit.pendingMessages = messagesForCaller(ctx.state);
  visit.gameStarted = gameStarted(ctx.state, ctx.settings);

  PlayerRecord& me = ctx.me();
  if (me.baseX == 0) {
    setColour(ctx.door, 6);
    writeLine(ctx.door, "Your base has been destroyed!");
  }
  if (me.tankX == 0) {
    setColour(ctx.door, 6);
    writeLine(ctx.door, "Your tank has been destroyed!");
    me.expertMode = 1;
    viewScores(ctx);
    return false;
  }
  return true;
}

void showDailyResults(Context& ctx) {
  PlayerRecord& me = ctx.me();
  if (me.resultsSeen != 0) return;
  showTextFile(ctx.door, screenPath(ctx, kResultFile));
  me.resultsSeen = 1;
  pausePrompt(ctx.door);
  reportDailySystemChecks(ctx);
}

void reportDailySystemChecks(Context& ctx) {
  for (const char* report : dailySystemChecks(ctx)) {
    writeLine(ctx.door,
              colourCode(ctx.door, 2) + "Fizzzzzle!  " + colourCode(ctx.door, 6) + "POP!");
    writeLine(ctx.door, report);
  }
}

void showInstructions(Context& ctx) {
  clearScreen(ctx.door);
  showTextFile(ctx.door, screenPath(ctx, "Instruct.tnk"));
  if (ctx.me().expertMode == 0) pausePrompt(ctx.door);
}

void commandMenu(Visit& visit) {
  Context& ctx = visit.ctx;
  for (;;) {
    newLine(ctx.door);
    newLine(ctx.door);
    if (visit.pendingMessages > 0) deliverMessage(visit);
    if (!visit.gameStarted) {
      setColour(ctx.door, 6);
      writeLine(ctx.door, "A minimum of " + formatNumber(ctx.settings[Setting::minPlayers]) +
                              " players are needed to start!");
      newLine(ctx.door);
    }
    if (!showMenu(visit)) return;
    const char key = readChoice(ctx.door, allowedKeys(visit.gameStarted));
    if (runOrder(visit, key)) return;
    if (ctx.door.session.sessionOver) return;
  }
}

}  // namespace krm
