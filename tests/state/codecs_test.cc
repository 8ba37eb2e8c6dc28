/*
 * Pins down the byte layout of the game's state files: hand-written byte tables fix where fields
 * land, and pseudo-random files decoded into a GameState and encoded again show what survives a
 * round trip. Player, strike and map data come back byte for byte, while message and name text is
 * cut to a maximum length, so those codecs have tests of their own. The file comparisons are held
 * to the encoders' exact output. The last tests cover the CR-ended text lines under the names
 * file, and the two-byte day file.
 */
#include "state/codecs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace krm {
namespace {

// Bytes that change at every position, so that a field at a wrong offset shows.
std::string patternBytes(size_t size, unsigned seed) {
  // The C++ standard fixes the output of mt19937 for a given seed, so a failure repeats with the
  // same bytes on every platform.
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// The pointer looks into the string's own buffer, so pass a named string that outlives its use,
// not a temporary.
const uint8_t* raw(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// Most one-byte fields hold their own offset in the record (baseX is 6 at offset 6, speed is 33 at
// offset 33), and the wider fields have bytes that differ where possible, so a shifted field or a
// swapped byte order shows.
PlayerRecord distinctPlayer() {
  PlayerRecord p;
  p.accountId = -2;  // FE FF
  p.score = 0x12345678;
  p.baseX = 6;
  p.baseY = 7;
  p.tankX = 8;
  p.tankY = 9;
  p.targetSpeed = 10;
  p.heading = 0x0B0C;
  p.turretRotation = 0x0D0E;
  p.turretElevation = -32768;  // 00 80
  p.shells = 17;
  p.mines = 18;
  p.sysCannon = 19;
  p.sysEngine = 20;
  p.sysRadar = 21;
  p.sysTracking = 22;
  p.sysNavigation = 23;
  p.sysTurret = 24;
  p.sysDamageControl = 25;
  p.groundUnderTank = 177;
  p.sysRisc = 27;
  p.sysMineDropper = 28;
  p.abmLaunchedToday = 1;
  p.shotsToday = 30;
  p.repairsToday = 1;
  p.expertMode = 0;
  p.speed = 33;
  p.resultsSeen = 1;
  p.abmsLeft = 0x2324;
  p.riscsLeft = -1;  // FF FF
  return p;
}

TEST(PlayerCodecTest, EveryFieldLandsAtItsOffset) {
  uint8_t out[kPlayerRecordSize];
  encodePlayer(distinctPlayer(), out);
  const std::vector<std::pair<int, uint8_t>> expected = {
      {0, 0xFE},  {1, 0xFF}, {2, 0x78}, {3, 0x56},  {4, 0x34},  {5, 0x12},  {6, 6},     {7, 7},
      {8, 8},     {9, 9},    {10, 10},  {11, 0x0C}, {12, 0x0B}, {13, 0x0E}, {14, 0x0D}, {15, 0x00},
      {16, 0x80}, {17, 17},  {18, 18},  {19, 19},   {20, 20},   {21, 21},   {22, 22},   {23, 23},
      {24, 24},   {25, 25},  {26, 177}, {27, 27},   {28, 28},   {29, 1},    {30, 30},   {31, 1},
      {32, 0},    {33, 33},  {34, 1},   {35, 0x24}, {36, 0x23}, {37, 0xFF}, {38, 0xFF},
  };
  // The table has to cover the whole record; stopping here on a mismatch also keeps the loop from
  // indexing past the end of out.
  ASSERT_EQ(expected.size(), kPlayerRecordSize);
  for (const auto& [offset, byte] : expected) EXPECT_EQ(out[offset], byte) << "offset " << offset;
  EXPECT_EQ(decodePlayer(out), distinctPlayer());
}

// The flags count as true for any nonzero byte but have to hold the byte itself: a decoder that
// turned 2 or 0xFF into 1 would read the same and still change the file on the next save.
TEST(PlayerCodecTest, BooleanBytesKeepTheirRawValue) {
  std::string bytes(kPlayerRecordSize, '\0');
  bytes[29] = 2;
  bytes[31] = static_cast<char>(0xFF);
  const PlayerRecord p = decodePlayer(raw(bytes));
  EXPECT_TRUE(p.abmLaunchedToday);
  EXPECT_TRUE(p.repairsToday);
  uint8_t out[kPlayerRecordSize];
  encodePlayer(p, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), kPlayerRecordSize), bytes);
}

TEST(ShellCodecTest, FieldsAndRangeLandAtTheirOffsets) {
  ShellRecord s;
  s.owner = 3;
  s.x = 150;
  s.y = 200;
  s.range = Real48::fromDouble(1000.0);
  s.kind = kStrikeMissile;
  uint8_t out[kShellRecordSize];
  encodeShell(s, out);
  // 1000 is 512 * 1.953125. The exponent byte comes first, 129 + 9 = 138 = 0x8A; the fraction
  // 0.953125 * 128 = 122 = 0x7A fills the last range byte, whose top bit is the sign, here 0 for
  // positive. The kind follows at offset 9.
  const uint8_t expected[kShellRecordSize] = {3, 150, 200, 0x8A, 0, 0, 0, 0, 0x7A, 2};
  for (size_t i = 0; i < kShellRecordSize; ++i) EXPECT_EQ(out[i], expected[i]) << "offset " << i;
  EXPECT_EQ(decodeShell(out), s);
}

// A zero exponent byte stands for zero in this format. The buffer starts uninitialised, so the
// encoder has to write all six bytes itself.
TEST(ShellCodecTest, ZeroRangeIsSixZeroBytes) {
  ShellRecord s;
  s.owner = 1;
  s.x = 5;
  s.y = 6;
  s.range = Real48::fromDouble(0.0);
  s.kind = kStrikeDestruct;
  uint8_t out[kShellRecordSize];
  encodeShell(s, out);
  for (int i = 3; i <= 8; ++i) EXPECT_EQ(out[i], 0) << "offset " << i;
}

TEST(MessageCodecTest, EncodesLengthTextAndZeroFill) {
  MessageRecord m{4, 7, "Hello"};
  uint8_t out[kMessageRecordSize];
  // Filling the buffer with 0xAA first proves that the encoder clears the unused text bytes
  // instead of leaving what was there.
  std::fill(std::begin(out), std::end(out), 0xAA);
  encodeMessage(m, out);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 7);
  EXPECT_EQ(out[2], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 3), 5), "Hello");
  for (size_t i = 8; i < kMessageRecordSize; ++i) EXPECT_EQ(out[i], 0) << "offset " << i;
  EXPECT_EQ(decodeMessage(out), m);
}

