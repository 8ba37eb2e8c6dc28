/*
 * Reports on the other tanks in four ways. Radar and tracking print contact lists that the sensing
 * code works out, the RISC rocket searches the player slots itself, and the player scan lists the
 * slots that have an account, with their damage. The first three refuse when their own system is
 * not working. Only the rocket changes the game state, by taking one from the stock; the others
 * just print.
 */
#include "commands/sensors.h"

#include <string>

#include "door/format.h"
#include "door/input.h"
#include "door/output.h"
#include "sim/geometry.h"
#include "sim/sensing.h"
#include "sim/systems.h"

namespace krm {

namespace {

// The limit itself is still in reach: a tank at exactly 100 is reported, as the search skips only
// what is farther away.
constexpr double kRiscReach = 100;
// Only a tank that drove faster than this in the last turn runs hot enough for the rocket.
constexpr int kColdestHeatSource = 9;

double distanceTo(const PlayerRecord& own, const PlayerRecord& other) {
  return distance(own.tankX, own.tankY, other.tankX, other.tankY);
}

int16_t bearingTo(const Context& ctx, const PlayerRecord& own, const PlayerRecord& other) {
  return relativeBearing(ctx, own.tankX, own.tankY, other.tankX, other.tankY);
}

// The damage class words are padded to one width so that a base notice after them lines up.
std::string damageClass(const Door& door, int sum) {
  // Each text starts with its own colour code, so the caller can append it to a line without
  // setting a colour first.
  switch (damageClassOf(sum)) {
    case DamageClass::outOfCompetition:
      return colourCode(door, 6) + "Out of Competition!";
    case DamageClass::critical:
      return colourCode(door, 0) + "Critically Damaged!";
    case DamageClass::heavy:
      return colourCode(door, 6) + "Heavily Damaged!   ";
    case DamageClass::moderate:
      return colourCode(door, 2) + "Moderately Damaged.";
    case DamageClass::light:
      return colourCode(door, 5) + "Lightly Damaged.   ";
    case DamageClass::slight:
      return colourCode(door, 1) + "Slightly Damaged.  ";
    case DamageClass::none:
      break;
  }
  // Reached for an undamaged tank through the break above, and for any value outside the enum, so
  // every path returns a text.
  return colourCode(door, 1) + "Not Damaged.       ";
}

}  // namespace

void radarScan(Context& ctx) {
  Door& door = ctx.door;
  const PlayerRecord& own = ctx.me();
  newLine(door);
  if (!working(own.sysRadar)) {
    newLine(door);
    setColour(door, 2);
    writeLine(door, "Radar Inoperative, sir!");
    return;
  }
  // Stays false when the list is empty, which is the only case that prints the "no objects" line.
  bool shown = false;
  for (const RadarContact& c : radarContacts(ctx)) {
    setColour(door, 2);
    writeLine(door, ctx.state.names[c.slot] + "'s Tank " + formatNumber(c.slot) + "!  Bearing " +
                        formatNumber(c.bearing) + " degrees, " + formatReal(c.km, 2) + " Km!");
    shown = true;
  }
  if (!shown) writeLine(door, "  No objects detected, sir.");
}

void trackingScan(Context& ctx) {
  Door& door = ctx.door;
  const PlayerRecord& own = ctx.me();
  newLine(door);
  if (!working(own.sysTracking)) {
    setColour(door, 2);
    writeLine(door, "Tracking system inoperative, sir!");
    return;
  }
  setColour(door, 2);
  bool shown = false;
  for (const TrackingContact& c : trackingContacts(ctx)) {
    writeLine(door, ctx.state.names[c.slot] + "'s tank is " + formatReal(c.km, 2) +
                        " Km.  Bearing " + formatNumber(c.bearing));
    // The speed shown is the contact's targetSpeed, whereas the rocket below judges a tank by its
    // current speed.
    writeLine(door, "   Heading " + formatNumber(c.heading) + " " + compassText(c.heading) +
                        ".  Speed " + formatNumber(c.targetSpeed) + " Kph.");
    shown = true;
  }
  if (!shown) {
    writeLine(door, colourCode(door, 2) + "Nothing in range, sir.");
    newLine(door);
  }
}

void launchRisc(Context& ctx) {
  Door& door = ctx.door;
  PlayerRecord& own = ctx.me();
  newLine(door);
  if (!working(own.sysRisc)) {
    setColour(door, 2);
    writeLine(door, "RISC launcher inoperative, sir!");
    return;
  }
  if (own.riscsLeft < 1) {
    setColour(door, 5);
    writeLine(door, "Out of RISCs, sir.");
    return;
  }
  setColour(door, 4);
  write(door, "Are you sure you want to launch a RISC? (Y/N) > ");
  if (!askYesNo(door)) return;
  newLine(door);
  setColour(door, 2);
  writeLine(door, "RISC launched, sir. . .");
  // The stock goes down before the search, so a rocket that finds nothing is spent all the same.
  own.riscsLeft = static_cast<int16_t>(own.riscsLeft - 1);

  // The rocket sees heat, not transponders: a slot's account plays no part here.
  bool shown = false;
  for (int i = 1; i <= kPlayerSlots; ++i) {
    const PlayerRecord& other = ctx.state.players[i];
    // Skips the commander's own tank and slots with no tank on the map, which have tankX 0 because
    // coordinates start at 1. The test must come before the distance, which would otherwise be
    // measured to a place off the map.
    if (i == ctx.state.currentPlayer || other.tankX == 0) continue;
    const double d = distanceTo(own, other);
    if (d > kRiscReach) continue;
    // A tank at speed 9 stays unseen and one at 10 is reported.
    if (other.speed <= kColdestHeatSource) continue;
    writeLine(door, ctx.state.names[i] +
                        "'s Tank!  Bearing: " + formatNumber(bearingTo(ctx, own, other)) +
                        ".  Distance: " + formatReal(d, 2) + " Kilometers!");
    shown = true;
  }
  if (!shown) writeLine(door, "No intense heat sources in range, sir.");
  // The pause gives time to read the contacts; it is left out in expert mode and when nothing was
  // found.
  if (own.expertMode == 0 && shown) pausePrompt(door);
}

void playerScan(Context& ctx) {
  Door& door = ctx.door;
  newLine(door);
  for (int i = 1; i <= kPlayerSlots; ++i) {
    const PlayerRecord& p = ctx.state.players[i];
    // Here the account decides and not the position, the reverse of the rocket's test: a slot with
    // an account is listed even when its tankX is 0.
    if (p.accountId <= 0) continue;
    std::string status = damageClass(door, levelSum(p));
    // The notice brings its own colour, since the damage text before it may have set another.
    if (p.baseX == 0) status += colourCode(door, 6) + "  Base Destroyed!";
    // Marks the commander's own line. The colour covers only the name part, because the status
    // switches to its own colour.
    if (i == ctx.state.currentPlayer) setColour(door, 6);
    writeLine(door, ctx.state.names[i] + "'s Tank is " + status);
  }
  newLine(door);
}

}  // namespace krm
