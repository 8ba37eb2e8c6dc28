/*
 * Tells the caller that a round is over: the closing lines, then, when standings were kept, a
 * table of the leading entries with the winners' line, and last the news of the next round. It
 * writes and asks for nothing, so pausing between several rounds is left to the code that calls
 * it.
 */
#include "game/round_screen.h"

#include <string>

#include "door/colours.h"
#include "door/format.h"
#include "door/output.h"
#include "state/ranking.h"

namespace krm {

namespace {

using colour::kCyan;
using colour::kGreen;
using colour::kWhite;
using colour::kYellow;

constexpr int kNameWidth = 20;
constexpr size_t kStandingsShown = 10;

}  // namespace

void showRoundEnd(Door& door, const FinishedRound& round) {
  newLine(door);
  setColour(door, kYellow);
  writeLine(door, "*** Cease fire! ***");
  setColour(door, kWhite);
  writeLine(door, "Round " + std::to_string(round.round) +
                      " of the war is over, commander. The guns are silent.");
  if (!round.standings.empty()) {
    newLine(door);
    setColour(door, kCyan);
    writeLine(door, "The final standings:");
    for (size_t i = 0; i < round.standings.size() && i < kStandingsShown; ++i) {
      const FinalStanding& s = round.standings[i];
      setColour(door, kGreen);
      writeLine(door, padLeft(std::to_string(s.rank), 4) + ". " +
                          padRight(shownName(s.name, false), kNameWidth) + " " +
                          padLeft(formatNumber(s.score), 14) + " points" +
                          (s.computer ? " (computer)" : ""));
    }
    // Joins the leading entries of rank 1, so a tie of two reads "A and B". Stopping at the first
    // other rank counts on standings sorted by rank.
    std::string winners;
    for (const FinalStanding& s : round.standings) {
      if (s.rank != 1) break;
      winners += (winners.empty() ? "" : " and ") + shownName(s.name, false);
    }
    newLine(door);
    setColour(door, kYellow);
    writeLine(door, "Victory goes to " + winners + "!");
  }
  setColour(door, kWhite);
  writeLine(door, "A new round has begun on a new battlefield: new bases, new tanks.");
}

}  // namespace krm