TEST(MessageCodecTest, TextLongerThanEightyIsCut) {
  MessageRecord m{1, 2, std::string(90, 'x')};
  uint8_t out[kMessageRecordSize];
  encodeMessage(m, out);
  EXPECT_EQ(out[2], 80);
  EXPECT_EQ(decodeMessage(out).text, std::string(80, 'x'));
}

// The length byte can claim up to 255, but a record has room for only 80 characters after its
// three leading bytes. Without the limit, a length of 200 would read past the 83-byte record.
TEST(MessageCodecTest, LengthByteAboveEightyReadsAsEighty) {
  for (int length : {81, 200, 255}) {
    std::string bytes = patternBytes(kMessageRecordSize, 7);
    bytes[2] = static_cast<char>(length);
    const MessageRecord m = decodeMessage(raw(bytes));
    EXPECT_EQ(m.text, bytes.substr(3, 80)) << length;
  }
}

TEST(MessageCodecTest, BytesBeyondTheLengthAreIgnored) {
  std::string bytes = patternBytes(kMessageRecordSize, 8);
  bytes[2] = 3;
  EXPECT_EQ(decodeMessage(raw(bytes)).text, bytes.substr(3, 3));
}

// Loading and saving unchanged state gives back the same bytes.
TEST(FileRoundTripTest, PlayersShellAndMapAreByteIdentical) {
  struct Case {
    const char* name;
    size_t size;
    void (*decode)(std::string_view, GameState&);
    std::string (*encode)(const GameState&);
  };
  // Messages and names are left out because they do not round-trip for arbitrary bytes: overlong
  // text is cut, and what follows a message's text is replaced by zeros.
  const std::vector<Case> cases = {
      {"players", kPlayersFileSize, decodePlayersFile, encodePlayersFile},
      {"shell", kShellFileSize, decodeShellFile, encodeShellFile},
      {"map", kMapFileSize, decodeMapFile, encodeMapFile},
  };
  for (const Case& c : cases) {
    for (unsigned seed : {1u, 2u, 3u}) {
      const std::string bytes = patternBytes(c.size, seed);
      GameState s;
      // Random bytes put odd values into flags, kinds and ranges, so this also demands that
      // decoding keeps what it does not recognise instead of correcting it.
      c.decode(bytes, s);
      EXPECT_EQ(c.encode(s), bytes) << c.name << " seed " << seed;
    }
  }
}

