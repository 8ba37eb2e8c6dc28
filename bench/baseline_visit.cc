// The cost floor of a visit: the work no door can skip, done the way the door does it.
//
// Reads the settings and the eight state files of the game directory it is started in, then
// saves the five world files of a visit through the same durable, all-or-nothing commit as the
// door's save. Everything a real visit adds on top (screens, the menu, decoding and encoding
// the records) is what the benchmark compares against this. With --no-save it only reads: the
// floor of a visit that changes nothing, and with the save, of one save. With --turn it saves
// all eight files, twice: the floor of a visit that runs the day's turn (the turn's save, then
// the caller's first look at the day's results).
#include <cstdio>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "state/settings.h"
#include "state/state_files.h"

int main(int argc, char** argv) {
  // Only the first argument counts: the scripted visit adds the caller's drop parameters.
  const std::string mode = argc >= 2 ? argv[1] : "";
  const bool save = mode != "--no-save";
  const bool turn = mode == "--turn";
  const std::filesystem::path dir = ".";
  try {
    const krm::Settings settings = krm::readSettings(dir);
    std::vector<krm::FileImage> state;
    for (const char* name : krm::kStateFileNames) {
      state.push_back({name, krm::readWholeFile(dir, name)});
    }
    // A visit saves the world files in the door's order: message, names, shell, players, map.
    std::vector<krm::FileImage> images;
    for (const char* name :
         {krm::kMessageFile, krm::kNamesFile, krm::kShellFile, krm::kPlayersFile, krm::kMapFile}) {
      for (const krm::FileImage& f : state) {
        if (f.name == name) images.push_back(f);
      }
    }
    if (turn) {
      krm::commitFiles(dir, state);
      krm::commitFiles(dir, state);
    } else if (save) {
      krm::commitFiles(dir, images);
    }
    // Reading the settings is part of every visit; their values are not needed here.
    static_cast<void>(settings);
    return 0;
  } catch (const krm::IoError& e) {
    std::fprintf(stderr, "%s\n", krm::runTimeErrorReport("baseline_visit", e).c_str());
    return krm::exitCodeFor(e);
  }
}
