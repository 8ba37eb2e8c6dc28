// Which commit the state files of a game come from, told without reading them.
//
// Every commit renames new files over the old ones, so every file it writes is a new inode.
// A stamp keeps each state file open (O_PATH) as it was when the stamp was taken: an open
// file keeps its inode number in use, so no later file at that name can have the same
// (device, inode) while the stamp lives, whatever the clock's grain or the sizes. The stamp
// is current exactly when every name still leads to the file it holds, and a name missing
// then is missing still. Taken and checked under the game lock, it says whether another
// program has committed since this one last read or wrote the files.
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>

#include "state/state_files.h"

namespace krm {

class GenerationStamp {
 public:
  GenerationStamp() { fds_.fill(-1); }
  // The stamp of the files in dir now. Throws IoError when one cannot be looked at.
  static GenerationStamp take(const std::filesystem::path& dir);
  // True when no file of dir has been replaced, made or removed since take. An empty stamp
  // is never current.
  bool current(const std::filesystem::path& dir) const;

  GenerationStamp(GenerationStamp&& other) noexcept;
  GenerationStamp& operator=(GenerationStamp&& other) noexcept;
  GenerationStamp(const GenerationStamp&) = delete;
  GenerationStamp& operator=(const GenerationStamp&) = delete;
  ~GenerationStamp();

 private:
  struct Identity {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
  };
  void close() noexcept;

  bool taken_ = false;
  std::array<int, kStateFileNames.size()> fds_;  // -1 for a file that was missing
  std::array<Identity, kStateFileNames.size()> ids_{};
};

}  // namespace krm
