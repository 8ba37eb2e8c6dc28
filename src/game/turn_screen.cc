/*
 * Gives the daily turn a callback that prints each stage's heading without a line end, so that the
 * step marks follow on the same line.
 */
#include "game/turn_screen.h"

#include "door/output.h"

namespace krm {

TurnProgress turnProgressOnScreen(Door& door) {
  // The callback keeps a reference to door, so it must not outlive it.
  return [&door](TurnMark mark) {
    switch (mark) {
      case TurnMark::firstLeg:
        newLine(door);
        write(door, "Updating Results.");
        break;
      case TurnMark::strikes:
        newLine(door);
        write(door, "Resolving damage.");
        break;
      case TurnMark::secondLeg:
        newLine(door);
        write(door, "Moving player.");
        break;
      case TurnMark::step:
        write(door, " .");
        break;
      case TurnMark::done:
        newLine(door);
        break;
    }
  };
}

}  // namespace krm
