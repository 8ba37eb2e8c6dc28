// Reading and writing the state files of a game directory.
//
// Every save goes through commitFiles, which is all or nothing across its files: after a crash
// at any moment the directory holds either the old or the new contents of every file. Both
// programs call recoverCommit before they read anything.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace krm {

// The eight files of a game's state (their forms are in state/codecs.h); nothing else is ever
// written through commitFiles.
constexpr const char* kPlayersFile = "players.tnk";
constexpr const char* kShellFile = "shell.tnk";
constexpr const char* kMessageFile = "message.tnk";
constexpr const char* kMapFile = "map.tnk";
constexpr const char* kNamesFile = "names.tnk";
constexpr const char* kDateFile = "date.tnk";      // the stored day
constexpr const char* kResultFile = "result.tnk";  // the day's event log
constexpr const char* kStrikeListFile = "result2.tnk";
constexpr std::array<const char*, 8> kStateFileNames = {kPlayersFile, kShellFile,     kMessageFile,
                                                        kMapFile,     kNamesFile,     kDateFile,
                                                        kResultFile,  kStrikeListFile};

// A save is all or nothing across its files, because a door meets power cuts, kill -9 and full
// disks at any moment:
//
//   0. kGenerationFile is replaced by a new empty file (kGenerationTemp renamed over it), so
//      that a visit tells with one look at that name whether anybody began a commit since it
//      read the files (state/generation.h); it holds no data and needs no sync;
//   1. every file is written whole as NAME.new (created anew, with the mode, owner and group of
//      the NAME it replaces as far as the process may) and fsynced, then the directory
//      is fsynced, so that the new files' names are on the disk before anything claims them;
//   2. the marker, listing the names, is written as kCommitMarkerTemp, fsynced, renamed to
//      kCommitMarker, and the directory is fsynced: from here on the save has happened;
//   3. each NAME.new is renamed over NAME and the directory is fsynced;
//   4. the marker is removed and the directory fsynced again.
//
// A save of one file needs no marker: NAME.new is written whole and fsynced, renamed over NAME,
// and the directory is fsynced; the rename is the commit.
//
// An error before step 2 is complete removes the .new files and leaves the old state whole.
// recoverCommit finishes step 3 when it finds a complete marker, and otherwise drops the .new
// files and the temporary marker. The marker comes from the disk, so it is trusted only when
// it is whole (header line, names, end line) and names nothing but kStateFileNames.
constexpr const char* kCommitMarker = "commit.tnk";
constexpr const char* kCommitMarkerTemp = "commit.tnk.tmp";
constexpr const char* kNewFileSuffix = ".new";
constexpr const char* kCommitMarkerHeader = "KRM commit";
constexpr const char* kCommitMarkerEnd = "end";
constexpr const char* kGenerationFile = "krm.gen";
constexpr const char* kGenerationTemp = "krm.gen.new";

// True for one of kStateFileNames.
bool isStateFileName(std::string_view name);

struct FileImage {
  std::string name;   // file name inside the game directory
  std::string bytes;  // the whole new contents
};

// Finishes a commit that was interrupted after its marker was written, or drops the new files
// of one that was not. Safe to call when there is nothing to do.
void recoverCommit(const std::filesystem::path& dir);

// The files that a complete commit marker in dir names: the save that recoverCommit would
// finish. Empty when there is no marker or it is not whole. Reads only; changes nothing.
std::optional<std::vector<std::string>> completeCommitNames(const std::filesystem::path& dir);

// Replaces the named files with the given contents, all or nothing. Throws IoError.
void commitFiles(const std::filesystem::path& dir, const std::vector<FileImage>& files);

// The files are read by name only when they are regular files: anything else there (a FIFO,
// a device, a directory) gives IoError kErrorNotRegularFile at once rather than a wait.

// Reads a whole file; throws IoError (2 when it is missing).
std::string readWholeFile(const std::filesystem::path& dir, const std::string& name);

// The first maxLines lines of a text file, each cut to maxLength characters, as the CR LF
// text that holds just them: splitTextLines gives the same lines for it as for the whole
// file. The file is read in pieces, so a huge one never fills the memory. Throws IoError (2
// when it is missing).
std::string readTextHead(const std::filesystem::path& dir, const std::string& name, size_t maxLines,
                         size_t maxLength);

// The five world files as loadWorld read them, in save order (message, names, shell, players,
// map): each holds the file's bytes, or at most one byte more than a save writes (a longer file
// is read no further); nothing for a names file longer than any save of ten names.
constexpr size_t kWorldFileCount = 5;
constexpr std::array<const char*, kWorldFileCount> kWorldFileNames = {
    kMessageFile, kNamesFile, kShellFile, kPlayersFile, kMapFile};
using WorldFilesRead = std::array<std::optional<std::string>, kWorldFileCount>;
// The longest names.tnk a save writes: ten names of 255 characters with their CR LF.
constexpr size_t kNamesFileMost = 10 * (255 + 2);

// The descriptors of the state files a load read, left open for the generation stamp
// (state/generation.h) to take, so that it looks at the very files that were read; by the
// index of kStateFileNames, -1 where none was kept, with the device and inode that the
// descriptor's file had when it was opened. Whatever is still here is closed with it.
struct OpenedStateFiles {
  struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
  };
  OpenedStateFiles() { fds.fill(-1); }
  OpenedStateFiles(const OpenedStateFiles&) = delete;
  OpenedStateFiles& operator=(const OpenedStateFiles&) = delete;
  ~OpenedStateFiles();

  std::array<int, kStateFileNames.size()> fds;
  std::array<FileId, kStateFileNames.size()> ids{};
};

// Reads message.tnk, names.tnk, shell.tnk, players.tnk and map.tnk, in this order, then the
// turn's date.tnk and result2.tnk (loadTurnFiles). A fixed-record file shorter than its records
// gives IoError 100. With read, the bytes of the five world files are kept there; with opened,
// the descriptors of the files read.
void loadWorld(const std::filesystem::path& dir, GameState& state, WorldFilesRead* read = nullptr,
               OpenedStateFiles* opened = nullptr);
// Reads the stored day and the strike list into turn; the IoError of a damaged one is kept
// there, to be reported when a rule needs the value (storedDay, storedStrikeList).
void loadTurnFiles(const std::filesystem::path& dir, TurnFiles& turn,
                   OpenedStateFiles* opened = nullptr);

// The eight files of the whole game in the state, in save order: the five world files, then the
// turn's three (date.tnk, result.tnk, result2.tnk).
std::vector<FileImage> gameImages(const GameState& state);
// What a visit saves: the five world files, and the turn's three when a turn is pending.
std::vector<FileImage> saveImages(const GameState& state);
// True when bytes are what a save of the state writes as world file i (0..4, in save order),
// told record by record without encoding the file.
bool worldFileMatches(const GameState& state, size_t i, std::string_view bytes);

// The stored day of the last daily turn (date.tnk).
int16_t readStoredDay(const std::filesystem::path& dir, OpenedStateFiles* opened = nullptr);

// The strike list of the last daily turn (result2.tnk), 40 (x, y) pairs.
StrikeList readStrikeList(const std::filesystem::path& dir, OpenedStateFiles* opened = nullptr);

}  // namespace krm
