/*
 * Turns league.conf into a LeagueConfig and a list of problems, and holds the address, name and
 * base64 helpers used for it. readLeagueConfig loads the file under a size limit and gives the
 * bytes to parseLeagueConfig, which goes through all lines instead of stopping at the first bad
 * one, so the sysop sees everything at once. Checks that need the whole file, such as missing keys
 * and the hub's member line, come after the loop. A config may be partly filled when there are
 * problems, so callers must look at the list before using it.
 */
#include "league/league_config.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/config_lines.h"
#include "base/io_error.h"
#include "base/small_file.h"

namespace krm::league {

namespace {

constexpr size_t kConfigReadLimit = 256 * 1024;
constexpr int kAddressPartMax = 32767;

std::optional<int> parsePart(std::string_view digits) {
  // Five digits at most keep the sum below within 99999, so it cannot overflow. Leading zeros
  // count as digits: "00021" is 21, "000021" is refused.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kAddressPartMax) return std::nullopt;
  return value;
}

// The first blank-separated word of text, and the rest with its leading blanks dropped.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
  // "21:1/100  KEY My Board" gives "21:1/100" and "KEY My Board". Both views point into text and
  // live no longer than it does.
  const size_t end = text.find_first_of(" \t");
  if (end == std::string_view::npos) return {text, {}};
  std::string_view rest = text.substr(end);
  const size_t next = rest.find_first_not_of(" \t");
  return {text.substr(0, end),
          next == std::string_view::npos ? std::string_view{} : rest.substr(next)};
}

}  // namespace

std::optional<FtnAddress> parseAddress(std::string_view text) {
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  // In "21:1/100" the colon is at 2 and the slash at 4, so the parts are "21", "1" and "100".
  // Anything else around them, as in "21:1/100.5" or with a blank, fails in parsePart.
  const auto zone = parsePart(text.substr(0, colon));
  const auto net = parsePart(text.substr(colon + 1, slash - colon - 1));
  const auto node = parsePart(text.substr(slash + 1));
  // Zone 0 is refused, but net 0 and node 0 are allowed.
  if (!zone || !net || !node || *zone == 0) return std::nullopt;
  return FtnAddress{*zone, *net, *node};
}

std::string formatAddress(const FtnAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
}

