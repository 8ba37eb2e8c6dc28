/*
 * Shows the state of the tank, takes orders for a new course and speed, and works out distance and
 * bearing to a point on the map. An order only records a heading and a target speed in the
 * player's record; the current speed is read here but not changed. Damage to the navigation
 * computer or the engine alters what is shown, which speeds are accepted and how exactly a course
 * is kept. Both entry loops ask for their pair of numbers until both are acceptable, and an empty
 * entry leaves the record untouched.
 */
#include "commands/navigation.h"

#include <string>

#include "commands/number_entry.h"
#include "door/format.h"
#include "door/output.h"
#include "sim/geometry.h"
#include "sim/systems.h"

namespace krm {

namespace {

// Brings any course into 0..359; the entries are short, but a plain modulo keeps it exact for
// every value.
long long normalisedCourse(long long course) {
  // The remainder takes the sign of the dividend in C++: -5 % 360 is -5, and adding 360 gives 355.
  long long c = course % 360;
  return c < 0 ? c + 360 : c;
}

}  // namespace

// The range is what the tank can reach from its current speed, cut to 0 and the top speed. With
// speed 20, an increase of 10, a decrease of 15 and a top speed of 25, the first result 5 to 30
// becomes 5 to 25.
SpeedRange speedEntryRange(const World& world, const PlayerRecord& p) {
  // Limits in plain int: the sum of a byte and a setting cannot overflow there.
  int hi = p.speed + world.settings[Setting::speedIncreaseMax];
  int lo = p.speed - world.settings[Setting::speedDecreaseMax];
  // A failed engine replaces both limits, whatever the current speed: 0 to 2 at level 1, otherwise
  // 0 to 1.
  if (!working(p.sysEngine)) {
    hi = p.sysEngine == 1 ? 2 : 1;
    lo = 0;
  }
  // This cut comes after the engine case, so the top speed binds a failed engine too.
  if (hi > world.settings[Setting::topSpeed]) hi = world.settings[Setting::topSpeed];
  if (lo < 0) lo = 0;
  return {lo, hi};
}

void tankStatus(Context& ctx) {
  Door& door = ctx.door;
  const PlayerRecord& p = ctx.me();

  newLine(door);
  setColour(door, 1);
  // Map coordinates start at 1, so a baseX of 0 marks a base that is gone. The heading to the base
  // further down depends on the same test.
  if (p.baseX > 0) {
    writeLine(door, "Base Position X: " + formatNumber(p.baseX) + "  Y: " + formatNumber(p.baseY));
    writeLine(door, "ABMs left: " + formatNumber(p.abmsLeft) + ".");
  } else {
    setColour(door, 6);
    writeLine(door, "Base Destroyed!");
  }
  setColour(door, 1);

  if (working(p.sysNavigation)) {
    setColour(door, 1);
    if (p.baseX > 0) {
      const int16_t b = bearing(p.tankX, p.tankY, p.baseX, p.baseY);
      writeLine(door, "Heading to Base: " + formatNumber(b) + " degrees " + compassText(b) + ".");
    }
    newLine(door);
    writeLine(door, "Tank Position X: " + formatNumber(p.tankX) + "  Y: " + formatNumber(p.tankY));
    writeLine(door, "Heading: " + formatNumber(p.heading) + "  " + compassText(p.heading) + ".");
  } else {
    // Without the computer the commander only has the compass.
    writeLine(door, "Heading: " + compassText(p.heading) + ".");
  }

  writeLine(door, "Current Speed: " + formatNumber(p.speed) +
                      " Kph.  Target Speed: " + formatNumber(p.targetSpeed) + " Kph.");
  newLine(door);
  writeLine(door, "Relative turret Rotation: " + formatNumber(p.turretRotation) + " degrees.");
  writeLine(door, "               Elevation: " + formatNumber(p.turretElevation) + " degrees.");
  writeLine(door, "Ammunition remaining - Shells: " + formatNumber(p.shells));
  writeLine(door, "                     -  Mines: " + formatNumber(p.mines));
  if (working(p.sysRisc)) {
    writeLine(door, "                     -  RISCs: " + formatNumber(p.riscsLeft));
  }
}

void changeCourseSpeed(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& p = ctx.me();
  const bool navWorks = working(p.sysNavigation);
  const bool engineWorks = working(p.sysEngine);

  newLine(door);
  if (!navWorks) {
    setColour(door, 2);
    writeLine(door, "Navagation computer not responding!  Steering manually, sir!");
  }
  if (!engineWorks) {
    setColour(door, 2);
    writeLine(door, "Engine is down, sir!  Running on battery alone.");
  }
  newLine(door);
  writeLine(door, "Current heading is: " + formatNumber(p.heading) + " degrees " +
                      compassText(p.heading) + ".");
  writeLine(door, "Current speed is  : " + formatNumber(p.speed) + " KPH.");
  newLine(door);

  long long course = 0;
  long long newSpeed = 0;
  // Nothing is written to the record inside the loop, so leaving at either prompt keeps the old
  // course and speed. One bad number makes both prompts come again.
  for (;;) {
    newLine(door);
    write(door, "Enter new course (0 - 359, or <Enter> Aborts) >");
    const Entry courseEntry = readNumberEntry(ctx, 3);
    if (courseEntry.empty) {
      newLine(door);
      return;
    }
    // The 0 only gives the arithmetic something to work with when the entry is no number. Such an
    // entry is still refused at the end of the pass, because the check looks at the entry and not
    // at this value.
    course = courseEntry.value.value_or(0);

    if (!navWorks) {
      // Steering by hand: the tank ends up somewhat off the ordered course, the worse the
      // computer the wider. Drawn on every pass, so a retry does not repeat the same error.
      const int e = ctx.rng.random((3 - p.sysNavigation) * 4);
      // The bound of the error is (3 - 1) * 4 = 8 at level 1 and 12 at level 0, and a second draw
      // picks the side. An order of 2 with an error of 5 becomes 7 or -3, and -3 is then turned
      // into 357.
      course = ctx.rng.random(2) == 0 ? course - e : course + e;
      course = normalisedCourse(course);
    }
    newLine(door);

    const auto [lo, hi] = speedEntryRange(ctx, p);

    write(door, "Enter new speed (" + formatNumber(lo) + " - " + formatNumber(hi) +
                    ", or <Enter> Aborts) >");
    const Entry speedEntry = readNumberEntry(ctx, 2);
    if (speedEntry.empty) {
      newLine(door);
      return;
    }
    newSpeed = speedEntry.value.value_or(0);
    newLine(door);

    // By hand any whole number is taken: it has been brought into 0..359 above.
    const bool courseOk =
        navWorks ? entryWithin(courseEntry, 0, 359) : courseEntry.value.has_value();
    if (courseOk && entryWithin(speedEntry, lo, hi)) break;
  }

  // lo >= 0 and hi comes from a two-character entry, so the speed fits its byte.
  p.targetSpeed = static_cast<uint8_t>(newSpeed);
  // The course lies in 0..359 on both paths, by the range check with a working computer and by
  // normalisedCourse without one, so the narrowing loses nothing.
  p.heading = static_cast<int16_t>(course);

  newLine(door);
  if (navWorks && engineWorks) {
    writeLine(door, "New course and speed set, sir!");
  } else if (engineWorks) {
    writeLine(door, "New speed set, sir!");
  } else if (navWorks) {
    writeLine(door, "New course set, sir!");
  }
}

void navComputer(Context& ctx) {
  Door& door = ctx.door;
  const PlayerRecord& p = ctx.me();

  newLine(door);
  if (!working(p.sysNavigation)) {
    setColour(door, 2);
    writeLine(door, "Navagation computer inoperative, sir!");
    return;
  }
  setColour(door, 1);
  writeLine(door, "Input coordinates to estimate heading and distance.");

  long long x = 0;
  long long y = 0;
  for (;;) {
    newLine(door);
    setColour(door, 2);
    write(door, "X-Coordinate (1 - 200, or <Enter> Aborts.) >");
    const Entry xEntry = readNumberEntry(ctx, 3);
    if (xEntry.empty) return;
    x = xEntry.value.value_or(0);
    newLine(door);

    setColour(door, 2);
    write(door, "Y-Coordinate (1 - 200, or <Enter> Aborts.) >");
    const Entry yEntry = readNumberEntry(ctx, 3);
    if (yEntry.empty) return;
    y = yEntry.value.value_or(0);
    newLine(door);

    if (entryWithin(xEntry, 1, kArenaSize) && entryWithin(yEntry, 1, kArenaSize)) break;
  }

  const auto tx = static_cast<uint8_t>(x);
  const auto ty = static_cast<uint8_t>(y);
  newLine(door);
  setColour(door, 1);
  writeLine(door, "Distance to (" + formatNumber(tx) + "," + formatNumber(ty) + ") is: " +
                      formatReal(distance(p.tankX, p.tankY, tx, ty), 2) + " Kilometers.");
  setColour(door, 1);
  const int16_t b = bearing(p.tankX, p.tankY, tx, ty);
  writeLine(door, "Heading is: " + formatNumber(b) + " degrees " + compassText(b) + ".");
}

}  // namespace krm
