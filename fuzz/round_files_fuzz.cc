// The readers of the rounds' files on any bytes: the hall of fame, the history and round.krm.
//
// Whatever the bytes, a reader never crashes, and what it accepts it writes back in a form that
// reads as the same thing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_world.h"
#include "round/hall_of_fame.h"
#include "round/round_file.h"
#include "round/round_rules.h"
#include "round/war_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krm;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string problem;
  if (const std::optional<HallOfFame> hall = parseHallOfFame(bytes, problem)) {
    const std::string written = formatHallOfFame(*hall);
    std::string again;
    const std::optional<HallOfFame> back = parseHallOfFame(written, again);
    fuzz::require(back.has_value(), "a hall of fame read is written so that it reads");
    fuzz::require(formatHallOfFame(*back) == written, "and reads as the same rounds");
  }

  const HistoryFile history = parseHistory(bytes);
  std::string lines;
  for (const HistoryEntry& e : history.entries) lines += formatHistoryLine(e);
  const HistoryFile back = parseHistory(lines);
  fuzz::require(back.problem.empty(), "a history read is written so that it reads");
  fuzz::require(back.entries.size() == history.entries.size(), "with every line");
  (void)historyJson(history.entries, 1);

  std::string roundProblem;
  const RoundState round = parseRoundFile(bytes, roundProblem);
  if (roundProblem.empty()) {
    std::string again;
    const RoundState reread = parseRoundFile(formatRoundFile(round), again);
    fuzz::require(again.empty() && formatRoundFile(reread) == formatRoundFile(round),
                  "round.krm reads back as written");
  }
  (void)parseRoundRules(bytes);
  return 0;
}
