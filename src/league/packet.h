// The two files that boards of a league send each other, and their names.
//
// Both are text, LF line ends, one field a line, the signature last:
//
// A standings packet (.klp, at most 8 KiB), one a daily turn:
//
//   KRM league standings 1
//   league NAME
//   board NAME
//   address Z:N/F
//   number N                 1, 2, 3... since the board joined (at most 999999999)
//   date YYYY-MM-DD          the board's local date of the turn
//   commander SLOT SCORE human|computer NAME     one per commander, slots 1..10 ascending
//   signature BASE64         Ed25519 of every byte before this line, by the board's key
//
// A member list (.klm, at most 256 KiB), written by the hub:
//
//   KRM league members 1
//   league NAME
//   hub Z:N/F
//   number N                 1, 2, 3... one per change of the list
//   member Z:N/F KEY [NAME]  one per board but the hub, addresses ascending
//   signature BASE64         by the hub's key
//
// NAME is the league's or board's name (league/league_config.h); a commander's NAME is 1 to
// 40 bytes of printable ASCII as the scores screen shows it (every other byte as "?"). Nothing
// else may stand in a file: an unknown line, a field out of order or a second one is damage.
//
// Names: krm_Z_N_F_NNNNNN.klp and krm_Z_N_F_NNNNNN.klm, the sender's (for a list, the hub's)
// address and the number, at least six digits. binkd renames a file whose name is taken in
// its inbound by adding ".1", ".2"...; those names are the same file's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/keys.h"
#include "league/league_config.h"

namespace krm::league {

constexpr size_t kPacketMaxBytes = 8 * 1024;
constexpr size_t kMemberListMaxBytes = 256 * 1024;
constexpr long long kNumberMax = 999999999;
constexpr int kSlotCount = 10;

struct CommanderLine {
  int slot = 0;
  int32_t score = 0;
  bool computer = false;
  std::string name;
  friend bool operator==(const CommanderLine&, const CommanderLine&) = default;
};

struct StandingsPacket {
  std::string league;
  std::string board;
  FtnAddress address;
  long long number = 0;
  std::string date;
  std::vector<CommanderLine> commanders;
  friend bool operator==(const StandingsPacket&, const StandingsPacket&) = default;
};

struct MemberList {
  std::string league;
  FtnAddress hub;
  long long number = 0;
  std::vector<Member> members;
};

// The commander's name as it may leave the board: every byte outside printable ASCII as "?",
// at most 40 bytes, "?" for an empty one.
std::string packetName(std::string_view name);

// The signed file.
std::string encodePacket(const StandingsPacket& p, const SecretKey& key);
std::string encodeMemberList(const MemberList& list, const SecretKey& key);

// A file split into what was signed and its signature, before anything is believed; the
// first line tells the kind.
enum class FileKind { kPacket, kMemberList };
struct Decoded {
  std::string error;  // empty: well-formed
  StandingsPacket packet;
  MemberList list;
  std::string_view signedPart;
  Signature signature{};
};
// Checks form and bounds only; the signature is for the caller to verify with the key of the
// sender that the file names.
Decoded decodeFile(std::string_view bytes, FileKind kind);

// "krm_21_1_101_000042.klp", "krm_21_1_100_000003.klm".
std::string packetFileName(const FtnAddress& from, long long number);
std::string memberListFileName(const FtnAddress& hub, long long number);

struct ParsedFileName {
  FileKind kind = FileKind::kPacket;
  FtnAddress from;
  long long number = 0;
  std::string original;  // the name without binkd's ".N"
};
// A name of the form above, with or without binkd's ".N"; nullopt for every other.
std::optional<ParsedFileName> parseFileName(std::string_view name);

}  // namespace krm::league
