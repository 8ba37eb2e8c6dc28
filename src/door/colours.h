// The door's colour numbers, as colourCode (door/output.h) and the bulletins take them: colour n
// is the ANSI foreground ESC "[" n + 31 "m".
#pragma once

namespace krm::colour {

constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kYellow = 2;
constexpr int kBlue = 3;
constexpr int kMagenta = 4;
constexpr int kCyan = 5;
constexpr int kWhite = 6;

}  // namespace krm::colour
