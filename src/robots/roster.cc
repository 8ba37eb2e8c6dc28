/*
 * Converts between the text of robots.cfg and a RobotRoster sorted by slot, and ties its entries
 * to the slots of a GameState. readRoster hands the file's bytes to parseRoster, which keeps good
 * lines as entries and describes the rest in problems. seatRoster then writes an account and a
 * name into free slots. From then on a commander is recognised by its account number alone: seated
 * and isRobotAccount both compare against robotAccount(slot).
 */
#include "robots/roster.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "base/io_error.h"
#include "base/whole_number.h"
#include "state/state_files.h"

namespace krm {

namespace {

// Commander names by slot.
constexpr std::array<const char*, kPlayerSlots + 1> kRobotNames = {
    "",       "Patton",  "Rommel",  "Zhukov",  "Guderian", "Montgomery",
    "Abrams", "Bradley", "Leclerc", "Sherman", "Chaffee"};

}  // namespace

const RobotEntry* RobotRoster::find(int slot) const {
  for (const RobotEntry& e : entries) {
    if (e.slot == slot) return &e;
  }
  return nullptr;
}

const char* levelName(RobotLevel level) {
  return level == RobotLevel::easy ? "easy" : "normal";
}

std::optional<RobotLevel> parseLevel(std::string_view word) {
  if (word == "easy") return RobotLevel::easy;
  if (word == "normal") return RobotLevel::normal;
  return std::nullopt;
}

RobotRoster parseRoster(std::string_view text) {
  RobotRoster roster;
  int lineNo = 0;
  for (size_t pos = 0; pos < text.size();) {
    // Without a final line feed find gives npos, so end is clamped to the text's size. For "3
    // normal on" end is 11 and pos becomes 12, which ends the loop.
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string raw(text.substr(pos, end - pos));
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    ++lineNo;
    std::istringstream in(raw);
    std::string slotWord, levelWord, stateWord, extra;
    in >> slotWord;
    // The skip comes after ++lineNo, so the numbers in problems match the file's own lines.
    if (slotWord.empty() || slotWord[0] == '#') continue;
    in >> levelWord >> stateWord >> extra;
    const std::optional<long long> slot = parseWholeNumber(slotWord, NumberForm::kDecimal);
    const std::optional<RobotLevel> level = parseLevel(levelWord);
    const bool stateOk = stateWord == "on" || stateWord == "off";
    // The test of slot comes first because the later ones dereference it. A fourth word lands in
    // extra and spoils the line. The first line for a slot wins: after "3 normal on", a line "3
    // easy off" becomes a problem.
    if (!slot || !isPlayerSlot(static_cast<int>(*slot)) || !level || !stateOk || !extra.empty() ||
        roster.find(static_cast<int>(*slot)) != nullptr) {
      roster.problems.push_back("line " + std::to_string(lineNo) + " is not understood: \"" + raw +
                                "\"");
      continue;
    }
    roster.entries.push_back({static_cast<int>(*slot), *level, stateWord == "on"});
  }
  std::sort(roster.entries.begin(), roster.entries.end(),
            [](const RobotEntry& a, const RobotEntry& b) { return a.slot < b.slot; });
  return roster;
}

// Writes the entries only: comments and problem lines of a file that was parsed do not come back.
// parseRoster skips the heading because it starts with "#".
std::string formatRoster(const RobotRoster& roster) {
  std::string text = "# KRM computer commanders: SLOT LEVEL on|off\n";
  for (const RobotEntry& e : roster.entries) {
    text += std::to_string(e.slot) + " " + levelName(e.level) + (e.on ? " on\n" : " off\n");
  }
  return text;
}

RobotRoster readRoster(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir / kRobotsFile, ec)) return {};
  return parseRoster(readWholeFile(dir, kRobotsFile));
}

RobotRoster readRosterForView(const std::filesystem::path& dir) noexcept {
  try {
    return readRoster(dir);
  } catch (const std::exception& e) {
    RobotRoster none;
    none.problems.push_back(std::string("cannot be read: ") + e.what());
    return none;
  }
}

bool seated(const GameState& state, const RobotEntry& entry) {
  // The range check must stay in front, as the slot indexes players.
  return isPlayerSlot(entry.slot) &&
         state.players[entry.slot].accountId == robotAccount(entry.slot);
}

// Goes by the list alone: an "off" entry matches too, whether or not its commander is seated.
bool isRobotAccount(const RobotRoster& roster, int16_t account) {
  for (const RobotEntry& e : roster.entries) {
    if (robotAccount(e.slot) == account) return true;
  }
  return false;
}

std::string robotName(const GameState& state, int slot) {
  if (!isPlayerSlot(slot)) return {};
  std::string name = kRobotNames[slot];
  for (int k = 1; k <= kPlayerSlots; ++k) {
    // The slot's own name is passed over, so a commander already seated keeps its plain name. If
    // another slot is called "Rommel", slot 2 gets "Rommel 2".
    if (k != slot && state.names[k] == name) return name + " " + std::to_string(slot);
  }
  return name;
}

std::vector<int> seatRoster(GameState& state, const RobotRoster& roster) {
  std::vector<int> slots;
  for (const RobotEntry& e : roster.entries) {
    // Account 0 marks a free slot. A slot seated here is no longer free, so a second call leaves
    // it alone and does not return it. Entries that are "off" are seated as well.
    if (!isPlayerSlot(e.slot) || state.players[e.slot].accountId != 0) continue;
    state.players[e.slot].accountId = robotAccount(e.slot);
    state.names[e.slot] = robotName(state, e.slot);
    slots.push_back(e.slot);
  }
  return slots;
}

}  // namespace krm
