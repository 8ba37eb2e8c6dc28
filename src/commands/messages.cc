/*
 * Lets one commander leave a short text for another and prints every slot's score. A message is
 * addressed by name, the name is turned into a slot number, and the text goes into the first free
 * entry of a fixed table in the shared game state, where recipient 0 marks an entry as free.
 * Nothing is stored until both prompts have been answered, so an abort at either leaves the table
 * as it was.
 */
#include "commands/messages.h"

#include <string>

#include "door/format.h"
#include "door/input.h"
#include "door/output.h"
#include "state/codecs.h"

namespace krm {

namespace {

constexpr int kRecipientMaxLength = 20;
constexpr int kNameColumn = 25;
constexpr int kScoreColumn = 10;

}  // namespace

// Gives 0 when no name matches, so callers must test for that before using the result as an index.
// An empty name would match a slot whose name is empty; sendMessage returns on empty input before
// it gets here.
int findPlayerByName(const Context& ctx, const std::string& name) {
  // Only the case is forgiven; a stray blank is a different commander. A later slot with the
  // same name wins.
  const std::string wanted = upperCase(name);
  int found = 0;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (wanted == upperCase(ctx.state.names[k])) found = k;
  }
  return found;
}

void sendMessage(Context& ctx) {
  Door& door = ctx.door;
  newLine(door);
  setColour(door, 5);
  write(door, "Send message to who?  (Enter aborts) > ");
  setColour(door, 1);
  std::string input;
  readLine(door, input, kRecipientMaxLength, false);
  newLine(door);
  if (input.empty()) return;

  const int k = findPlayerByName(ctx, input);
  if (k < 1) {
    setColour(door, 2);
    writeLine(door, "Nobody by that name, sir.");
    return;
  }

  newLine(door);
  setColour(door, 1);
  writeLine(door, "Enter message text up to 80 characters.");
  setColour(door, 2);
  readLine(door, input, static_cast<int>(kMessageTextMax), false);
  newLine(door);
  if (input.empty()) return;

  // Setting the recipient is what claims an entry. The loop runs to its end only when no entry is
  // free, and the text just typed is then dropped.
  for (int i = 1; i <= kMessageSlots; ++i) {
    MessageRecord& m = ctx.state.messages[i];
    if (m.recipient != 0) continue;
    m.recipient = static_cast<uint8_t>(k);
    m.sender = static_cast<uint8_t>(ctx.state.currentPlayer);
    m.text = input.substr(0, kMessageTextMax);
    newLine(door);
    writeLine(door, "Sending message, sir.");
    return;
  }
  setColour(door, 6);
  writeLine(door, "All communication channels are full, sir!");
}

void viewScores(Context& ctx) {
  Door& door = ctx.door;
  newLine(door);
  for (int k = 1; k <= kPlayerSlots; ++k) {
    writeLine(door, padRight(ctx.state.names[k], kNameColumn) +
                        padLeft(formatNumber(ctx.state.players[k].score), kScoreColumn));
  }
  newLine(door);
}

}  // namespace krm
