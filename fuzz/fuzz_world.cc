/*
 * Turns fuzz input into damage on a template game and gives the fuzz targets their shared tools.
 * Edits change the raw file images first; an EditedWorld then decodes those images into the state
 * its world plays on. Edits and clock time come from one input stream, so the order of the reads
 * decides what a saved input means.
 */
#include "fuzz_world.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "state/codecs.h"
#include "state/state_files.h"

namespace krm::fuzz {

namespace {

// A position in the image of a file: an edit offset brought into its range.
size_t within(uint32_t offset, size_t size) {
  return size == 0 ? 0 : offset % size;
}

}  // namespace

void applyEdits(FuzzedDataProvider& in, WorldImages& w, int maxEdits, bool allowCuts) {
  const int edits = in.ConsumeIntegralInRange<int>(0, maxEdits);
  // An exhausted provider returns the lowest value of each range, so going on would only write
  // zeros to the start of players.
  for (int e = 0; e < edits && in.remaining_bytes() > 0; ++e) {
    const int which = in.ConsumeIntegralInRange<int>(0, allowCuts ? 10 : 9);
    const uint32_t offset = in.ConsumeIntegral<uint16_t>();
    const auto value = static_cast<char>(in.ConsumeIntegral<uint8_t>());
    switch (which) {
      case 0:
        w.players[within(offset, w.players.size())] = value;
        break;
      case 1:
        w.shell[within(offset, w.shell.size())] = value;
        break;
      case 2:
        w.message[within(offset, w.message.size())] = value;
        break;
      // With offset 0x0305 the index is 3 * 200 + 5 = 605.
      case 3:
        // Two bytes at once: a map cell is found by its x (high byte) and y (low byte).
        w.map[within((offset >> 8) % 200 * 200 + (offset & 0xFF) % 200, w.map.size())] = value;
        break;
      case 4:
        // The extra 1 lets the byte land after the last one too, so an empty text can grow.
        w.names.insert(within(offset, w.names.size() + 1), 1, value);
        break;
      case 5:
        w.date[offset % 2] = value;
        break;
      case 6:
        w.result2[within(offset, w.result2.size())] = value;
        break;
      case 7:
        w.result.insert(within(offset, w.result.size() + 1), 1, value);
        break;
      case 8:
        // offset picks the setting and also supplies the high byte: 0x1200 with value 0x34 stores
        // 0x1234.
        w.settings[1 + static_cast<int>(offset % kSettingCount)] =
            static_cast<int16_t>((offset & 0xFF00) | static_cast<uint8_t>(value));
        break;
      case 9:
        // A run of bytes: long names, long lines, text with control bytes in it.
        w.names.insert(within(offset, w.names.size() + 1), offset % 300, value);
        break;
      case 10: {
        std::string* files[] = {&w.players, &w.shell, &w.message, &w.map, &w.date, &w.result2};
        std::string& f = *files[static_cast<uint8_t>(value) % 6];
        // The remainder is below the old size, so a file that still has bytes gets shorter.
        f.resize(within(offset, f.size()));
        w.filesCut = true;
        if (offset % 7 == 0) w.settingsCut = true;
        break;
      }
      default:
        break;
    }
  }
}

EditedWorld::EditedWorld(FuzzedDataProvider& in) : images(templateWorld()) {
  applyEdits(in, images, 64, false);
  clock.setDay(kFuzzToday);
  clock.setTime(in.ConsumeIntegralInRange<int>(0, 23), in.ConsumeIntegralInRange<int>(0, 59),
                in.ConsumeIntegralInRange<int>(0, 59), in.ConsumeIntegralInRange<int>(0, 99));
  decodeWorld(images, state);
  settings = images.settings;
}

const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec) || access(base.c_str(), W_OK) != 0) {
      base = std::filesystem::temp_directory_path();
    }
    std::string pattern = (base / "krm-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::filesystem::path made = pattern;
    // The exit handler captures nothing and needs a static path. dir would not do: its
    // construction ends after the handler is registered, so it is destroyed before the handler
    // runs, while forCleanUp outlives it.
    static const std::filesystem::path forCleanUp = made;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(forCleanUp, ignored);
    });
    return made;
  }();
  return dir;
}

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  // libFuzzer reports the abort as a crash and keeps the input that caused it.
  std::abort();
}

}  // namespace krm::fuzz
