// The door's own notices (a busy game, an idle caller, the time running out): one-line
// texts wrapped at blanks to the caller's screen width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/session.h"

namespace krm {

// The text in lines of at most width - 1 characters (so that no line makes the caller's
// terminal wrap), broken at blanks; a word longer than that is cut.
std::vector<std::string> wrapNotice(std::string_view text, int width);

// writeLine of every wrapped line, handed on to the caller at once.
void writeNotice(Door& door, std::string_view text);

}  // namespace krm
