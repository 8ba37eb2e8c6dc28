// Byte-exact encoders and decoders of the state files. All integers are little-endian.
//
//   players.tnk  10 x 39-byte PlayerRecord            (390 bytes)
//   shell.tnk    40 x 10-byte ShellRecord             (400 bytes)
//   message.tnk  50 x 83-byte MessageRecord           (4150 bytes)
//   map.tnk      200 x 200 bytes, map[x][y] at 200*(x-1)+(y-1)
//   names.tnk    text, ten lines ended by CR LF
//   date.tnk     one signed 16-bit day of the month
//   result.tnk   text, the day's events
//   result2.tnk  40 x (x, y) bytes                    (80 bytes)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_lines.h"  // splitTextLines, for the names and the settings
#include "state/records.h"

namespace krm {

constexpr size_t kPlayerRecordSize = 39;
constexpr size_t kShellRecordSize = 10;
constexpr size_t kMessageRecordSize = 83;
constexpr size_t kMessageTextMax = 80;
constexpr size_t kPlayersFileSize = kPlayerRecordSize * kPlayerSlots;
constexpr size_t kShellFileSize = kShellRecordSize * kStrikeSlots;
constexpr size_t kMessageFileSize = kMessageRecordSize * kMessageSlots;
constexpr size_t kMapFileSize = kArenaSize * kArenaSize;
constexpr size_t kDateFileSize = 2;
constexpr size_t kStrikeListFileSize = 2 * kStrikeSlots;

void encodePlayer(const PlayerRecord& p, uint8_t* out);  // writes kPlayerRecordSize bytes
PlayerRecord decodePlayer(const uint8_t* in);
void encodeShell(const ShellRecord& s, uint8_t* out);
ShellRecord decodeShell(const uint8_t* in);
void encodeMessage(const MessageRecord& m, uint8_t* out);  // unused text bytes are zero
MessageRecord decodeMessage(const uint8_t* in);            // a length above 80 reads as 80

// Whole files. The decoders take at least the file's size in bytes (the caller checks).
std::string encodePlayersFile(const GameState& s);
void decodePlayersFile(std::string_view bytes, GameState& s);
std::string encodeShellFile(const GameState& s);
void decodeShellFile(std::string_view bytes, GameState& s);
std::string encodeMessageFile(const GameState& s);
void decodeMessageFile(std::string_view bytes, GameState& s);
std::string encodeMapFile(const GameState& s);
void decodeMapFile(std::string_view bytes, GameState& s);
std::string encodeNamesFile(const GameState& s);
void decodeNamesFile(std::string_view bytes, GameState& s);  // names are cut to 255 characters
std::string encodeDateFile(int16_t day);
int16_t decodeDateFile(std::string_view bytes);

// True when bytes are exactly what the encoder of the file would write for s, told record by
// record without building the file (the check of a visit's world against the files after each
// order).
bool playersFileMatches(std::string_view bytes, const GameState& s);
bool shellFileMatches(std::string_view bytes, const GameState& s);
bool messageFileMatches(std::string_view bytes, const GameState& s);
bool mapFileMatches(std::string_view bytes, const GameState& s);
bool namesFileMatches(std::string_view bytes, const GameState& s);

}  // namespace krm
