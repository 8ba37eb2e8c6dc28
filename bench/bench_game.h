// The benchmark's game: a reset arena whose ten slots are all held by commanders driving at
// speed over the mines of others, with forty strikes of all three kinds waiting for the turn.
//
// It is a heavy day on purpose: every tank moves in both legs, most run over mines, some hit
// the wall, and the strikes damage, destroy and score, so the turn does all the work it can.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "state/records.h"
#include "state/settings.h"
#include "state/state_files.h"

namespace krm::bench {

// Slot k is held by account kAccountBase + k; the benchmark's caller holds slot 1.
constexpr int16_t kAccountBase = 1000;
constexpr int kCallerSlot = 1;

// The day of the month that the benchmark game's date.tnk holds, and the day a visit that must
// run the turn is told it is.
constexpr int16_t kStoredDay = 1;
constexpr int kTurnDay = 2;

// A clock at noon on a fixed day that moves on one hundredth of a second at every reading, so
// that the damage events reseed the generator differently, as they do on the system clock.
class TickingClock final : public Clock {
 public:
  explicit TickingClock(int day) : day_(day) {}
  TimeOfDay now() const override;
  void setDay(int day) { day_ = day; }

 private:
  int day_;
  mutable long ticks_ = 0;
};

// The shipped data directory (settings and screens) of the source tree.
std::filesystem::path shippedDataDir();

// The benchmark game in memory, built from the settings with a fixed seed: the same game on
// every run.
GameState buildBenchGame(const Settings& settings);

// The eight state files of the game, date.tnk holding storedDay.
std::vector<FileImage> benchGameFiles(const GameState& game, int16_t storedDay);

// Writes the files plainly (no commit, no fsync): for setting a directory up between runs.
void writeFilesPlain(const std::filesystem::path& dir, const std::vector<FileImage>& files);

// Copies the shipped settings and text screens into a game directory.
void copyShippedFiles(const std::filesystem::path& dataDir, const std::filesystem::path& dir);

// A complete benchmark game directory: shipped files plus the eight state files.
void makeBenchGameDir(const std::filesystem::path& dir, const std::filesystem::path& dataDir);

// The drop parameters of the commander in the slot: account, width 80, 60 minutes, ANSI, name.
std::vector<std::string> visitArgs(int slot);

// A fresh directory under the system's temporary directory, removed by the destructor.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace krm::bench
