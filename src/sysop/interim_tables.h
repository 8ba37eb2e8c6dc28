// INTERIM, to be replaced: the printable setting names and the table of the nine tank systems
// that the sysop tools need. Both belong to the state layer (the Setting enum's names, one
// systems table); once it has them, this file goes and its users take those.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "state/records.h"
#include "state/settings.h"

namespace krm::sysop {

// The name of the setting on line k (1..56), as the Setting enum spells it; "" for others.
std::string_view settingName(int k);

struct SystemInfo {
  uint8_t PlayerRecord::*level;
  std::string_view label;
  Setting resetSetting;  // the level a reset gives
  Setting maxSetting;    // the full level
};

extern const std::array<SystemInfo, 9> kSystems;

}  // namespace krm::sysop
