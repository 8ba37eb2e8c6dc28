// The commanders of a game ranked by score, and a commander's name as the tools and bulletins
// show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace krm {

struct Standing {
  int rank = 0;  // equal scores share a rank; the next rank counts them all (1, 1, 3)
  int slot = 0;
  std::string name;
  int32_t score = 0;
  bool tankStanding = false;
  bool baseStanding = false;
};

// The slots that a commander holds (account > 0), highest score first, equal scores in slot
// order.
std::vector<Standing> rankCommanders(const GameState& state);

// The name with every byte outside printable ASCII as "?"; bulletin = true also turns "|" and
// "@" into "?", which BBS programs read as colour and macro codes.
std::string shownName(std::string_view name, bool bulletin);

}  // namespace krm
