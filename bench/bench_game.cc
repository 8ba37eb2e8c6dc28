/*
 * Builds a crowded, repeatable game in memory and writes it out as a directory that visits can be
 * run on. buildBenchGame has buildNewGame set up the arena from a fixed seed, then seats a
 * commander in each slot, lays mines along the tanks' courses and books the strikes.
 * benchGameFiles turns that state into file images carrying a chosen stored day, and
 * writeFilesPlain puts them on disk. makeBenchGameDir runs the whole chain, copying the shipped
 * files first because the settings are read from the new directory.
 */
#include "bench/bench_game.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

#include "door/session.h"
#include "reset/reset.h"
#include "sim/geometry.h"
#include "state/codecs.h"
#include "state/random.h"

namespace krm::bench {

namespace {

constexpr uint32_t kGameSeed = 20240601;  // the same arena and bases on every run

// Slots count from 1, so index 0 is a blank filler.
constexpr std::array<const char*, kPlayerSlots + 1> kCommanders = {
    "",        "Alpha", "Bravo", "Charlie", "Delta", "Echo",
    "Foxtrot", "Golf",  "Hotel", "India",   "Juliet"};

constexpr std::array<const char*, 4> kShippedFiles = {"tankcfg.cfg", "credits.tnk", "opening.tnk",
                                                      "Instruct.tnk"};

// The cell s km along the heading from (x, y), sampled the way the mine sweep samples a path.
void cellAlong(int x, int y, int heading, double s, int& cx, int& cy) {
  cx = x + static_cast<int>(roundHalfAway(cosDegrees(heading) * s));
  // A positive sine lowers y: 10 km at heading 90 leads from (50, 50) to (50, 40).
  cy = y - static_cast<int>(roundHalfAway(sinDegrees(heading) * s));
}

// One mine of another commander at the first open cell from s km on along the tank's course.
void layMineOnPath(GameState& g, int slot, double s) {
  const PlayerRecord& p = g.players[slot];
  // The next slot owns the mine, so it is never the tank's own: slot 1 meets one of slot 2, and
  // slot 10 wraps to slot 1.
  const int owner = slot % kPlayerSlots + 1;
  for (double along = s; along < s + 3; along += 1) {
    int cx = 0;
    int cy = 0;
    cellAlong(p.tankX, p.tankY, p.heading, along, cx, cy);
    // The bounds test must come first, as it guards the map lookup. If no sampled cell is open
    // ground, no mine is laid.
    if (insideArena(cx, cy) && isGround(g.map.at(cx, cy))) {
      g.map.set(cx, cy, static_cast<uint8_t>(20 + owner));
      return;
    }
  }
}

// Owners cycle through the slots while k picks the kind. Multiples of 10 are tested before
// multiples of 3, so k = 30 is a destruct charge, and with ten slots all of these belong to slot
// 10.
void bookStrikes(GameState& g) {
  for (int k = 1; k <= kStrikeSlots; ++k) {
    ShellRecord& strike = g.strikes[k];
    const int owner = (k - 1) % kPlayerSlots + 1;
    PlayerRecord& shooter = g.players[owner];
    strike.owner = static_cast<uint8_t>(owner);
    if (k % 10 == 0) {
      // A destruct charge goes off where its tank stood when it was engaged.
      strike.kind = kStrikeDestruct;
      strike.x = shooter.tankX;
      strike.y = shooter.tankY;
    } else if (k % 3 == 0) {
      // Missiles fall a few km from a base, close enough to take it.
      const PlayerRecord& target = g.players[(k * 3) % kPlayerSlots + 1];
      strike.kind = kStrikeMissile;
      strike.x = static_cast<uint8_t>(target.baseX + 3);
      strike.y = target.baseY;
      // Uses the strike's x and y, so they must be set first.
      strike.range = Real48::fromDouble(static_cast<double>(
          roundHalfAway(distance(shooter.baseX, shooter.baseY, strike.x, strike.y))));
      shooter.abmLaunchedToday = 1;
      --shooter.abmsLeft;
    } else {
      // Shells land 0 to 3 km from where a tank stood yesterday, across the damage bands.
      const PlayerRecord& target = g.players[(k * 7) % kPlayerSlots + 1];
      strike.kind = kStrikeShell;
      strike.x = target.tankX;
      // For k = 5, shooter 5 aims at slot 6 and the shell lands 1 km off in y.
      strike.y = static_cast<uint8_t>(target.tankY + k % 4);
      strike.range = Real48::fromDouble(2500.0 + 37.5 * k);
      ++shooter.shotsToday;
      // A tank without shells stays at zero, yet its shot is still booked and counted.
      if (shooter.shells > 0) --shooter.shells;
    }
  }
}

}  // namespace

TimeOfDay TickingClock::now() const {
  // One tick is a hundredth of a second: t = 6150 reads 12:01:01.50. After twelve hours of ticks
  // the time wraps to noon and the day stays put.
  const long t = ticks_++;
  TimeOfDay tod;
  tod.hour = 12 + static_cast<int>(t / 360000 % 12);
  tod.minute = static_cast<int>(t / 6000 % 60);
  tod.second = static_cast<int>(t / 100 % 60);
  tod.hundredths = static_cast<int>(t % 100);
  tod.dayOfMonth = day_;
  return tod;
}

std::filesystem::path shippedDataDir() {
  return std::filesystem::path(KRM_SOURCE_DIR) / "data";
}

GameState buildBenchGame(const Settings& settings) {
  NullTerminal term;
  TickingClock clock(kStoredDay);
  Door console(term, clock);
  Random rng(kGameSeed);
  GameState g;
  if (!buildNewGame(settings, rng, g, console)) {
    throw std::runtime_error("the benchmark settings leave no room for ten bases");
  }

  const int topSpeed = settings[Setting::topSpeed] > 0 ? settings[Setting::topSpeed] : 60;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    PlayerRecord& p = g.players[k];
    p.accountId = static_cast<int16_t>(kAccountBase + k);
    g.names[k] = kCommanders[k];
    p.heading = static_cast<int16_t>((k - 1) * 45 % 360);
    // Speeds rise from 33 in slot 1 to 60 in slot 10, unless the top speed caps them.
    p.targetSpeed = static_cast<uint8_t>(std::min(topSpeed, 30 + 3 * k));
    p.speed = p.targetSpeed;
    p.resultsSeen = 1;
    // One mine in the first leg of the day, two in the second.
    const double v = p.targetSpeed;
    // Heading and speed must be set by now: slot 1 at speed 33 gets its mines from 3.3, 14.85 and
    // 26.4 km on.
    layMineOnPath(g, k, v / 10);
    layMineOnPath(g, k, v * 0.45);
    layMineOnPath(g, k, v * 0.8);
  }
  bookStrikes(g);
  return g;
}

