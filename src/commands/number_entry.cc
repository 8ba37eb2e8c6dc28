#include "commands/number_entry.h"

#include <string>

#include "door/format.h"
#include "door/input.h"

namespace krm {

Entry readNumberEntry(Context& ctx, int maxLength) {
  Entry entry;
  // Once the visit is over every prompt counts as <Enter>, so no command keeps asking again.
  if (ctx.door.session.sessionOver) return entry;
  std::string text;
  readLine(ctx.door, text, maxLength, true);
  // The line typed while the visit ran out is still taken: only later prompts are empty.
  if (text.empty()) return entry;
  entry.empty = false;
  entry.value = parseWholeNumber(text);
  return entry;
}

bool entryWithin(const Entry& entry, long long lo, long long hi) {
  return entry.value.has_value() && *entry.value >= lo && *entry.value <= hi;
}

}  // namespace krm
