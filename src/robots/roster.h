// The computer commanders of a game: robots.cfg in the game directory, beside the state files.
//
// A text file (LF or CR LF line ends) of one line per computer commander:
//
//   # KRM computer commanders: SLOT LEVEL on|off
//   3 normal on
//   7 easy off
//
// SLOT is 1..10, LEVEL is "easy" or "normal", "off" keeps the tank in the game, idle. Blank
// lines and lines starting with "#" are comments. The state files stay as every visit writes
// them: a computer commander holds its slot as a caller does, under the account number
// kRobotAccountBase + SLOT (32758..32767), and an entry counts only while its slot holds that
// account. The door refuses a caller whose account number is that of a listed commander, so
// no caller can sit in a computer commander's slot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace krm {

constexpr const char* kRobotsFile = "robots.cfg";
constexpr unsigned kRobotsFileMode = 0644;  // a sysop's file, readable by the BBS's tools
constexpr int kRobotAccountBase = 32757;

enum class RobotLevel { easy, normal };

struct RobotEntry {
  int slot = 0;
  RobotLevel level = RobotLevel::normal;
  bool on = true;
};

struct RobotRoster {
  std::vector<RobotEntry> entries;    // in slot order, one per slot
  std::vector<std::string> problems;  // lines that were not understood, skipped

  const RobotEntry* find(int slot) const;
};

constexpr int16_t robotAccount(int slot) {
  return static_cast<int16_t>(kRobotAccountBase + slot);
}

const char* levelName(RobotLevel level);
std::optional<RobotLevel> parseLevel(std::string_view word);

RobotRoster parseRoster(std::string_view text);
std::string formatRoster(const RobotRoster& roster);

// dir/robots.cfg; an empty roster when there is none. Throws IoError when it cannot be read.
RobotRoster readRoster(const std::filesystem::path& dir);
// The same for the sysop's views: an unreadable file gives no entries and one problem line.
RobotRoster readRosterForView(const std::filesystem::path& dir) noexcept;

// True while the slot holds the entry's account: the commander is in the game.
bool seated(const GameState& state, const RobotEntry& entry);
// True when the account is that of a computer commander listed in the roster.
bool isRobotAccount(const RobotRoster& roster, int16_t account);

// The name a computer commander takes in the slot: its slot's name from the list below, with
// the slot number after it when another slot already holds that name.
std::string robotName(const GameState& state, int slot);
// Seats every listed commander whose slot is free under its account and name, as a reset
// does for the roster the sysop chose; returns the slots seated, in order. currentPlayer is
// left as it was.
std::vector<int> seatRoster(GameState& state, const RobotRoster& roster);

}  // namespace krm