std::vector<FileImage> benchGameFiles(const GameState& game, int16_t storedDay) {
  // Works on a copy, so one game can be written with different stored days.
  GameState stored = game;
  stored.turn.day = storedDay;
  return gameImages(stored);
}

void writeFilesPlain(const std::filesystem::path& dir, const std::vector<FileImage>& files) {
  for (const FileImage& f : files) {
    std::ofstream out(dir / f.name, std::ios::binary | std::ios::trunc);
    out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (dir / f.name).string());
  }
}

void copyShippedFiles(const std::filesystem::path& dataDir, const std::filesystem::path& dir) {
  for (const char* name : kShippedFiles) {
    // Overwriting lets an existing game directory be made anew.
    std::filesystem::copy_file(dataDir / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

void makeBenchGameDir(const std::filesystem::path& dir, const std::filesystem::path& dataDir) {
  std::filesystem::create_directories(dir);
  copyShippedFiles(dataDir, dir);
  const Settings settings = readSettings(dir);
  writeFilesPlain(dir, benchGameFiles(buildBenchGame(settings), kStoredDay));
}

std::vector<std::string> visitArgs(int slot) {
  return {std::to_string(kAccountBase + slot), "80", "60", "ansi", kCommanders[slot], "Commander"};
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace krm::bench