TEST(FileRoundTripTest, LongerFilesGiveTheirListedRecordsOnly) {
  const std::string bytes = patternBytes(kPlayersFileSize + 17, 4);
  GameState s;
  decodePlayersFile(bytes, s);
  EXPECT_EQ(encodePlayersFile(s), bytes.substr(0, kPlayersFileSize));
}

// Slots count from 1 and records in the file from 0, so player 10 starts at 39 * 9 = 351. In the
// map the first coordinate takes the stride of 200: cell (200, 1) is at 200 * 199 and cell (1,
// 200) at 199.
TEST(FileRoundTripTest, RecordsSitAtTheirFileOffsets) {
  GameState s;
  s.players[10].accountId = 0x0102;
  s.strikes[40].kind = kStrikeShell;
  s.messages[50].recipient = 9;
  s.map.set(200, 1, 178);
  s.map.set(1, 200, 21);
  const std::string players = encodePlayersFile(s);
  EXPECT_EQ(players[39 * 9], 0x02);
  EXPECT_EQ(players[39 * 9 + 1], 0x01);
  EXPECT_EQ(encodeShellFile(s)[10 * 39 + 9], kStrikeShell);
  EXPECT_EQ(encodeMessageFile(s)[83 * 49], 9);
  const std::string map = encodeMapFile(s);
  // The cast matters for values above 127: where char is signed, 178 would read back as -78.
  EXPECT_EQ(static_cast<uint8_t>(map[200 * 199 + 0]), 178);
  EXPECT_EQ(static_cast<uint8_t>(map[199]), 21);
}

TEST(FileRoundTripTest, MessageFileKeepsEveryMeaningfulByte) {
  std::string bytes = patternBytes(kMessageFileSize, 5);
  // The lengths run 0, 5, 10 up to 95, so some exceed the limit: k = 17 gives 85, which must come
  // back as 80. Bytes behind the text are not compared, since the encoder zeroes them.
  for (int k = 0; k < kMessageSlots; ++k) bytes[83 * k + 2] = static_cast<char>(k * 5 % 100);
  GameState s;
  decodeMessageFile(bytes, s);
  const std::string again = encodeMessageFile(s);
  ASSERT_EQ(again.size(), kMessageFileSize);
  for (int k = 0; k < kMessageSlots; ++k) {
    const size_t at = 83 * k;
    const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[at + 2]), 80);
    EXPECT_EQ(again[at], bytes[at]) << "record " << k + 1;
    EXPECT_EQ(again[at + 1], bytes[at + 1]) << "record " << k + 1;
    EXPECT_EQ(static_cast<uint8_t>(again[at + 2]), length) << "record " << k + 1;
    EXPECT_EQ(again.substr(at + 3, length), bytes.substr(at + 3, length)) << "record " << k + 1;
  }
}

