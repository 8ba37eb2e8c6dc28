// The league's readers on any bytes: the first byte picks a standings packet, a member list,
// league.conf or an inbound file name; the rest is the input.
//
// Whatever the bytes, a file is refused with a one-line reason or read into values within
// their bounds, which write back to a file that reads the same; a name is a packet's name or
// not one.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_world.h"
#include "league/league_config.h"
#include "league/packet.h"

namespace {

using namespace krm;
using namespace krm::league;

const SecretKey& anyKey() {
  static const SecretKey key = [] {
    SecretKey k{};
    PublicKey p{};
    fuzz::require(sodium_init() >= 0, "libsodium starts");
    crypto_sign_keypair(p.data(), k.data());
    return k;
  }();
  return key;
}

void oneLine(const std::string& text) {
  fuzz::require(!text.empty() && text.find_first_of("\r\n") == std::string::npos,
                "a refusal is one line");
}

void packet(std::string_view bytes) {
  const Decoded d = decodeFile(bytes, FileKind::kPacket);
  if (!d.error.empty()) return oneLine(d.error);
  const StandingsPacket& p = d.packet;
  fuzz::require(p.commanders.size() <= 10, "at most ten commanders");
  for (const CommanderLine& c : p.commanders) {
    fuzz::require(c.slot >= 1 && c.slot <= 10, "slot within range");
    fuzz::require(packetName(c.name) == c.name, "a name as it may leave a board");
  }
  fuzz::require(validName(p.league) && validName(p.board), "names within bounds");
  const Decoded again = decodeFile(encodePacket(p, anyKey()), FileKind::kPacket);
  fuzz::require(again.error.empty() && again.packet == p, "a packet writes back the same");
}

void memberList(std::string_view bytes) {
  const Decoded d = decodeFile(bytes, FileKind::kMemberList);
  if (!d.error.empty()) return oneLine(d.error);
  const Decoded again = decodeFile(encodeMemberList(d.list, anyKey()), FileKind::kMemberList);
  fuzz::require(again.error.empty() && again.list.members.size() == d.list.members.size() &&
                    again.list.number == d.list.number,
                "a member list writes back the same");
}

void config(std::string_view bytes) {
  const ParsedLeagueConfig parsed = parseLeagueConfig(bytes);
  for (const ConfigProblem& p : parsed.problems) oneLine(p.text);
}

void fileName(std::string_view bytes) {
  const auto parsed = parseFileName(bytes);
  if (!parsed) return;
  const std::string name = parsed->kind == FileKind::kPacket
                               ? packetFileName(parsed->from, parsed->number)
                               : memberListFileName(parsed->from, parsed->number);
  fuzz::require(parseFileName(name).has_value(), "a name read writes back as a name");
  fuzz::require(parsed->original.size() <= bytes.size(), "the name without binkd's suffix");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      packet(bytes);
      break;
    case 1:
      memberList(bytes);
      break;
    case 2:
      config(bytes);
      break;
    default:
      fileName(bytes);
  }
  return 0;
}
