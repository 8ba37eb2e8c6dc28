// Damage control (D): the day's repair order, raised one level a key, within the crew's capacity.
//
// The order's rules stand apart from its screens, so that a computer commander's order, given
// as runs of keys, follows them exactly without drawing the systems status at every key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "commands/context.h"

namespace krm {

void damageControl(Context& ctx);  // D

// The raises that one repair order can make for this tank now.
int16_t repairCapacity(const World& world, const PlayerRecord& me);

// The keys of damage control's prompt: a system's repair key, or Q.
constexpr std::string_view kRepairOrderKeys = "MDERINTCQS";

// A repair order between two of its prompts. Before each prompt a pass charges the raise of
// the last key against the capacity, or takes it back for nothing: when the raise found its
// level at the top of the byte, or when a level (the first in the systems' order) stands above
// its full level, which the pass lowers by one.
struct RepairOrder {
  int16_t left = 0;        // the raises the crew can still make, as the prompt tells them
  bool raised = false;     // the last key was a system's: its raise is charged at the next pass
  bool blocked = false;    // that raise found its level at 255 and raised nothing
  bool anyChoice = false;  // a key was taken
  bool quit = false;       // Q ended the order
  bool aborted = false;    // Q was the first key: nothing is locked in
  bool operator==(const RepairOrder&) const = default;
};

// The line that damage control shows instead of a repair order, or "" when one may be given.
std::string_view repairRefusal(const PlayerRecord& me);
RepairOrder startRepairOrder(const World& world, const PlayerRecord& me);
// The pass before a prompt; true when it took the last raise back.
bool settleRepairs(RepairOrder& order, PlayerRecord& me, const Settings& settings);
// After a pass: true when the order asks for another key.
bool repairKeyDue(const RepairOrder& order);
// One key of kRepairOrderKeys at the prompt.
void takeRepairKey(RepairOrder& order, PlayerRecord& me, char key);
// Ends the order, locking the repairs in unless it was aborted; true when they are locked in.
bool finishRepairOrder(const RepairOrder& order, PlayerRecord& me);

// One key pressed count times in a row at damage control's prompt.
struct RepairKeys {
  char key = 'Q';
  int count = 1;
  bool operator==(const RepairKeys&) const = default;
};

// Types the keys into a repair order on the current player's tank, leaving the tank exactly as
// typing them at damage control's prompt would, without the screens, in time bounded by what
// the keys change rather than by their number: once a key leaves the order and the levels as
// they were, the rest of its run would too, and is passed over. True when the order took every
// key and ended with the last of them; false when it ended before the last key (the rest is
// not taken) or asked for one more, which ends it as a dropped line does, as on Q.
bool typeRepairKeys(const World& world, PlayerRecord& me, std::span<const RepairKeys> keys);

}  // namespace krm
