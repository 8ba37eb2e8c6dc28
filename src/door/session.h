// The door session: the caller's drop parameters, the session clock and the end-of-visit flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "door/terminal.h"

namespace krm {

// Why the session went over; the first cause is kept.
enum class SessionEnd { kNone, kHangUp, kIdle, kTimeUsedUp };

struct Session {
  int16_t callerAccount = 0;
  std::string callerName;  // at most 25 characters
  uint8_t screenWidth = 80;
  bool ansiEnabled = false;
  bool sessionOver = false;
  double sessionStart = 0;
  double secondsAllowed = 0;
  bool timeShown = false;
  SessionEnd ended = SessionEnd::kNone;
};

// The longest a prompt waits for a key before the visit ends (0: no limit), by default.
constexpr double kDefaultIdleSeconds = 300;

struct Door;

// Looked at every `everySeconds` while a prompt waits for a key; check may end the wait, and
// whatever the prompt was part of, by throwing.
struct KeyWaitWatch {
  virtual ~KeyWaitWatch() = default;
  virtual void check(Door& door) = 0;
  double everySeconds = 1;
};

// Everything that talks to the caller: the session plus the link and the clock it runs on.
struct Door {
  Door(Terminal& t, Clock& c) : term(t), clock(c) {}
  Session session;
  Terminal& term;
  Clock& clock;
  double idleLimitSeconds = kDefaultIdleSeconds;  // at every prompt; 0: no limit
  bool timeWarned = false;                        // the time-nearly-up line was shown
  int noticesShown = 0;                           // lines the door put in the middle of a prompt
  KeyWaitWatch* watch = nullptr;  // while set, looked at during every wait for a key
  // Above 0 while the door waits for a key or speaks on its own account (its notices, a line
  // shown again after one), apart from what the command in progress does: see DoorAside.
  int aside = 0;
};

// Marks a stretch of the door's own doing: a key wait with whatever it shows and the clock
// readings it takes. An order's tape (order_tape.h) leaves it out, as a replay has none of it.
class DoorAside {
 public:
  explicit DoorAside(Door& door) : door_(door) { ++door_.aside; }
  ~DoorAside() { --door_.aside; }
  DoorAside(const DoorAside&) = delete;
  DoorAside& operator=(const DoorAside&) = delete;

 private:
  Door& door_;
};

// What a door carries from one prompt to the next besides its link and clock: the session,
// the limits and the warnings given. Copied into a door that runs one order on another link
// and back out of it.
void copyDoorMarks(Door& to, const Door& from);

// Sets sessionOver, keeping the first reason given.
void endSession(Door& door, SessionEnd why);
// The time is used up: "Time expired." after a blank line, then the session is over.
void expireTime(Door& door);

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
