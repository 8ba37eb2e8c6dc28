/*
 * Turns the records of finished rounds and of the current one into text for the sysop and the
 * bulletins, and checks the files behind them. The readers return what they read together with a
 * problem text, empty when the file is whole or absent. The renderers do not look at that text,
 * each command refuses to print when it is set for its own file, and checkRoundFiles turns it into
 * findings. renderHallOfFame works on a hall it is given, while renderHistory reads the round
 * number and the history itself.
 */
#include "sysop/round_views.h"

#include "door/colours.h"
#include "door/format.h"
#include "door/output.h"
#include "round/round_file.h"
#include "round/war_history.h"
#include "state/visit_log.h"
#include "sysop/locked_game.h"

namespace krm::sysop {

namespace {

using colour::kCyan;
using colour::kGreen;
using colour::kWhite;
using colour::kYellow;

constexpr int kNameWidth = 20;
constexpr int kScoreWidth = 14;
constexpr const char* kLineEnd = "\r\n";
// Single bytes of code page 437, used in the ANSI form alone; the text form draws with "=" and "-"
// to stay ASCII.
constexpr char kDoubleRule = static_cast<char>(205);
constexpr char kSingleRule = static_cast<char>(196);

// Replaces unprintable bytes first, then cuts: a name of 25 characters keeps its first 20, so the
// columns after it stay aligned.
std::string cut(const std::string& name) {
  return shownName(name, true).substr(0, kNameWidth);
}

// The text (colours empty) or ANSI form.
std::string hallText(const HallOfFame& hall, bool ansi, const std::string& stamp) {
  // Without ansi, reset and colour() give empty strings, so the same line calls build both forms
  // with one layout.
  const std::string reset = ansi ? "\x1b[0m" : "";
  auto colour = [&](int n) { return ansi ? ansiColourCode(n) : std::string(); };
  const char rule = ansi ? kDoubleRule : '=';
  const char thin = ansi ? kSingleRule : '-';
  std::string out = reset;
  // The reset before the line end keeps a line's colour from running on into what follows.
  auto line = [&](const std::string& text) { out += text + reset + kLineEnd; };
  line(colour(kWhite) + "KRM hall of fame");
  line(colour(kWhite) + std::string(16, rule));
  if (!stamp.empty()) {
    // Cuts by position: in 2026-12-24T20:04:16+01:00 characters 0 to 9 are the date and 11 to 15
    // the time, 20:04.
    line(colour(kCyan) + "As of " + stamp.substr(0, 10) + " " + stamp.substr(11, 5));
  }
  line("");
  if (hall.rounds.empty()) {
    line(colour(kCyan) + "No round has finished yet.");
    return out;
  }
  // Walks backwards to show the latest round first, which relies on the hall being stored oldest
  // first.
  for (auto it = hall.rounds.rbegin(); it != hall.rounds.rend(); ++it) {
    const FinishedRound& r = *it;
    line(colour(kYellow) + "Round " + std::to_string(r.round) + "  " + r.started + " to " +
         r.ended + "  (" + shownName(r.settings, true) + ")");
    if (r.standings.empty()) {
      line(colour(kCyan) + "No commander fought in it.");
    } else {
      line(colour(kCyan) + "Rank  " + padRight("Commander", kNameWidth) + "  " +
           padLeft("Score", kScoreWidth));
      line(colour(kCyan) + std::string(4, thin) + "  " + std::string(kNameWidth, thin) + "  " +
           std::string(kScoreWidth, thin));
      for (const FinalStanding& s : r.standings) {
        // The bare words are padded and the colour codes added outside the padding; escape bytes
        // counted as columns would shift the table.
        line(colour(kYellow) + padLeft(std::to_string(s.rank), 4) + "  " + colour(kGreen) +
             padRight(cut(s.name), kNameWidth) + "  " + colour(kWhite) +
             padLeft(formatNumber(s.score), kScoreWidth) + (s.computer ? "  computer" : ""));
      }
    }
    line("");
  }
  return out;
}

int currentRoundNumber(const std::filesystem::path& dir) {
  return readRoundFile(dir).state.round;
}

std::string historyTable(const std::vector<HistoryEntry>& entries, int round) {
  std::string out = "Round " + std::to_string(round) + "\n";
  if (entries.empty()) return out + "No daily turn has run in this round yet.\n";
  out += "Turn  Day  Slot  " + padRight("Commander", kNameWidth) + "  " +
         padLeft("Score", kScoreWidth) + "  Systems  Tank\n";
  for (const HistoryEntry& e : entries) {
    out += padLeft(std::to_string(e.turn), 4) + "  " + padLeft(std::to_string(e.day), 3) + "  " +
           padLeft(std::to_string(e.slot), 4) + "  " + padRight(cut(e.name), kNameWidth) + "  " +
           padLeft(formatNumber(e.score), kScoreWidth) + "  " +
           padLeft(std::to_string(e.systems), 7) + "  " + (e.alive ? "standing" : "destroyed") +
           (e.computer ? "  computer" : "") + "\n";
  }
  return out;
}

}  // namespace

std::string renderHallOfFame(const HallOfFame& hall, BulletinFormat format,
                             std::optional<std::time_t> asOf) {
  const std::string stamp = asOf ? localTimeStamp(*asOf) : std::string();
  switch (format) {
    case BulletinFormat::kText:
      return hallText(hall, false, stamp);
    case BulletinFormat::kAnsi:
      return hallText(hall, true, stamp);
    case BulletinFormat::kJson:
      // JSON leaves the switch for the return below; asOf has no effect on it.
      break;
  }
  return formatHallOfFame(hall);
}

std::string renderHistory(const std::filesystem::path& dir, BulletinFormat format) {
  const int round = currentRoundNumber(dir);
  std::vector<HistoryEntry> entries = readHistory(dir).entries;
  // The history can hold days of several rounds: entries of rounds 2, 2 and 3 with round 3 current
  // leave one.
  std::erase_if(entries, [round](const HistoryEntry& e) { return e.round != round; });
  // Only JSON is told apart, so kAnsi gets the same plain table as kText.
  if (format == BulletinFormat::kJson) return historyJson(entries, round);
  return historyTable(entries, round);
}

// Looks at each file on its own, so damage in one does not hide damage in another. Each finding
// says what the damage leads to and how to mend it.
std::vector<Finding> checkRoundFiles(const std::filesystem::path& dir) {
  std::vector<Finding> out;
  const HallOfFameFile hall = readHallOfFame(dir);
  if (!hall.problem.empty()) {
    out.push_back({kHallOfFameFile,
                   shownName(hall.problem, false) + ", so the next round's end moves it aside to " +
                       kHallOfFameDamagedFile + " and starts a new one",
                   "put back a whole copy from a backup, or remove it"});
  }
  const HistoryFile history = readHistory(dir);
  if (!history.problem.empty()) {
    out.push_back({kHistoryFile,
                   shownName(history.problem, false) +
                       ", so krm-sysop history and its bulletin show no day, and the next "
                       "daily turn moves it aside to " +
                       kHistoryDamagedFile,
                   "put back a whole copy from a backup, or remove it: the history starts "
                   "again with the next daily turn (and counts the round's turns from "
                   "round.krm's count)"});
  }
  const RoundFile round = readRoundFile(dir);
  if (!round.problem.empty()) {
    out.push_back(
        {kRoundFile,
         shownName(round.problem, false) + ", so the next daily turn counts round 1 begun anew",
         "write its lines again (round = R, turn = T, started = YYYY-MM-DD, "
         "ended-round = E, untold =), or remove it"});
  }
  return out;
}

// Renders without asOf, so the text and ANSI forms carry no "As of" line here.
CommandResult hallOfFameCommand(const ReadOptions& read, BulletinFormat format) {
  const HallOfFameFile file = readHallOfFame(read.dir);
  if (!file.problem.empty()) {
    return failure(kExitFindings, (read.dir / kHallOfFameFile).string() + " " + file.problem +
                                      " (krm-sysop check tells more)");
  }
  return {0, renderHallOfFame(file.hall, format), ""};
}

CommandResult historyCommand(const ReadOptions& read, BulletinFormat format) {
  const HistoryFile file = readHistory(read.dir);
  // renderHistory reads the file again and drops the problem text, so without this test a damaged
  // history would look like a round without days.
  if (!file.problem.empty()) {
    return failure(kExitFindings, (read.dir / kHistoryFile).string() + " " + file.problem +
                                      " (krm-sysop check tells more)");
  }
  return {0, renderHistory(read.dir, format), ""};
}

}  // namespace krm::sysop
