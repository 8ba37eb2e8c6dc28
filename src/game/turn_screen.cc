#include "game/turn_screen.h"

#include "door/output.h"

namespace krm {

TurnProgress turnProgressOnScreen(Door& door) {
  // Each leg's title is handed on as the leg begins: a long turn shows how far it has come.
  return [&door](TurnMark mark) {
    switch (mark) {
      case TurnMark::firstLeg:
        newLine(door);
        write(door, "Updating Results.");
        door.term.flush();
        break;
      case TurnMark::strikes:
        newLine(door);
        write(door, "Resolving damage.");
        door.term.flush();
        break;
      case TurnMark::secondLeg:
        newLine(door);
        write(door, "Moving player.");
        door.term.flush();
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
