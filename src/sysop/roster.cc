/*
 * Renders a loaded game and its settings as plain text tables, changing neither. Each view builds
 * a single string from padded columns, and the small helpers above them turn raw record values
 * into words, positions and percentages. Names pass through shownName first, so control bytes in a
 * record cannot break the lines. The slot view takes the current levels from the player record and
 * the full levels from the settings.
 */
#include "sysop/roster.h"

#include <cmath>

#include "door/format.h"
#include "sim/systems.h"
#include "state/settings.h"
#include "sysop/standings.h"

namespace krm::sysop {

namespace {

constexpr int kNameWidth = 20;

std::string cell(int x, int y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// An x of 0 marks something destroyed, whatever y holds; rankCommanders uses the same rule. Both
// forms fit nine columns, as "(255,255)" is the longest cell and "destroyed" is also nine
// characters.
std::string position(uint8_t x, uint8_t y) {
  return x == 0 ? "destroyed" : cell(x, y);
}

// Each table entry holds a pointer to a member of PlayerRecord, so p.*s.level reads that system's
// level from this player.
int workingSystems(const PlayerRecord& p) {
  int n = 0;
  for (const TankSystem& s : kTankSystems) n += working(p.*s.level) ? 1 : 0;
  return n;
}

// "[M]ain Cannon            :  " gives "Main Cannon".
std::string plainLabel(std::string_view statusLabel) {
  std::string label;
  for (const char c : statusLabel.substr(0, statusLabel.find(':'))) {
    if (c != '[' && c != ']') label += c;
  }
  return label.substr(0, label.find_last_not_of(' ') + 1);
}

std::string yesNo(uint8_t flag) {
  return flag != 0 ? "yes" : "no";
}

// Levels 0 and 1 are named before any percentage is worked out. Otherwise 7 of 9 is 77.8 and shows
// as "78%", and a level above the full one passes 100. The maximum is raised to at least 1 so that
// a setting of 0 does not divide by zero.
std::string levelStatus(int level, int maximum) {
  if (level == 0) return "DESTROYED!";
  if (level == 1) return "Damaged!";
  const long percent = std::lround(level * 100.0 / std::max(maximum, 1));
  return std::to_string(percent) + "%";
}

}  // namespace

// markRobots finds a slot by its line number here, so keep the single head line and exactly one
// line per slot. A negative account is printed as its number, neither held nor "free". With a
// 20-character name and the longest score a line is 78 columns wide.
std::string renderSlotList(const GameState& state) {
  std::string out = "Slot  Account  " + padRight("Commander", kNameWidth) +
                    "  Tank       Base                Score  Systems\n";
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = state.players[k];
    const bool held = p.accountId > 0;
    out += padLeft(std::to_string(k), 4) + "  " +
           padLeft(held ? std::to_string(p.accountId)
                        : (p.accountId == 0 ? "free" : std::to_string(p.accountId)),
                   7) +
           "  " + padRight(shownName(state.names[k], false).substr(0, kNameWidth), kNameWidth) +
           "  " + padRight(position(p.tankX, p.tankY), 9) + "  " +
           padRight(position(p.baseX, p.baseY), 9) + "  " + padLeft(formatNumber(p.score), 14) +
           "  " + std::to_string(workingSystems(p)) + "/9\n";
  }
  return out;
}

// The slot indexes the player array directly, so the caller must keep it in range; the command
// line checks 1 to 10. A free slot still gets all its fields printed, which shows what its record
// holds.
std::string renderSlot(const GameState& state, const Settings& settings, int slot) {
  const PlayerRecord& p = state.players[slot];
  std::string out = "Slot " + std::to_string(slot) + ": ";
  if (p.accountId > 0) {
    out += "\"" + shownName(state.names[slot], false) + "\", account " +
           std::to_string(p.accountId) + "\n";
  } else {
    out += "free (account " + std::to_string(p.accountId) + ")\n";
  }
  auto field = [&](const std::string& label, const std::string& value) {
    out += "  " + padRight(label, 18) + value + "\n";
  };
  field("Score", formatNumber(p.score));
  field("Tank",
        position(p.tankX, p.tankY) + ", on ground code " + std::to_string(p.groundUnderTank));
  field("Base", position(p.baseX, p.baseY));
  field("Speed",
        std::to_string(p.speed) + " km/h, ordered " + std::to_string(p.targetSpeed) + " km/h");
  field("Course", std::to_string(p.heading) + " degrees");
  field("Turret", "rotation " + std::to_string(p.turretRotation) + ", elevation " +
                      std::to_string(p.turretElevation) + " degrees");
  field("Stores", "shells " + std::to_string(p.shells) + ", mine clusters " +
                      std::to_string(p.mines) + ", RISC rockets " + std::to_string(p.riscsLeft) +
                      ", base missiles " + std::to_string(p.abmsLeft));
  field("Since the turn", "shots " + std::to_string(p.shotsToday) + ", missile launched " +
                              yesNo(p.abmLaunchedToday) + ", repairs ordered " +
                              yesNo(p.repairsToday));
  field("Results seen", yesNo(p.resultsSeen));
  field("Expert menu", yesNo(p.expertMode));
  out += "  Systems              level  full  status\n";
  for (const SystemId id : kStatusOrder) {
    const TankSystem& s = tankSystem(id);
    const int level = p.*s.level;
    // The system names the setting line that holds its full level, so the percentage follows the
    // game's own configuration.
    const int full = settings[s.fullLevel];
    out += "    " + padRight(plainLabel(s.statusLabel), 24) + padLeft(std::to_string(level), 3) +
           padLeft(std::to_string(full), 6) + "  " + levelStatus(level, full) + "\n";
  }
  return out;
}

// The same k indexes both the settings and settingName, and both count from 1, so each name stands
// beside its own value.
std::string renderSettings(const Settings& settings) {
  std::string out = "Line  Name                   Value\n";
  for (int k = 1; k <= kSettingCount; ++k) {
    out += padLeft(std::to_string(k), 4) + "  " + padRight(settingName(k), 20) + " " +
           padLeft(std::to_string(settings[k]), 6) + "\n";
  }
  return out;
}

}  // namespace krm::sysop
