// Reading and writing the state files of a game directory.
//
// Every save goes through commitFiles, which is all or nothing across its files: after a crash
// at any moment the directory holds either the old or the new contents of every file. Both
// programs call recoverCommit before they read anything.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "state/records.h"

namespace krm {

struct FileImage {
  std::string name;   // file name inside the game directory
  std::string bytes;  // the whole new contents
};

// Finishes a commit that was interrupted after its marker was written, or drops the new files
// of one that was not. Safe to call when there is nothing to do.
void recoverCommit(const std::filesystem::path& dir);

// Replaces the named files with the given contents, all or nothing. Throws IoError.
void commitFiles(const std::filesystem::path& dir, const std::vector<FileImage>& files);

// Reads a whole file; throws IoError (2 when it is missing).
std::string readWholeFile(const std::filesystem::path& dir, const std::string& name);

// Reads message.tnk, names.tnk, shell.tnk, players.tnk and map.tnk, in this order.
// A fixed-record file shorter than its records gives IoError 100.
void loadWorld(const std::filesystem::path& dir, GameState& state);

// The five world files in save order, followed by the turn's three files when a turn is pending.
std::vector<FileImage> saveImages(const GameState& state);

// The stored day of the last daily turn (date.tnk).
int16_t readStoredDay(const std::filesystem::path& dir);

// The strike list of the last daily turn (result2.tnk), 40 (x, y) pairs.
std::array<uint8_t, 2 * kStrikeSlots> readStrikeList(const std::filesystem::path& dir);

}  // namespace krm
