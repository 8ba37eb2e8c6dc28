// A whole visit of the door: an edited game directory, a fuzzed command line and a fuzzed
// stream of keys, with a clock that may run fast enough for the idle and time limits.
//
// Whatever happens, the visit ends, the only exception it may end with is the run-time error
// of a state or settings file, and the files it leaves have their exact lengths.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "door/session.h"
#include "fuzz_world.h"
#include "game/visit.h"
#include "state/codecs.h"
#include "state/records.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

namespace {

size_t fileSize(const std::filesystem::path& p) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(p, ec);
  return ec ? 0 : static_cast<size_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krm;
  FuzzedDataProvider in(data, size);
  const std::filesystem::path& dir = fuzz::scratchDir();

  // The command line: mostly a commander of the template, sometimes a stranger or garbage.
  const int who = in.ConsumeIntegralInRange<int>(0, 13);
  std::string account;
  if (who <= 9) {
    account = std::to_string(who <= 5 ? 101 + who : who == 6 ? 108 : 0);
  } else if (who == 10) {
    account = "999";
  } else {
    account = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 8));
  }
  // Width and time as the BBS writes them, or whatever a broken drop file holds.
  std::string width = std::to_string(in.ConsumeIntegral<uint8_t>());
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
    width = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 8));
  }
  const int time = in.ConsumeIntegralInRange<int>(0, 7);
  const std::string minutes =
      time <= 4   ? "60"
      : time == 5 ? "0"
      : time == 6 ? "0.5"
                  : in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 12));
  const std::string terminal = in.ConsumeBool() ? "ansi" : "tty";
  std::vector<std::string> args = {account, width, minutes, terminal, "NEW", "CALLER"};
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) args.resize(in.ConsumeIntegralInRange<int>(0, 8));

  test::FakeClock clock;
  clock.setDay(fuzz::kFuzzToday);
  clock.setTime(in.ConsumeIntegralInRange<int>(0, 23), in.ConsumeIntegralInRange<int>(0, 59), 0);
  clock.autoAdvance =
      in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.ConsumeIntegralInRange<int>(1, 400) / 4.0 : 0;

  fuzz::WorldImages w = fuzz::templateWorld();
  fuzz::applyEdits(in, w, 32, true);
  std::error_code ec;
  for (const char* name : kStateFileNames) std::filesystem::remove(dir / name, ec);
  fuzz::writeGameDir(dir, w);

  test::ScriptedTerminal term(in.ConsumeRemainingBytesAsString());
  Door door(term, clock);
  Random rng(Random::kDoorSeed);
  bool failed = false;
  try {
    const int code = runVisit(door, rng, dir, args);
    // An account that spells one of krm's own options ("--node=x") is read as that option, and
    // a wrong value of it ends the program with 2 before the game is touched.
    fuzz::require(code == 0 || (code == 2 && account.starts_with("--")),
                  "an orderly end has exit code 0");
  } catch (const IoError&) {
    failed = true;  // a file cut short: the program reports it and ends
  }
  // Replaying one input with KRM_FUZZ_SHOW set shows the visit as the caller saw it.
  if (std::getenv("KRM_FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "%s\n", test::visible(term.output()).c_str());
  }
  fuzz::require(!std::filesystem::exists(dir / kCommitMarker) &&
                    !std::filesystem::exists(dir / kCommitMarkerTemp),
                "no save is left half done");
  // A cut file that the visit never read stays cut; every other file is saved whole.
  if (!failed && !w.filesCut) {
    fuzz::require(fileSize(dir / kPlayersFile) == kPlayersFileSize, "players.tnk length");
    fuzz::require(fileSize(dir / kShellFile) == kShellFileSize, "shell.tnk length");
    fuzz::require(fileSize(dir / kMessageFile) == kMessageFileSize, "message.tnk length");
    fuzz::require(fileSize(dir / kMapFile) == kMapFileSize, "map.tnk length");
    fuzz::require(fileSize(dir / kDateFile) == kDateFileSize, "date.tnk length");
    fuzz::require(fileSize(dir / kStrikeListFile) == kStrikeListFileSize, "result2.tnk length");
  }
  return 0;
}
