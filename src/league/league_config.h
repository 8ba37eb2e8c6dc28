// Joining a league: league.conf in the game directory. Without that file the game plays no
// part in a league: nothing is written or read for one, and a visit is as it always was.
//
// league.conf is a file of "KEY = VALUE" lines, read as base/config_lines.h reads them:
//
//   league = NAME         the league's name; every board of it writes the same
//   board = NAME          this board's name, as the league shows it
//   address = Z:N/F       this board's FidoNet address (zone:net/node)
//   hub = Z:N/F           the hub's address; the board whose address this is, is the hub
//   outbound = DIR        binkd's outbound directory of this board's zone (absolute)
//   inbound = DIR         binkd's inbound of password-protected sessions (absolute)
//   member = Z:N/F KEY [NAME]   a board of the league: its address, its public key (base64 of
//                         the 32 bytes of an Ed25519 key, as krm-sysop league keygen prints
//                         it) and optionally its name. Repeatable. A member board lists at least
//                         the hub; the hub lists every member.
//
// NAME is printable ASCII, 1 to 40 characters. Every key but member is needed once.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krm::league {

constexpr const char* kLeagueConfigFile = "league.conf";
constexpr size_t kNameMaxLength = 40;
constexpr size_t kPublicKeyBytes = 32;

using PublicKey = std::array<unsigned char, kPublicKeyBytes>;

struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
  friend auto operator<=>(const FtnAddress&, const FtnAddress&) = default;
};

// "21:1/101": zone 1..32767, net and node 0..32767, decimal digits only.
std::optional<FtnAddress> parseAddress(std::string_view text);
std::string formatAddress(const FtnAddress& a);

// A league or board name: 1..40 bytes of printable ASCII, neither starting nor ending in a
// blank.
bool validName(std::string_view name);

struct Member {
  FtnAddress address;
  PublicKey key{};
  std::string name;  // may be empty
};

struct LeagueConfig {
  std::string league;
  std::string board;
  FtnAddress address;
  FtnAddress hub;
  std::filesystem::path outbound;
  std::filesystem::path inbound;
  std::vector<Member> members;

  bool isHub() const { return address == hub; }
  const Member* findMember(const FtnAddress& a) const;
};

struct ConfigProblem {
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string text;
};

struct ParsedLeagueConfig {
  LeagueConfig config;
  std::vector<ConfigProblem> problems;  // empty: the configuration can be used
};

ParsedLeagueConfig parseLeagueConfig(std::string_view bytes);

struct LeagueSetup {
  bool present = false;  // league.conf is there
  ParsedLeagueConfig parsed;
};

// dir/league.conf. A file that is there but cannot be read is one problem.
LeagueSetup readLeagueConfig(const std::filesystem::path& dir);

// The problems as the tools print them: "league.conf: line 4: ...", one line each.
std::string problemLines(const std::vector<ConfigProblem>& problems);

// Base64 (the standard alphabet, padded) of bytes, and back; nullopt for a text that is not
// exactly that.
std::string toBase64(const unsigned char* bytes, size_t size);
std::optional<std::vector<unsigned char>> fromBase64(std::string_view text);
std::optional<PublicKey> parsePublicKey(std::string_view text);

}  // namespace krm::league
