// Output to the caller. Every operation sends nothing once the session is over.
#pragma once

#include <string>
#include <string_view>

#include "door/session.h"

namespace krm {

// Sends at most the first 160 bytes of text; the colour-0 escape goes before every LF.
void write(Door& door, std::string_view text);
void writeLine(Door& door, std::string_view text);
void newLine(Door& door);
std::string colourCode(const Door& door, int n);
// The ANSI escape of the door's colour n (ESC "[" n + 31 "m"), whatever the caller's terminal.
std::string ansiColourCode(int n);
void setColour(Door& door, int n);
// A form feed to the caller. There is no local screen besides the caller's link.
void clearScreen(Door& door);

}  // namespace krm
