// A game directory as the sysop tools see it: the raw bytes of its files, read once under a
// shared game lock, and the game decoded from them.
//
// Reading changes nothing in the directory: no lock file is created, no interrupted save is
// finished. Where a complete save is still waiting to be finished, its NAME.new files are read
// in place of NAME, which is the state the next visit will find. Every read is bounded, so a
// huge or endless file never fills the memory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "login/account_range.h"
#include "state/records.h"
#include "state/settings.h"

namespace krm::sysop {

// The optional sysop configuration of a game directory (bulletins, see bulletin.h).
constexpr const char* kConfigFile = login::kGameConfigFile;

struct FileBytes {
  std::string name;          // the file's name in the game directory
  bool present = false;      // a readable regular file was found
  std::string problem;       // why a file that is there could not be read ("" when it could)
  uint64_t size = 0;         // its size on disk
  std::string bytes;         // its first bytes, up to the read limit of its kind
  bool fromNewFile = false;  // read from NAME.new, the file of a complete save
  uint32_t mode = 0;         // its permission bits (07777) when present
};

// What an interrupted save left behind.
struct SaveLeftovers {
  bool marker = false;                // commit.tnk is there
  bool markerComplete = false;        // ... and whole: the save had happened
  bool markerTemp = false;            // commit.tnk.tmp is there: the save had not happened
  std::vector<std::string> newFiles;  // NAME.new files that are there
};

struct GameFiles {
  FileBytes settings;              // tankcfg.cfg
  std::array<FileBytes, 8> state;  // in the order of kStateFileNames
  FileBytes config;                // krm.conf
  FileBytes roster;                // robots.cfg, the computer commanders (robots/roster.h)
  FileBytes accounts;              // accounts.krm, the login's commanders (login/accounts.h)
  SaveLeftovers save;

  const FileBytes& file(std::string_view name) const;  // one of the state files
  FileBytes& file(std::string_view name);
};

// The size of a fixed-record state file; 0 for the text files and any other name.
size_t fixedFileSize(std::string_view name);

// How many bytes of a text file are read: far more than the game ever reads of one.
constexpr size_t kTextReadLimit = 64 * 1024;

// How much of a state file is read: its records, a bounded text, nothing of result.tnk.
size_t readLimitOf(std::string_view name);

// The first limit bytes of dir/name (a regular file only; never blocks on a FIFO).
FileBytes readFileBounded(const std::filesystem::path& dir, const std::string& name, size_t limit);

// Reads the files of dir. Throws IoError for a directory that cannot be read at all.
GameFiles readGameFiles(const std::filesystem::path& dir);

// The same under the shared game lock, waiting up to waitSeconds for a visit to end. Empty
// when a visit still holds the game then.
std::optional<GameFiles> readGameFilesLocked(const std::filesystem::path& dir, double waitSeconds);

// Fills the game's world from the files as a visit would read it. Returns "" when it could,
// else a one-line reason naming the first file that stops a visit (missing or too short).
std::string decodeGame(const GameFiles& files, GameState& state);

// The settings the game reads from the files (all 0 when tankcfg.cfg is missing).
Settings decodeSettings(const GameFiles& files);

}  // namespace krm::sysop
