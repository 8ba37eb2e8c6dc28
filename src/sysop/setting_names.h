// The printable names of the settings, as the Setting enum spells them, for the sysop's
// views and findings. They belong beside the enum in state/settings.h once the state layer
// prints them too; until then this is their one place.
#pragma once

#include <string_view>

#include "state/settings.h"

namespace krm::sysop {

// The name of the setting on line k (1..56); "" for other numbers.
std::string_view settingName(int k);

}  // namespace krm::sysop
