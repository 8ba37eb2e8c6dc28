/*
 * Ranks the occupied slots by collecting, sorting and then numbering them, and makes names
 * printable by replacing bytes one for one, which keeps their length.
 */
#include "state/ranking.h"

#include <algorithm>

namespace krm {

std::vector<Standing> rankCommanders(const GameState& state) {
  std::vector<Standing> list;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = state.players[k];
    if (p.accountId <= 0) continue;
    list.push_back({0, k, state.names[k], p.score, p.tankX != 0, p.baseX != 0});
  }
  // Slots were added in ascending order, and a stable sort keeps that among equals.
  std::stable_sort(list.begin(), list.end(),
                   [](const Standing& a, const Standing& b) { return a.score > b.score; });
  for (size_t i = 0; i < list.size(); ++i) {
    // A tie copies the rank just set before it: scores 90, 70, 70, 40 get 1, 2, 2, 4.
    list[i].rank =
        (i > 0 && list[i].score == list[i - 1].score) ? list[i - 1].rank : static_cast<int>(i) + 1;
  }
  return list;
}

std::string shownName(std::string_view name, bool bulletin) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool printable = u >= 32 && u <= 126;
    const bool code = bulletin && (c == '|' || c == '@');
    out += (printable && !code) ? c : '?';
  }
  return out;
}

}  // namespace krm
