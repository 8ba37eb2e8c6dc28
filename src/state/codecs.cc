/*
 * Converts the game state to the bytes of its files and back, and tells whether given bytes still
 * equal the state. The record files are packed tables with low byte first, built from one encoder
 * and one decoder per record; the map is copied raw and the names are text lines. Tables in memory
 * count from 1 and files from 0, so entry k sits at record k - 1 and entry 0 is never stored. The
 * decoders of fixed-size files do not check the length, so callers must pass at least the full
 * size.
 */
#include "state/codecs.h"

#include <algorithm>
#include <cstring>

namespace krm {

// The encoders below write to literal offsets, so these sizes must change together with them. A
// player record, for example, ends with a two-byte field at offset 37, which makes 39.
static_assert(kPlayerRecordSize == 39);
static_assert(kShellRecordSize == 10);
static_assert(kMessageRecordSize == 83);
static_assert(kMessageRecordSize == 3 + kMessageTextMax);
static_assert(kPlayersFileSize == 390 && kShellFileSize == 400 && kMessageFileSize == 4150);
// The map is copied as one block, which works only while the array in memory is exactly as long as
// the file.
static_assert(kMapFileSize == sizeof(ArenaMap::cells));

namespace {

constexpr size_t kNameMax = 255;

const uint8_t* bytesOf(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}
uint8_t* bytesOf(std::string& s) {
  return reinterpret_cast<uint8_t*>(s.data());
}

// Writing byte by byte gives the same file on any host and allows odd offsets. 300 becomes 2C 01
// in hex, and -1 becomes FF FF.
void put16(uint8_t* out, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  out[0] = static_cast<uint8_t>(u);
  out[1] = static_cast<uint8_t>(u >> 8);
}

void put32(uint8_t* out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

int16_t get16(const uint8_t* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

int32_t get32(const uint8_t* in) {
  uint32_t u = 0;
  // Each byte is widened to unsigned before the shift; as a plain int, a high byte of 128 or more
  // would be shifted into the sign bit.
  for (int i = 0; i < 4; ++i) u |= uint32_t{in[i]} << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

// The fields follow each other without padding and cover all 39 bytes. recordsMatch relies on
// that, because it encodes into a buffer that is not cleared first. An offset changed here must
// change in decodePlayer too.
void encodePlayer(const PlayerRecord& p, uint8_t* out) {
  put16(out + 0, p.accountId);
  put32(out + 2, p.score);
  out[6] = p.baseX;
  out[7] = p.baseY;
  out[8] = p.tankX;
  out[9] = p.tankY;
  out[10] = p.targetSpeed;
  put16(out + 11, p.heading);
  put16(out + 13, p.turretRotation);
  put16(out + 15, p.turretElevation);
  out[17] = p.shells;
  out[18] = p.mines;
  out[19] = p.sysCannon;
  out[20] = p.sysEngine;
  out[21] = p.sysRadar;
  out[22] = p.sysTracking;
  out[23] = p.sysNavigation;
  out[24] = p.sysTurret;
  out[25] = p.sysDamageControl;
  out[26] = p.groundUnderTank;
  out[27] = p.sysRisc;
  out[28] = p.sysMineDropper;
  out[29] = p.abmLaunchedToday;
  out[30] = p.shotsToday;
  out[31] = p.repairsToday;
  out[32] = p.expertMode;
  out[33] = p.speed;
  out[34] = p.resultsSeen;
  put16(out + 35, p.abmsLeft);
  put16(out + 37, p.riscsLeft);
}

PlayerRecord decodePlayer(const uint8_t* in) {
  PlayerRecord p;
  p.accountId = get16(in + 0);
  p.score = get32(in + 2);
  p.baseX = in[6];
  p.baseY = in[7];
  p.tankX = in[8];
  p.tankY = in[9];
  p.targetSpeed = in[10];
  p.heading = get16(in + 11);
  p.turretRotation = get16(in + 13);
  p.turretElevation = get16(in + 15);
  p.shells = in[17];
  p.mines = in[18];
  p.sysCannon = in[19];
  p.sysEngine = in[20];
  p.sysRadar = in[21];
  p.sysTracking = in[22];
  p.sysNavigation = in[23];
  p.sysTurret = in[24];
  p.sysDamageControl = in[25];
  p.groundUnderTank = in[26];
  p.sysRisc = in[27];
  p.sysMineDropper = in[28];
  // Boolean bytes keep their raw value: any non-zero byte reads as true, and a load and a
  // save of unchanged state must give the same bytes back.
  p.abmLaunchedToday = in[29];
  p.shotsToday = in[30];
  p.repairsToday = in[31];
  p.expertMode = in[32];
  p.speed = in[33];
  p.resultsSeen = in[34];
  p.abmsLeft = get16(in + 35);
  p.riscsLeft = get16(in + 37);
  return p;
}

void encodeShell(const ShellRecord& s, uint8_t* out) {
  out[0] = s.owner;
  out[1] = s.x;
  out[2] = s.y;
  // The six bytes of the range are copied as they are, never converted to a number, so they
  // survive a load and a save exactly.
  std::copy(s.range.bytes.begin(), s.range.bytes.end(), out + 3);
  out[9] = s.kind;
}

ShellRecord decodeShell(const uint8_t* in) {
  ShellRecord s;
  s.owner = in[0];
  s.x = in[1];
  s.y = in[2];
  std::copy(in + 3, in + 9, s.range.bytes.begin());
  s.kind = in[9];
  return s;
}

void encodeMessage(const MessageRecord& m, uint8_t* out) {
  // Longer text is cut to the 80 bytes that the record holds, which also keeps the length within
  // its single byte.
  const size_t length = std::min(m.text.size(), kMessageTextMax);
  out[0] = m.recipient;
  out[1] = m.sender;
  out[2] = static_cast<uint8_t>(length);
  // Clearing the whole text area first makes the unused tail zero: a text of 5 bytes is followed
  // by 75 zeros, and equal messages always give equal records.
  std::memset(out + 3, 0, kMessageTextMax);
  std::memcpy(out + 3, m.text.data(), length);
}

MessageRecord decodeMessage(const uint8_t* in) {
  MessageRecord m;
  m.recipient = in[0];
  m.sender = in[1];
  // The length byte can say up to 255, but only 80 text bytes belong to the record; a value of 200
  // is read as 80, so the copy stays out of the next record.
  const size_t length = std::min<size_t>(in[2], kMessageTextMax);
  m.text.assign(reinterpret_cast<const char*>(in + 3), length);
  return m;
}

std::string encodePlayersFile(const GameState& s) {
  std::string out(kPlayersFileSize, '\0');
  for (int k = 1; k <= kPlayerSlots; ++k) {
    encodePlayer(s.players[k], bytesOf(out) + kPlayerRecordSize * (k - 1));
  }
  return out;
}

void decodePlayersFile(std::string_view bytes, GameState& s) {
  for (int k = 1; k <= kPlayerSlots; ++k) {
    s.players[k] = decodePlayer(bytesOf(bytes) + kPlayerRecordSize * (k - 1));
  }
}

std::string encodeShellFile(const GameState& s) {
  std::string out(kShellFileSize, '\0');
  for (int k = 1; k <= kStrikeSlots; ++k) {
    encodeShell(s.strikes[k], bytesOf(out) + kShellRecordSize * (k - 1));
  }
  return out;
}

void decodeShellFile(std::string_view bytes, GameState& s) {
  for (int k = 1; k <= kStrikeSlots; ++k) {
    s.strikes[k] = decodeShell(bytesOf(bytes) + kShellRecordSize * (k - 1));
  }
}

std::string encodeMessageFile(const GameState& s) {
  std::string out(kMessageFileSize, '\0');
  for (int k = 1; k <= kMessageSlots; ++k) {
    encodeMessage(s.messages[k], bytesOf(out) + kMessageRecordSize * (k - 1));
  }
  return out;
}

void decodeMessageFile(std::string_view bytes, GameState& s) {
  for (int k = 1; k <= kMessageSlots; ++k) {
    s.messages[k] = decodeMessage(bytesOf(bytes) + kMessageRecordSize * (k - 1));
  }
}

std::string encodeMapFile(const GameState& s) {
  // The explicit length matters, since a cell of value zero would otherwise end the string.
  return std::string(reinterpret_cast<const char*>(s.map.cells.data()), s.map.cells.size());
}

void decodeMapFile(std::string_view bytes, GameState& s) {
  std::copy(bytes.begin(), bytes.begin() + kMapFileSize, s.map.cells.begin());
}

std::string encodeNamesFile(const GameState& s) {
  std::string out;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    // A name is cut to 255 bytes, and an empty one still gets its line end, because a name belongs
    // to its slot only by the position of its line.
    out += std::string_view(s.names[k]).substr(0, kNameMax);
    out += "\r\n";
  }
  return out;
}

void decodeNamesFile(std::string_view bytes, GameState& s) {
  const std::vector<std::string> lines = splitTextLines(bytes, kNameMax);
  for (int k = 1; k <= kPlayerSlots; ++k) {
    // Slots beyond the last line get an empty name, which also wipes what the state held before;
    // surplus lines are ignored.
    s.names[k] = static_cast<size_t>(k) <= lines.size() ? lines[k - 1] : std::string();
  }
}

std::string encodeDateFile(int16_t day) {
  std::string out(kDateFileSize, '\0');
  put16(bytesOf(out), day);
  return out;
}

int16_t decodeDateFile(std::string_view bytes) {
  return get16(bytesOf(bytes));
}

namespace {

// Each record of a table encoded into a buffer of its own and compared with its place in bytes.
template <typename Record, size_t kSize, size_t kCount>
bool recordsMatch(std::string_view bytes, const std::array<Record, kCount + 1>& table,
                  void (*encode)(const Record&, uint8_t*)) {
  // With the exact size settled first, every offset in the loop lies inside bytes.
  if (bytes.size() != kSize * kCount) return false;
  // One record at a time is enough, so no image of the whole file is built and the comparison
  // stops at the first difference.
  uint8_t record[kSize];
  for (size_t k = 1; k <= kCount; ++k) {
    encode(table[k], record);
    if (std::memcmp(record, bytesOf(bytes) + kSize * (k - 1), kSize) != 0) return false;
  }
  return true;
}

}  // namespace

bool playersFileMatches(std::string_view bytes, const GameState& s) {
  return recordsMatch<PlayerRecord, kPlayerRecordSize, kPlayerSlots>(bytes, s.players,
                                                                     encodePlayer);
}

bool shellFileMatches(std::string_view bytes, const GameState& s) {
  return recordsMatch<ShellRecord, kShellRecordSize, kStrikeSlots>(bytes, s.strikes, encodeShell);
}

bool messageFileMatches(std::string_view bytes, const GameState& s) {
  // The encoder writes zeros after the text, so a file with other bytes in that unused tail does
  // not match, even right after it was decoded.
  return recordsMatch<MessageRecord, kMessageRecordSize, kMessageSlots>(bytes, s.messages,
                                                                        encodeMessage);
}

bool mapFileMatches(std::string_view bytes, const GameState& s) {
  // The size is compared first so that memcmp cannot read past the cells.
  return bytes.size() == s.map.cells.size() &&
         std::memcmp(bytes.data(), s.map.cells.data(), bytes.size()) == 0;
}

bool namesFileMatches(std::string_view bytes, const GameState& s) {
  size_t at = 0;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const std::string_view name = std::string_view(s.names[k]).substr(0, kNameMax);
    // The order of the two tests matters. Only when the name was found is at + name.size() known
    // to lie within bytes, and substr throws for a start beyond the end. A file that stops right
    // after a name yields an empty piece here and fails.
    if (bytes.substr(at, name.size()) != name || bytes.substr(at + name.size(), 2) != "\r\n") {
      return false;
    }
    // A name of 3 bytes moves the position by 5, past its line end to the next name.
    at += name.size() + 2;
  }
  // Anything left after the last slot's line counts as a difference; ten empty names match exactly
  // 20 bytes.
  return at == bytes.size();
}

}  // namespace krm
