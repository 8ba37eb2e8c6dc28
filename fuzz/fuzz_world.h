// A small running game as the raw bytes of its files, which a fuzz input then edits the way a
// sysop with a hex editor (or a failing disk) might: single bytes of the fixed-record files,
// bytes put into the text files, settings changed to any 16-bit value, files cut short.
//
// Starting from a meaningful world lets short inputs reach deep into the game: every edit
// lands on a field that the game really reads.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "sim/world.h"
#include "state/random.h"
#include "state/records.h"
#include "state/settings.h"
#include "support/fake_clock.h"
#include "support/template_world.h"

namespace krm::fuzz {

// The day of the month that the fuzz targets' clock shows; the template's last turn lies on
// another day, so the turn is due unless an edit moves date.tnk onto this one.
constexpr int kFuzzToday = test::kTemplateToday;
using test::decodeWorld;
using test::settingsText;
using test::templateWorld;
using test::WorldImages;
using test::writeGameDir;

// Applies up to maxEdits edits read from the input. With allowCuts, a file may also be cut
// short (which the programs must report as a run-time error, not crash on).
void applyEdits(FuzzedDataProvider& in, WorldImages& w, int maxEdits, bool allowCuts);

// The template world after up to 64 edits (no cuts), decoded, on a fake clock at a time of
// day read from the input on kFuzzToday, with the door's generator: ready for a turn.
struct EditedWorld {
  explicit EditedWorld(FuzzedDataProvider& in);
  EditedWorld(const EditedWorld&) = delete;
  EditedWorld& operator=(const EditedWorld&) = delete;

  WorldImages images;
  test::FakeClock clock;
  GameState state;
  Settings settings;
  Random rng{Random::kDoorSeed};
  World world{state, settings, rng, clock};
};

// A directory for the whole fuzzing run, on a memory file system where there is one, so that
// the saves' fsyncs cost nothing. Removed at exit.
const std::filesystem::path& scratchDir();

// Calls abort with a message when the condition fails: a broken promise of the game that no
// sanitizer would notice on its own.
void require(bool condition, const char* what);

}  // namespace krm::fuzz
