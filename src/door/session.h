// The door session: the caller's drop parameters, the session clock and the end-of-visit flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "door/terminal.h"

namespace krm {

struct Session {
  int16_t callerAccount = 0;
  std::string callerName;  // at most 25 characters
  uint8_t screenWidth = 80;
  bool ansiEnabled = false;
  bool sessionOver = false;
  double sessionStart = 0;
  double secondsAllowed = 0;
  bool timeShown = false;
};

// Everything that talks to the caller: the session plus the link and the clock it runs on.
struct Door {
  Door(Terminal& t, Clock& c) : term(t), clock(c) {}
  Session session;
  Terminal& term;
  Clock& clock;
};

// The width that screens are laid out in. The text display needs two columns to make progress;
// a width of 0 or 1 would print empty lines until the caller stops it, so it reads as 80.
constexpr uint8_t screenColumns(uint8_t width) {
  return width < 2 ? 80 : width;
}

// Parses the drop parameters (args excludes the program name) and starts the session clock.
// Returns false after writing "Missing parameter!" when fewer than five were given; the
// program must then end with exit code 0 without touching any file.
bool readCommandLine(Door& door, const std::vector<std::string>& args);

double clockSeconds(Door& door);
double secondsLeft(Door& door);
void showTimeLeft(Door& door);

}  // namespace krm