bool validName(std::string_view name) {
  if (name.empty() || name.size() > kNameMaxLength) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name) {
    // Bytes from 0x80 up fail here whether char is signed (below ' ') or unsigned (above '~').
    // Blanks inside a name pass.
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// The pointer is into members and does not survive adding another member.
const Member* LeagueConfig::findMember(const FtnAddress& a) const {
  for (const Member& m : members) {
    if (m.address == a) return &m;
  }
  return nullptr;
}

std::string toBase64(const unsigned char* bytes, size_t size) {
  // The length counts the closing NUL: 32 bytes need 45, and the resize below leaves 44
  // characters.
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
  // Room for the full groups of four and a rest: 44 characters give 36 bytes, enough for a 32-byte
  // key.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  // When end is asked for, libsodium stops at a foreign character and still reports success, so
  // end must be compared with the end of the text; otherwise a key with something after it would
  // pass. No characters are skipped, not even line ends.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::optional<PublicKey> parsePublicKey(std::string_view text) {
  const auto bytes = fromBase64(text);
  if (!bytes || bytes->size() != kPublicKeyBytes) return std::nullopt;
  PublicKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

ParsedLeagueConfig parseLeagueConfig(std::string_view bytes) {
  ParsedLeagueConfig parsed;
  LeagueConfig& c = parsed.config;
  auto problem = [&](int line, std::string text) {
    parsed.problems.push_back({line, std::move(text)});
  };
  const ConfigText text = splitConfigLines(bytes);
  for (int number : text.malformed) problem(number, "is not of the form KEY = VALUE");
  bool seenLeague = false, seenBoard = false, seenAddress = false, seenHub = false;
  bool seenOutbound = false, seenInbound = false;
  // A repeat is recorded but the line is still parsed, so a later good value replaces the earlier
  // one. seen is set even if the value turns out bad, which keeps the missing-key check from
  // reporting the same key again.
  auto once = [&](bool& seen, int line, std::string_view key) {
    if (seen) problem(line, "repeats \"" + std::string(key) + "\"; it may appear once");
    seen = true;
  };
  auto directory = [&](int line, std::string_view value, std::filesystem::path& into) {
    // A NUL is refused because system calls would end the path there. On a problem the directory
    // stays unset or keeps its earlier value.
    if (value.empty() || value.front() != '/' || value.find('\0') != std::string_view::npos) {
      problem(line, "needs an absolute directory (binkd's, as in its configuration)");
    } else {
      into = std::string(value);
    }
  };
  for (const ConfigLine& line : text.lines) {
    const std::string_view key = line.key;
    const std::string_view value = line.value;
    const int n = line.number;
    if (key == "league" || key == "board") {
      once(key == "league" ? seenLeague : seenBoard, n, key);
      if (!validName(value)) {
        problem(n, "needs a name of 1 to 40 printable ASCII characters");
      } else {
        (key == "league" ? c.league : c.board) = std::string(value);
      }
    } else if (key == "address" || key == "hub") {
      once(key == "address" ? seenAddress : seenHub, n, key);
      const auto a = parseAddress(value);
      if (!a) {
        problem(n, "needs an address of the form ZONE:NET/NODE, as 21:1/100");
      } else {
        (key == "address" ? c.address : c.hub) = *a;
      }
    } else if (key == "outbound") {
      once(seenOutbound, n, key);
      directory(n, value, c.outbound);
    } else if (key == "inbound") {
      once(seenInbound, n, key);
      directory(n, value, c.inbound);
    } else if (key == "member") {
      // Two words are split off and the remainder is the name, so it may contain blanks; it may
      // also be left out.
      const auto [addressWord, rest] = firstWord(value);
      const auto [keyWord, name] = firstWord(rest);
      const auto a = parseAddress(addressWord);
      const auto k = parsePublicKey(keyWord);
      // The chain reports one problem for a member line, and the member is added when all checks
      // pass.
      if (!a) {
        problem(n, "needs \"member = ZONE:NET/NODE KEY [NAME]\"; the address is not one");
      } else if (!k) {
        problem(n, "has no public key of 32 bytes in base64 (krm-sysop league keygen prints it)");
      } else if (!name.empty() && !validName(name)) {
        problem(n, "has a board name that is not 1 to 40 printable ASCII characters");
      } else if (c.findMember(*a) != nullptr) {
        problem(n, "lists " + formatAddress(*a) + " a second time");
      } else {
        c.members.push_back({*a, *k, std::string(name)});
      }
    } else {
      std::string shown;
      // The key comes straight from the file, so it is cut to 40 characters and control characters
      // are shown as "?" before it reaches a message.
      for (char ch : key.substr(0, 40)) shown += (ch >= ' ' && ch <= '~') ? ch : '?';
      problem(n, "has the unknown key \"" + shown + "\"");
    }
  }
  const std::pair<bool, const char*> needed[] = {
      {seenLeague, "league"}, {seenBoard, "board"},       {seenAddress, "address"},
      {seenHub, "hub"},       {seenOutbound, "outbound"}, {seenInbound, "inbound"}};
  for (const auto& [seen, key] : needed) {
    if (!seen) problem(0, std::string("has no \"") + key + " = ...\" line");
  }
  // Tested when both lines were there, so a missing address or hub does not bring a second problem
  // in its wake.
  if (seenAddress && seenHub && !c.isHub() && c.findMember(c.hub) == nullptr) {
    problem(0, "has no \"member = " + formatAddress(c.hub) +
                   " KEY\" line: a member board needs the hub's public key");
  }
  if (seenAddress && c.findMember(c.address) != nullptr && c.isHub()) {
    problem(0, "lists the hub's own address as a member; the hub signs with league.key");
  }
  std::stable_sort(parsed.problems.begin(), parsed.problems.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
  return parsed;
}

LeagueSetup readLeagueConfig(const std::filesystem::path& dir) {
  LeagueSetup setup;
  const SmallFile file =
      readSmallFile(dir / kLeagueConfigFile, kConfigReadLimit + 1, FollowLinks::kYes);
  if (!file.present) return setup;
  // Set before the error check: a file that is there but unreadable is reported as a problem and
  // not taken for a board without a league.
  setup.present = true;
  if (file.error != 0) {
    setup.parsed.problems.push_back({0, "cannot be read: " + errorText(file.error)});
  } else if (file.bytes.size() > kConfigReadLimit) {
    setup.parsed.problems.push_back({0, "is larger than 256 KiB"});
  } else {
    setup.parsed = parseLeagueConfig(file.bytes);
  }
  return setup;
}

std::string problemLines(const std::vector<ConfigProblem>& problems) {
  std::string out;
  for (const ConfigProblem& p : problems) {
    out += std::string(kLeagueConfigFile) + ": ";
    if (p.line > 0) out += "line " + std::to_string(p.line) + ": ";
    out += p.text + "\n";
  }
  return out;
}

}  // namespace krm::league
