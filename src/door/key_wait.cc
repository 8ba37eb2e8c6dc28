#include "door/key_wait.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "door/format.h"
#include "door/notice.h"
#include "door/output.h"

namespace krm {

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kForever = std::numeric_limits<double>::infinity();

// "5 minutes", "60 seconds", "1 second".
std::string spanText(double seconds) {
  long long s = std::llround(std::max(0.0, seconds));
  if (s >= 120 && s % 60 == 0) return intText(s / 60) + " minutes";
  return intText(s) + (s == 1 ? " second" : " seconds");
}

// The caller may be in the middle of a line: the notice starts on a line of its own.
void notice(Door& door, const std::string& text) {
  newLine(door);
  writeNotice(door, text);
  ++door.noticesShown;
}

}  // namespace

double idleWarningLead(double idleLimitSeconds) {
  return std::min(60.0, idleLimitSeconds / 4);
}

int waitForByte(Door& door) {
  const DoorAside aside(door);
  Session& s = door.session;
  if (s.sessionOver) {
    // Nobody waits for an answer any more: a key already there is taken, none is waited for.
    int byte = door.term.readByteWithin(0);
    return byte == Terminal::kNoByteYet ? -1 : byte;
  }
  const double idleLimit = door.idleLimitSeconds > 0 ? door.idleLimitSeconds : kForever;
  const double warnAfter = idleLimit - idleWarningLead(idleLimit);
  // The time limit is watched from the first menu on; before it a visit runs as it always
  // did, and the menu's own look at the clock ends a visit that came in without time.
  const bool timeWatched = s.timeShown;
  const bool timeWarningDue = timeWatched && s.secondsAllowed > kTimeWarningSeconds;
  bool idleWarned = false;
  double waited = 0;  // seconds of this wait, as the clock counts them
  double last = clockSeconds(door);
  for (;;) {
    // Limits are only looked at when no key is there: a key typed ahead is always taken.
    double next = (idleWarned ? idleLimit : warnAfter) - waited;
    if (timeWatched) {
      const double left = secondsLeft(door);
      next = std::min(next, left + 0.01);  // the time is up once strictly below zero
      if (timeWarningDue && !door.timeWarned) next = std::min(next, left - kTimeWarningSeconds);
    }
    if (door.watch) next = std::min(next, door.watch->everySeconds);
    int byte =
        std::isinf(next) ? door.term.readByte() : door.term.readByteWithin(std::max(0.0, next));
    if (byte != Terminal::kNoByteYet) return byte;
    if (door.watch) door.watch->check(door);

    // The time of day falls back at midnight and may jump when the clock is set: a step of
    // the wait counts between nothing and the time asked for.
    const double now = clockSeconds(door);
    double step = now - last;
    if (step < -kSecondsPerDay / 2) step += kSecondsPerDay;
    waited += std::clamp(step, 0.0, std::max(0.0, next) + 1);
    last = now;

    if (timeWatched) {
      const double left = secondsLeft(door);
      if (left < 0) {
        expireTime(door);
        return -1;
      }
      if (timeWarningDue && !door.timeWarned && left <= kTimeWarningSeconds) {
        door.timeWarned = true;
        notice(door, "Your time is nearly used up, sir: " + spanText(left) + " left.");
      }
    }
    if (waited >= idleLimit) {
      notice(door,
             "No key for " + spanText(idleLimit) + ": the door closes now. Your orders are saved.");
      endSession(door, SessionEnd::kIdle);
      return -1;
    }
    if (!idleWarned && waited >= warnAfter) {
      idleWarned = true;
      notice(door, "Are you still there? Press a key within " + spanText(idleLimit - waited) +
                       ", or the door closes.");
    }
    if (s.sessionOver) return -1;  // a notice found the link gone
  }
}

}  // namespace krm
