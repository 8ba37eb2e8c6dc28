// The number entries of the commands: an empty entry aborts, anything but a whole number is
// asked again.
#pragma once

#include <optional>
#include <string>

#include "commands/context.h"

namespace krm {

// The result of reading one entry with readLine (upper-casing on).
struct Entry {
  bool empty = true;               // <Enter> alone (or the visit is over): abort the command
  std::optional<long long> value;  // the number, when the entry is one
};

Entry readNumberEntry(Context& ctx, int maxLength);

// True when the entry is a whole number from lo to hi.
bool entryWithin(const Entry& entry, long long lo, long long hi);

}  // namespace krm
