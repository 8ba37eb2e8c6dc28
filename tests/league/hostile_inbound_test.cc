// What binkd may bring a hub besides the good packets: forged, replayed, foreign and damaged
// files. Each is refused with a line in krm.log naming it and why, moved to league/bad/ as it
// came, and changes nothing; the good packets beside them are taken and passed on.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "league/packet.h"
#include "support/league_boards.h"
#include "support/shell_run.h"

namespace krm::test {
namespace {

using league::FileKind;
using league::StandingsPacket;

// Gives a well-formed packet with one human and one computer commander. It is not signed yet:
// encodePacket takes the secret separately, so a test can sign first's packet with someone else's
// key.
StandingsPacket packetOf(const LeagueBoard& b, long long number, int score) {
  return {"Tank Wars",  b.name,
          b.address,    number,
          "2026-12-29", {{1, score, false, b.name + " Cmdr"}, {6, 7, true, "Tin Can"}}};
}

// Changes one bit of the first byte where at is found; at must occur in bytes. Bit 0 turns the 9
// of "999" into 8, so 899 is still a number and only the signature shows the change. Bit 7 on the
// newline before "signature" takes the line end away, so the commander line there no longer
// parses.
std::string flipped(std::string bytes, const std::string& at, int bit) {
  bytes[bytes.find(at)] ^= static_cast<char>(1 << bit);
  return bytes;
}

// The first letter of the signature in the other case: still base64, another signature.
std::string otherSignature(std::string bytes) {
  // 11 is the length of "\nsignature ", so the search for a letter begins at the first character
  // of the signature itself.
  size_t at = bytes.find("\nsignature ") + 11;
  while (!std::isalpha(static_cast<unsigned char>(bytes[at]))) ++at;
  // In ASCII the two cases of a letter differ by just this bit.
  bytes[at] ^= 0x20;
  return bytes;
}

TEST(LeagueHostileInbound, EveryBadFileIsRefusedLoggedMovedAsideAndChangesNothing) {
  LeagueBoard hub{"The Hub", {21, 1, 100}};
  LeagueBoard first{"First Board", {21, 1, 101}};
  LeagueBoard second{"Second Board", {21, 1, 102}};
  LeagueBoard outsider{"Outsider", {21, 1, 199}};
  // Only the hub gets a configuration. The other boards serve as names, addresses and keys for
  // packets made by hand, and outsider has a key pair that the hub was not told of.
  hub.join(hub, {&first, &second});
  const std::string first1 = league::encodePacket(packetOf(first, 1, 10), first.secret);
  arrive(hub, "krm_21_1_101_000001.klp", first1);
  arrive(hub, "krm_21_1_102_000001.klp",
         league::encodePacket(packetOf(second, 1, 20), second.secret));
  // Number 1 is now the last taken from both members, which the replay cases below are measured
  // against.
  ASSERT_EQ(hub.import().taken, 2);

  // Today's good packets...
  const std::string first2 = league::encodePacket(packetOf(first, 2, 11), first.secret);
  const std::string second2 = league::encodePacket(packetOf(second, 2, 21), second.secret);
  arrive(hub, "krm_21_1_101_000002.klp", first2);
  arrive(hub, "krm_21_1_102_000002.klp", second2);
  // ...and beside them, what must not count.
  StandingsPacket otherLeague = packetOf(first, 6, 999);
  otherLeague.league = "Other League";
  StandingsPacket asHub = packetOf(first, 1, 999);
  asHub.address = hub.address;
  // A faultless packet number 3 that the cases cut short, lengthen, or put under another name.
  const std::string first3 = league::encodePacket(packetOf(first, 3, 999), first.secret);
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  // Each reason shows which check stops the file. The copies of first3 named 7, 8 and 9 are
  // refused for their form before the name is compared; the whole copy named 12 gets as far as
  // that and fails on it. The replay of number 1 is measured against 1 although the good number 2
  // lies beside it, so files are taken in the order of their numbers.
  const std::vector<Case> cases = {
      {"krm_21_1_101_000003.klp", league::encodePacket(packetOf(first, 3, 999), outsider.secret),
       "forged: its signature does not verify against the key of 21:1/101"},
      {"krm_21_1_101_000004.klp",
       flipped(league::encodePacket(packetOf(first, 4, 999), first.secret), "999", 0),
       "forged: its signature does not verify against the key of 21:1/101"},
      {"krm_21_1_101_000013.klp",
       otherSignature(league::encodePacket(packetOf(first, 13, 999), first.secret)),
       "forged: its signature does not verify against the key of 21:1/101"},
      {"krm_21_1_101_000005.klp",
       flipped(league::encodePacket(packetOf(first, 5, 999), first.secret), "\nsignature ", 7),
       "damaged: a commander line is not one"},
      {"krm_21_1_101_000007.klp", first3.substr(0, first3.size() / 2),
       "damaged: an unknown or misplaced line"},
      {"krm_21_1_101_000008.klp", first3 + std::string(9000, '#'),
       "oversized: more than 8192 bytes"},
      {"krm_21_1_101_000009.klp", "KRM league standings 0" + first3.substr(first3.find('\n')),
       "not a standings packet (wrong first line)"},
      {"krm_21_1_101_000010.klp", "", "not a standings packet (wrong first line)"},
      {"krm_21_1_101_000011.klp",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "not a standings packet (wrong first line)"},
      {"krm_21_1_101_000006.klp", league::encodePacket(otherLeague, first.secret),
       "from another league (\"Other League\")"},
      {"krm_21_1_199_000001.klp", league::encodePacket(packetOf(outsider, 1, 999), outsider.secret),
       "from 21:1/199, a board not in the league"},
      {"krm_21_1_100_000001.klp", league::encodePacket(asHub, outsider.secret),
       "it names this board's own address 21:1/100"},
      {"krm_21_1_101_000001.klp", first1,
       "a replay: number 1 is not above 1, the last taken from 21:1/101"},
      {"krm_21_1_101_000002.klp.1", first2,
       "a replay: number 2 is not above 2, the last taken from 21:1/101"},
      {"krm_21_1_102_000002.klp.3", second2,
       "a replay: number 2 is not above 2, the last taken from 21:1/102"},
      {"krm_21_1_101_000012.klp", first3,
       "damaged: its name does not match its contents (21:1/101, number 3)"},
      {"krm_21_1_100_000001.klm",
       league::encodeMemberList({"Tank Wars", hub.address, 1, {}}, hub.secret),
       "a member list, and this board is the hub (only the hub writes one)"},
  };
  for (const Case& c : cases) arrive(hub, c.name, c.bytes);
  arrive(hub, "00010065.flo", "not ours\n");  // binkd's inbound holds other mail too
  // The expected standings are worked out from the state before the import plus the two good
  // packets alone. A bad file that changed anything, such as a score of 999, would make
  // league.json differ.
  league::LeagueStandings expected = hub.standings();
  expected.take(league::decodeFile(first2, FileKind::kPacket).packet);
  expected.take(league::decodeFile(second2, FileKind::kPacket).packet);

  const ShellRun r = runShell(std::string(KRM_SYSOP_BIN) + " -d " +
                              shellQuoted(hub.game().string()) + " league import");
  // Refused files are no failure of the command: it exits with 0, writes nothing to stderr, and
  // names them on stdout and in krm.log.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("league: took krm_21_1_101_000002.klp: \"First Board\" 21:1/101, number "
                       "2, 2 commanders\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("league: took krm_21_1_102_000002.klp"), std::string::npos);
  EXPECT_EQ(readFile(hub.game() / "league.json"), league::encodeStandings(expected));
  // The flow file is neither a packet nor a list by its name, so it stays where it is and is not
  // counted as refused.
  EXPECT_EQ(namesIn(hub.inbound()), std::vector<std::string>{"00010065.flo"});
  const std::string log = hub.log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes must be the same as they came, which holds for the empty file and the one with
    // zero bytes too.
    EXPECT_EQ(readFile(hub.game() / "league" / "bad" / c.name), c.bytes);
    const std::string line =
        "league: refused " + c.name + ": " + c.reason + " (moved to league/bad/" + c.name + ")\n";
    EXPECT_NE(log.find("\"krm-sysop league import\": " + line), std::string::npos) << log;
    EXPECT_NE(r.out.find(line), std::string::npos);
  }
  // Only the good packets are passed on, each to the other member.
  const auto spool = hub.game() / "league" / "out";
  // Numbers 1 and 2 come from the two imports, one in this process and one in the program's.
  // Neither directory holds a packet of the board it is meant for.
  EXPECT_EQ(namesIn(spool / "21_1_101"),
            (std::vector<std::string>{"krm_21_1_100_000001.klm", "krm_21_1_102_000001.klp",
                                      "krm_21_1_102_000002.klp"}));
  EXPECT_EQ(namesIn(spool / "21_1_102"),
            (std::vector<std::string>{"krm_21_1_100_000001.klm", "krm_21_1_101_000001.klp",
                                      "krm_21_1_101_000002.klp"}));
  // The hub passes on the very bytes it received. Encoding them anew with its own key would break
  // the signature that the other member checks.
  EXPECT_EQ(readFile(spool / "21_1_102" / "krm_21_1_101_000002.klp"), first2);

  // The same bad names again find league/bad/ taken and are kept beside the first ones.
  arrive(hub, "krm_21_1_101_000010.klp", "again");
  hub.import();
  // The empty file refused before holds the plain name, so this one gets ".1" and neither is lost.
  EXPECT_EQ(readFile(hub.game() / "league" / "bad" / "krm_21_1_101_000010.klp.1"), "again");
}

}  // namespace
}  // namespace krm::test
