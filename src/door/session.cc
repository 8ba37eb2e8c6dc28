#include "door/session.h"

#include "door/format.h"
#include "door/output.h"

namespace krm {

namespace {

constexpr size_t kMaxNameLength = 25;
constexpr double kSecondsPerDay = 86400;

std::string cutName(std::string name) {
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// The clock falls back to 0 at midnight; moving the start back by a day keeps the time used
// correct for a visit that runs past it.
void correctForMidnight(Door& door) {
  if (clockSeconds(door) < door.session.sessionStart) door.session.sessionStart -= kSecondsPerDay;
}

}  // namespace

bool readCommandLine(Door& door, const std::vector<std::string>& args) {
  Session& s = door.session;
  auto arg = [&](size_t i) { return i <= args.size() ? args[i - 1] : std::string(); };
  // The account and the width are decimal digits only: "$65" is no account number.
  s.callerAccount = parseInt16(arg(1), NumberForm::kDecimal).value_or(0);
  s.callerName.clear();
  size_t n = args.size();
  if (n <= 4) {
    // Nothing of the session exists yet, so this goes straight to the link.
    door.term.send("Missing parameter!\r\n");
    return false;
  }
  if (n <= 7) {
    for (size_t i = 5; i <= n; ++i) {
      s.callerName = cutName(s.callerName + arg(i));
      if (i < n) s.callerName = cutName(s.callerName + "_");
    }
  }
  s.screenWidth = screenColumns(
      static_cast<uint8_t>(parseInt16(arg(2), NumberForm::kDecimal).value_or(0) & 0xFF));
  s.secondsAllowed = parseReal(arg(3)).value_or(0) * 60;
  s.ansiEnabled = arg(4) == "ansi";
  s.sessionOver = false;
  s.timeShown = false;
  s.ended = SessionEnd::kNone;
  s.sessionStart = clockSeconds(door);
  return true;
}

void copyDoorMarks(Door& to, const Door& from) {
  to.session = from.session;
  to.idleLimitSeconds = from.idleLimitSeconds;
  to.timeWarned = from.timeWarned;
  to.noticesShown = from.noticesShown;
}

double clockSeconds(Door& door) {
  return secondsOfDay(door.clock.now());
}

double secondsLeft(Door& door) {
  correctForMidnight(door);
  return door.session.secondsAllowed - (clockSeconds(door) - door.session.sessionStart);
}

void showTimeLeft(Door& door) {
  correctForMidnight(door);
  std::string text = durationText(secondsLeft(door));
  if (door.session.timeShown) writeLine(door, "Time left=" + text);
  door.session.timeShown = true;
  if (secondsLeft(door) < 0) expireTime(door);
}

void endSession(Door& door, SessionEnd why) {
  if (door.session.ended == SessionEnd::kNone) door.session.ended = why;
  door.session.sessionOver = true;
}

void expireTime(Door& door) {
  newLine(door);
  writeLine(door, "Time expired.");
  endSession(door, SessionEnd::kTimeUsedUp);
}

}  // namespace krm
