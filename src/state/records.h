// The records of the game world and the one table that holds them for a visit.
//
// Tables are indexed from 1, as player, strike and message numbers are; element 0 is unused.
// Every field keeps the width it has in the state files, so that a load and a save of
// unchanged state give the same bytes back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/io_error.h"
#include "state/real48.h"

namespace krm {

constexpr int kPlayerSlots = 10;
constexpr int kStrikeSlots = 40;
constexpr int kMessageSlots = 50;
constexpr int kArenaSize = 200;

struct PlayerRecord {
  int16_t accountId = 0;  // 0 = free slot; occupied when > 0
  int32_t score = 0;
  uint8_t baseX = 0;  // 0 = base destroyed
  uint8_t baseY = 0;
  uint8_t tankX = 0;  // 0 = tank destroyed
  uint8_t tankY = 0;
  uint8_t targetSpeed = 0;
  int16_t heading = 0;
  int16_t turretRotation = 0;
  int16_t turretElevation = 0;
  uint8_t shells = 0;
  uint8_t mines = 0;
  uint8_t sysCannon = 0;
  uint8_t sysEngine = 0;
  uint8_t sysRadar = 0;
  uint8_t sysTracking = 0;
  uint8_t sysNavigation = 0;
  uint8_t sysTurret = 0;
  uint8_t sysDamageControl = 0;
  uint8_t groundUnderTank = 0;
  uint8_t sysRisc = 0;
  uint8_t sysMineDropper = 0;
  uint8_t abmLaunchedToday = 0;  // boolean byte: any non-zero value is true
  uint8_t shotsToday = 0;
  uint8_t repairsToday = 0;  // boolean byte
  uint8_t expertMode = 0;    // boolean byte
  uint8_t speed = 0;
  uint8_t resultsSeen = 0;  // boolean byte
  int16_t abmsLeft = 0;
  int16_t riscsLeft = 0;

  bool operator==(const PlayerRecord&) const = default;
};

enum StrikeKind : uint8_t {
  kStrikeFree = 0,
  kStrikeShell = 1,
  kStrikeMissile = 2,
  kStrikeDestruct = 3
};

struct ShellRecord {
  uint8_t owner = 0;  // 0 = free slot
  uint8_t x = 0;
  uint8_t y = 0;
  Real48 range;
  uint8_t kind = 0;

  bool operator==(const ShellRecord&) const = default;
};

struct MessageRecord {
  uint8_t recipient = 0;  // 0 = free slot
  uint8_t sender = 0;
  std::string text;  // at most 80 characters

  bool operator==(const MessageRecord&) const = default;
};

// Map cell codes.
constexpr uint8_t kCellOutside = 0;  // what a read outside the arena gives
constexpr uint8_t kGroundLight = 176;
constexpr uint8_t kGroundMedium = 177;
constexpr uint8_t kGroundDark = 178;
inline bool isGround(uint8_t code) {
  return code >= 128;
}
inline bool isTankCode(uint8_t code) {
  return code >= 1 && code <= 10;
}
inline bool isBaseCode(uint8_t code) {
  return code >= 11 && code <= 20;
}
inline bool isMineCode(uint8_t code) {
  return code >= 21 && code <= 30;
}

// A player, strike or message number that indexes its table (1..count).
inline bool isPlayerSlot(int player) {
  return player >= 1 && player <= kPlayerSlots;
}

inline bool insideArena(int x, int y) {
  return x >= 1 && x <= kArenaSize && y >= 1 && y <= kArenaSize;
}

// The arena, map[x][y] with x, y = 1..200. Reads outside the arena give kCellOutside and
// writes outside it are dropped, so no coordinate from a state file can reach other memory.
struct ArenaMap {
  std::array<uint8_t, kArenaSize * kArenaSize> cells{};  // map[x][y] at kArenaSize*(x-1) + (y-1)

  uint8_t at(int x, int y) const {
    return insideArena(x, y) ? cells[kArenaSize * (x - 1) + (y - 1)] : kCellOutside;
  }
  void set(int x, int y, uint8_t code) {
    if (insideArena(x, y)) cells[kArenaSize * (x - 1) + (y - 1)] = code;
  }
  bool operator==(const ArenaMap&) const = default;
};

using StrikeList = std::array<uint8_t, 2 * kStrikeSlots>;  // (x, y) of strike slot k at 2(k-1)

// The files of the daily turn: the stored day and the strike list as loaded with the world or
// as the last turn left them, and the day's log that the turn writes. A turn's files are saved
// together with the world.
struct TurnFiles {
  bool pending = false;     // a turn ran and its files are not saved yet
  int16_t day = 0;          // date.tnk
  std::string resultLog;    // result.tnk as the turn writes it, lines ended by CR LF
  StrikeList strikeList{};  // result2.tnk
  // A date.tnk or result2.tnk that could not be read at the load. The visit reports it when a
  // rule first needs the value, so that a damaged file ends the visit where it always did.
  std::optional<IoError> dayError;
  std::optional<IoError> strikeListError;
};

// The stored day and the strike list; they throw the load's IoError of a damaged file.
inline int16_t storedDay(const TurnFiles& turn) {
  if (turn.dayError) throw *turn.dayError;
  return turn.day;
}
inline const StrikeList& storedStrikeList(const TurnFiles& turn) {
  if (turn.strikeListError) throw *turn.strikeListError;
  return turn.strikeList;
}
// A new turn on this day: an empty log and strike list, both files to be written anew.
inline void beginTurn(TurnFiles& turn, int16_t day) {
  turn = TurnFiles{};
  turn.pending = true;
  turn.day = day;
}

struct GameState {
  std::array<PlayerRecord, kPlayerSlots + 1> players{};
  std::array<ShellRecord, kStrikeSlots + 1> strikes{};
  std::array<MessageRecord, kMessageSlots + 1> messages{};
  std::array<std::string, kPlayerSlots + 1> names{};
  ArenaMap map;
  int16_t currentPlayer = 0;  // 0 while the caller has no slot
  TurnFiles turn;
};

}  // namespace krm