// The comparison of a file with the state, record by record, must say "the same" exactly when
// the encoder would write those bytes: a byte changed anywhere, one more or one less, is a
// difference.
TEST(FileMatchTest, BytesMatchExactlyWhenTheEncoderWouldWriteThem) {
  struct Case {
    const char* name;
    std::string (*encode)(const GameState&);
    bool (*matches)(std::string_view, const GameState&);
  };
  const std::vector<Case> cases = {
      {"players", encodePlayersFile, playersFileMatches},
      {"shell", encodeShellFile, shellFileMatches},
      {"message", encodeMessageFile, messageFileMatches},
      {"map", encodeMapFile, mapFileMatches},
      {"names", encodeNamesFile, namesFileMatches},
  };
  GameState s;
  decodePlayersFile(patternBytes(kPlayersFileSize, 21), s);
  decodeShellFile(patternBytes(kShellFileSize, 22), s);
  decodeMapFile(patternBytes(kMapFileSize, 23), s);
  // Text lengths of k * 7 % 95 include some above 80 (k = 12 gives 84), and name 4 has 300
  // characters, so the comparisons must apply the same cuts as the encoders. Slot 6 is emptied to
  // cover a bare line end.
  for (int k = 1; k <= kMessageSlots; ++k) {
    s.messages[k] = {static_cast<uint8_t>(k), static_cast<uint8_t>(k % 11),
                     std::string(static_cast<size_t>(k * 7 % 95), static_cast<char>('a' + k % 26))};
  }
  for (int k = 1; k <= kPlayerSlots; ++k) s.names[k] = std::string(k == 4 ? 300 : k, 'N');
  s.names[6].clear();
  for (const Case& c : cases) {
    const std::string own = c.encode(s);
    EXPECT_TRUE(c.matches(own, s)) << c.name;
    EXPECT_FALSE(c.matches(own + '\0', s)) << c.name << ": one byte more";
    EXPECT_FALSE(c.matches(own.substr(0, own.size() - 1), s)) << c.name << ": one byte less";
    EXPECT_FALSE(c.matches("", s)) << c.name << ": empty";
    // The first 600 bytes are tried one by one and then every 97th, which keeps the 200 by 200 map
    // to about a thousand comparisons. Among them are zero bytes behind a short message: the
    // decoder ignores those, yet a change there must count as a difference.
    for (size_t at = 0; at < own.size(); at += at < 600 ? 1 : 97) {
      std::string changed = own;
      // Flipping one bit guarantees a different byte whatever its value was.
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      EXPECT_FALSE(c.matches(changed, s)) << c.name << ": byte " << at;
    }
  }
}

// An empty slot still writes its line end. Without it, later names would move up: "Bob the Tank"
// would load into slot 2 instead of 3.
TEST(NamesFileTest, TenLinesEndedByCrLf) {
  GameState s;
  s.names[1] = "ALICE";
  s.names[3] = "Bob the Tank";
  s.names[10] = "Z";
  EXPECT_EQ(encodeNamesFile(s), "ALICE\r\n\r\nBob the Tank\r\n\r\n\r\n\r\n\r\n\r\n\r\nZ\r\n");
  GameState back;
  decodeNamesFile(encodeNamesFile(s), back);
  EXPECT_EQ(back.names, s.names);
}

TEST(NamesFileTest, DecodesLinesIntoSlots) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> names;  // slots 1..n, the rest empty
  };
  // A CR ends a line and takes a directly following LF with it, while an LF on its own is part of
  // the name. Ctrl-Z ends the whole text, so "C" after it is never seen.
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"fewer lines", "A\r\nB\r\n", {"A", "B"}},
      {"last line without end", "A\r\nB", {"A", "B"}},
      {"lone LF stays in the name", "A\nB\r\nC\r\n", {"A\nB", "C"}},
      {"CR without LF", "A\rB\r", {"A", "B"}},
      {"Ctrl-Z ends the text", "A\r\nB\x1a\r\nC\r\n", {"A", "B"}},
      {"eleven lines",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const Case& c : cases) {
    GameState s;
    // Old names in the slots show that decoding also empties those the file has no line for.
    s.names.fill("stale");
    decodeNamesFile(c.bytes, s);
    for (int k = 1; k <= kPlayerSlots; ++k) {
      const std::string want = static_cast<size_t>(k) <= c.names.size() ? c.names[k - 1] : "";
      EXPECT_EQ(s.names[k], want) << c.label << ", slot " << k;
    }
  }
}

// The excess of an overlong line is dropped up to its CR and does not spill into the next slot.
// The encoder makes the same cut: 255 characters and the two-byte line end make the 257 compared.
TEST(NamesFileTest, NamesAreCutTo255Characters) {
  GameState s;
  decodeNamesFile(std::string(300, 'n') + "\r\nSECOND\r\n", s);
  EXPECT_EQ(s.names[1], std::string(255, 'n'));
  EXPECT_EQ(s.names[2], "SECOND");
  GameState w;
  w.names[1] = std::string(300, 'm');
  EXPECT_EQ(encodeNamesFile(w).substr(0, 257), std::string(255, 'm') + "\r\n");
}

