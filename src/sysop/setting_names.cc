/*
 * Gives the printable name of a setting from its line number, using one fixed table. Lines count
 * from 1 and the table from 0, so the lookup shifts by one and answers a number outside the range
 * with an empty view.
 */
#include "sysop/setting_names.h"

#include <array>

namespace krm::sysop {

namespace {

// In the order of the Setting enum, which is the order of the lines of tankcfg.cfg.
constexpr std::array<std::string_view, kSettingCount> kSettingNames = {
    "reserved1",          "minPlayers",       "baseSpacing",      "muzzleSpeedFactor",
    "topSpeed",           "speedIncreaseMax", "speedDecreaseMax", "shellsMax",
    "minesMax",           "riscsMax",         "shellsResupply",   "minesResupply",
    "riscsResupply",      "gunHeatLimit",     "blastRadiusShell", "reserved16",
    "blastRadiusMissile", "shellDamage00",    "shellDamage10",    "shellDamage20",
    "shellDamage30",      "shellDamage40",    "shellDamage50",    "shellDamage60",
    "shellDamage70",      "shellDamage80",    "shellDamage90",    "missileDamage00",
    "missileDamage10",    "missileDamage20",  "missileDamage30",  "missileDamage40",
    "missileDamage50",    "missileDamage60",  "missileDamage70",  "missileDamage80",
    "missileDamage90",    "initCannon",       "initEngine",       "initRadar",
    "initTracking",       "initNavigation",   "initTurret",       "initDamageControl",
    "initRisc",           "initMineDropper",  "baseRepairTenths", "maxCannon",
    "maxEngine",          "maxRadar",         "maxTracking",      "maxNavigation",
    "maxTurret",          "maxDamageControl", "maxRisc",          "maxMineDropper",
};

}  // namespace

std::string_view settingName(int k) {
  return (k >= 1 && k <= kSettingCount) ? kSettingNames[k - 1] : std::string_view();
}

}  // namespace krm::sysop
