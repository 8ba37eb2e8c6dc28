// The war's history: how every commander stood after each daily turn of the current round.
//
// history.jsonl, in the game directory, holds one JSON object a line (LF-ended), one line per
// seated commander per daily turn, in turn order and slot order within a turn:
//
//   {"round":R,"turn":T,"day":D,"slot":S,"name":NAME,"score":P,"systems":Y,"alive":B,
//    "computer":B}
//
// turn counts the round's daily turns from 1 (round.krm keeps the count); day is the stored
// day of the month of that turn; systems is the nine system levels of the tank added up;
// alive whether the tank stands. Only the current round is kept, at most round-days of its
// turns (kHistoryTurnsKept for a round that ends by score alone; the oldest go first): a
// finished round lives on, summed up, in the hall of fame. The file is replaced whole at each turn
// (base/atomic_file.h); one that does not read is moved aside to history.jsonl.damaged and a new
// one started.
//
// What is published of it (krm-sysop history --format json, bulletin-history-json) is what the
// scores screen shows, no more: no systems, no alive flag, no position.
//
//   {"round": R, "days": [{"turn": T, "commanders": [{"slot": S, "name": NAME, "score": P,
//                                                     "computer": BOOL}, ...]}, ...]}
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace krm {

constexpr const char* kHistoryFile = "history.jsonl";
constexpr const char* kHistoryDamagedFile = "history.jsonl.damaged";
constexpr int kHistoryTurnsKept = 366;  // without round-days: a year of turns
constexpr size_t kHistoryReadLimit = 64 * 1024 * 1024;

struct HistoryEntry {
  int round = 0;
  int turn = 0;
  int day = 0;
  int slot = 0;
  std::string name;
  int32_t score = 0;
  int systems = 0;
  bool alive = false;
  bool computer = false;
};

// One line of the file, LF included.
std::string formatHistoryLine(const HistoryEntry& e);

struct HistoryFile {
  bool present = false;
  std::string problem;  // "" when present and whole; "line N ..." names the first bad line
  std::vector<HistoryEntry> entries;
};

// The file's bytes read back.
HistoryFile parseHistory(std::string_view bytes);

// dir/history.jsonl. Never throws: a file that cannot be read is a problem.
HistoryFile readHistory(const std::filesystem::path& dir);

// The seated commanders of the state after a daily turn, as lines of the round's turn.
std::vector<HistoryEntry> historyOfTurn(const GameState& state, int round, int turn);

// Adds the turn's lines to dir/history.jsonl, dropping lines of other rounds and turns more than
// keepTurns back. Returns a line for the log when it moved a damaged file aside, else "".
// Throws IoError.
std::string appendHistory(const std::filesystem::path& dir, const std::vector<HistoryEntry>& turn,
                          int keepTurns);

// Empties the history for a new round (the file is removed). Throws IoError.
void clearHistory(const std::filesystem::path& dir);

// The published document of the entries of the round (see above).
std::string historyJson(const std::vector<HistoryEntry>& entries, int round);

}  // namespace krm
