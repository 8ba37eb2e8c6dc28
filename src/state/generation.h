// Which commit the state files of a game come from, told without reading them.
//
// Every commit renames new files over the old ones, so every file it writes is a new inode.
// A stamp keeps each state file open (O_PATH) as it was when the stamp was taken: an open
// file keeps its inode number in use, so no later file at that name can have the same
// (device, inode) while the stamp lives, whatever the clock's grain or the sizes. The stamp
// is current exactly when every name still leads to the file it holds, and a name missing
// then is missing still. Taken and checked under the game lock, it says whether another
// program has committed since this one last read or wrote the files.
//
// It holds kGenerationFile the same way, which every commit replaces before it writes anything
// else: one look at that name (noCommitSince) tells whether a commit may have been made since,
// without the lock. That look sees commits only, not files written some other way; the whole
// stamp sees both.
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
  // With opened, the files a load just read are stamped through its descriptors, which the
  // stamp takes over.
  static GenerationStamp take(const std::filesystem::path& dir, OpenedStateFiles* opened = nullptr);
  // True when no file of dir has been replaced, made or removed since take. An empty stamp
  // is never current.
  bool current(const std::filesystem::path& dir) const;
  // True when kGenerationFile is still the file it was at take: no commit has begun since. An
  // empty stamp never says so. One lstat; safe without the lock.
  bool noCommitSince(const std::filesystem::path& dir) const;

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
  // True when the name of file i leads to the file the stamp holds (or is missing as it was).
  bool stillThere(const std::filesystem::path& dir, size_t i) const;

  bool taken_ = false;
  // The state files, then kGenerationFile.
  static constexpr size_t kFiles = kStateFileNames.size() + 1;
  std::array<int, kFiles> fds_;  // -1 for a file that was missing
  std::array<Identity, kFiles> ids_{};
};

}  // namespace krm
