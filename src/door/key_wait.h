// Waiting for the caller's next key, with the visit's limits watched meanwhile.
//
// Every prompt that waits for the caller (the menu, a yes/no question, a pause, a number or
// text entry) waits here. Two limits end the wait, and the session with it:
//  - idleness: no key for door.idleLimitSeconds (0: no limit), counted from the start of this
//    wait, that is from the caller's last key or later. A warning line comes a quarter of the
//    limit (at most a minute) before the end.
//  - the time limit, once the menu has shown the time left: the wait ends when the caller's
//    time is used up, with "Time expired.". A warning line comes two minutes before.
// A watch set in door.watch is looked at every watch->everySeconds of a wait with no key.
// A link that cannot wait for a limited time (Terminal::readByteWithin) just waits; the
// limits are then checked when its byte comes.
#pragma once

#include "door/session.h"

namespace krm {

// Seconds before the idle limit at which the warning comes.
double idleWarningLead(double idleLimitSeconds);
// The time left at which the time warning comes.
constexpr double kTimeWarningSeconds = 120;

// The next byte from the caller, or -1 when the session is over (the link is gone or a limit
// ended it: door.session.ended says which).
int waitForByte(Door& door);

}  // namespace krm