TEST(TextLinesTest, SplitsAtCarriageReturns) {
  struct Case {
    std::string bytes;
    size_t maxLength;
    std::vector<std::string> lines;
  };
  // A final line end opens no further empty line, so "\r\n" is one line and not two. In "a\r\r\nb"
  // the first CR ends "a" and the second ends an empty line. Some literals are split after \x1a
  // because a hex escape would swallow following hex digits such as "cd" or "2".
  const std::vector<Case> cases = {
      {"", 255, {}},
      {"\r\n", 255, {""}},
      {"one\r\ntwo\r\n", 255, {"one", "two"}},
      {"one\r\n\r\nthree", 255, {"one", "", "three"}},
      {"a\r\r\nb", 255, {"a", "", "b"}},
      {"a\n\nb\r\n", 255, {"a\n\nb"}},
      {"\n\r\n", 255, {"\n"}},
      {"abcdef\r\ngh\r\n", 3, {"abc", "gh"}},
      {"ab\x1a"
       "cd\r\n",
       255,
       {"ab"}},
      {"\x1a"
       "ab\r\n",
       255,
       {}},
      {"ab\r\x1a\n", 255, {"ab"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitTextLines(c.bytes, c.maxLength), c.lines) << "input: " << c.bytes;
  }
}

// The walk over the lines tells a text that went on past the bytes from one that ended in
// them, which a reader of the first piece of a file relies on to know it needs no more.
TEST(TextLinesTest, WalkTellsWhereItStopped) {
  struct Case {
    std::string bytes;
    size_t wanted;  // lines taken before the walk is told to stop
    std::vector<std::string> lines;
    TextWalkEnd end;
  };
  // A line taken at the end of the bytes without a CR or Ctrl-Z may be incomplete, so kEndOfBytes
  // wins there even if the callback wanted no more. With a CR or Ctrl-Z behind it the line is
  // known to be whole and the stop is reported; "1\r" is enough, the LF need not be seen.
  const std::vector<Case> cases = {
      {"1\r\n2\r\n3\r\n", 2, {"1", "2"}, TextWalkEnd::kStopped},
      {"1\r\n2\r\n", 2, {"1", "2"}, TextWalkEnd::kStopped},
      {"1\r\n2", 2, {"1", "2"}, TextWalkEnd::kEndOfBytes},  // "2" may go on
      {"1\r\n", 5, {"1"}, TextWalkEnd::kEndOfBytes},
      {"1\r\n\x1a"
       "2\r\n",
       5,
       {"1"},
       TextWalkEnd::kEndOfText},
      {"1\r\n2\x1a", 5, {"1", "2"}, TextWalkEnd::kEndOfText},
      {"1\r\n2\x1a", 2, {"1", "2"}, TextWalkEnd::kStopped},
      {"1\r", 1, {"1"}, TextWalkEnd::kStopped},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    const TextWalkEnd end = forEachTextLine(c.bytes, 255, [&](std::string_view line) {
      lines.emplace_back(line);
      // Returning false ends the walk, so it stops on the line that brings the count to wanted.
      return lines.size() < c.wanted;
    });
    EXPECT_EQ(lines, c.lines) << "input: " << c.bytes;
    EXPECT_EQ(end, c.end) << "input: " << c.bytes;
  }
}

TEST(DateFileTest, SignedSixteenBitLittleEndian) {
  // The explicit length of 2 keeps the zero high byte, which would otherwise end the literal.
  // 0x1234 shows the low byte coming first, and -1 that the sign survives.
  const std::vector<std::pair<int16_t, std::string>> cases = {
      {15, std::string("\x0f\x00", 2)},
      {31, std::string("\x1f\x00", 2)},
      {-1, std::string("\xff\xff", 2)},
      {0x1234, std::string("\x34\x12", 2)},
  };
  for (const auto& [day, bytes] : cases) {
    EXPECT_EQ(encodeDateFile(day), bytes) << day;
    EXPECT_EQ(decodeDateFile(bytes), day) << day;
  }
}

}  // namespace
}  // namespace krm
