#include "game/menu.h"

#include <array>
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
#include "door/output.h"
#include "door/text_display.h"
#include "game/visit_state.h"
#include "sim/damage.h"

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
constexpr std::string_view kFullChoices = "ABCDFILMNOPRSTQVX!?\"*";
constexpr std::string_view kShortChoices = "DSTPX?Q";

std::string screenPath(const Context& ctx, const char* name) {
  return (ctx.dir / name).string();
}

// One message per cycle, and only when the draw allows it, so that messages trickle in
// during a visit rather than all arriving at the menu's first showing.
void deliverMessage(Visit& visit) {
  Context& ctx = visit.ctx;
  int a = ctx.rng.random(10);
  int b = ctx.rng.random(20);
  if (b <= a) return;
  setColour(ctx.door, 2);
  writeLine(ctx.door, "Message comming in, sir!");
  newLine(ctx.door);
  for (int k = 1; k <= kMessageSlots; ++k) {
    MessageRecord& m = ctx.state.messages[k];
    if (m.recipient != ctx.state.currentPlayer) continue;
    std::string from = m.sender >= 1 && m.sender <= kPlayerSlots ? ctx.state.names[m.sender] : "";
    setColour(ctx.door, 5);
    writeLine(ctx.door, "Message from:  " + from);
    setColour(ctx.door, 1);
    writeLine(ctx.door, m.text);
    m = MessageRecord{};
    pausePrompt(ctx.door);
    newLine(ctx.door);
    --visit.pendingMessages;
    break;
  }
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

// Returns true when the caller chose to leave.
bool dispatch(Context& ctx, char key) {
  switch (key) {
    case 'A':
      alterTurret(ctx);
      break;
    case 'B':
      launchBaseMissile(ctx);
      break;
    case 'C':
      changeCourseSpeed(ctx);
      break;
    case 'D':
      damageControl(ctx);
      break;
    case 'F':
      fireMainGun(ctx);
      break;
    case 'I':
      trackingScan(ctx);
      break;
    case 'L':
      localMap(ctx);
      break;
    case 'M':
      mineArea(ctx);
      break;
    case 'N':
      navComputer(ctx);
      break;
    case 'O':
      launchRisc(ctx);
      break;
    case 'P':
      playerScan(ctx);
      break;
    case 'R':
      radarScan(ctx);
      break;
    case 'S':
      systemsStatusCommand(ctx);
      break;
    case 'T':
      tankStatus(ctx);
      break;
    case 'V':
      viewScores(ctx);
      break;
    case '"':
      sendMessage(ctx);
      break;
    case '*':
      viewStrikes(ctx);
      break;
    case '!':
      destructSequence(ctx);
      break;
    case '?':
      showInstructions(ctx);
      break;
    case 'X':
      ctx.me().expertMode = ctx.me().expertMode == 0 ? 1 : 0;
      break;
    case 'Q':
      setColour(ctx.door, 6);
      write(ctx.door, "Are you sure? (Y/N) ");
      return askYesNo(ctx.door);
    default:
      break;
  }
  return false;
}

}  // namespace

void showOpeningScreens(Context& ctx) {
  clearScreen(ctx.door);
  showTextFile(ctx.door, screenPath(ctx, "credits.tnk"));
  pausePrompt(ctx.door);
  clearScreen(ctx.door);
  showTextFile(ctx.door, screenPath(ctx, "opening.tnk"));
}

bool entryStatus(Visit& visit) {
  Context& ctx = visit.ctx;
  visit.pendingMessages = 0;
  for (int k = 1; k <= kMessageSlots; ++k) {
    if (ctx.state.messages[k].recipient == ctx.state.currentPlayer) ++visit.pendingMessages;
  }
  int occupied = 0;
  for (int i = 1; i <= kPlayerSlots; ++i) {
    if (ctx.state.players[i].accountId > 0) ++occupied;
  }
  visit.gameStarted = occupied >= ctx.settings[Setting::minPlayers];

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
    saveState(ctx);
    return false;
  }
  return true;
}

void showDailyResults(Context& ctx) {
  PlayerRecord& me = ctx.me();
  if (me.resultsSeen != 0) return;
  showTextFile(ctx.door, screenPath(ctx, "result.tnk"));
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
    char key = readChoice(ctx.door, visit.gameStarted ? kFullChoices : kShortChoices);
    if (dispatch(ctx, key)) return;
    if (ctx.door.session.sessionOver) return;
  }
}

}  // namespace krm
