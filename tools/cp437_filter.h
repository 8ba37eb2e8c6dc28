// Turns the door's code page 437 output into UTF-8 for a local terminal.
//
// A BBS terminal draws bytes above 127 from code page 437 (the map's ground shading, box
// lines) and clears its screen on a form feed. A modern terminal reads UTF-8 and takes a form
// feed as a line feed, so the filter sends each graphic byte as its UTF-8 character and a form
// feed as "cursor home, erase screen". Every other control byte, and so every ANSI colour
// escape, passes unchanged.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace krm {

// What the terminal gets for each byte the door sends.
using Cp437Table = std::array<std::string, 256>;

// What a form feed becomes: cursor home, then erase the whole screen.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// Builds the table with the C library's iconv. Empty when the library has no code page 437.
std::optional<Cp437Table> makeCp437Table();

// The UTF-8 text for a run of door output. Code page 437 has one byte per character, so any
// run can be translated on its own, whatever was cut off before it.
std::string toUtf8(const Cp437Table& table, std::string_view bytes);

}  // namespace krm
