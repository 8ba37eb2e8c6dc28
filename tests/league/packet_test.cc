// The signed files that boards exchange: written, read back, and their names.
#include "league/packet.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace krm::league {
namespace {

// A fresh signing key pair for each object, so two of them stand for two different boards.
// sodium_init returns 1 when the library is already initialised, which is why the check accepts 0
// and above.
struct Pair {
  Pair() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pub.data(), secret.data());
  }
  PublicKey pub{};
  SecretKey secret{};
};

// Covers the forms a commander line can take: a positive, a negative and a zero score, a human and
// a computer, a two-digit slot. The slots rise, as the decoder demands.
StandingsPacket samplePacket() {
  return {"Tank Wars",
          "Second Board",
          {21, 1, 102},
          42,
          "2026-12-29",
          {{1, 1200, false, "Rex Smith"}, {4, -30, true, "Tin Can"}, {10, 0, false, "Zed"}}};
}

// Encodes, decodes and verifies one packet, and pins the exact text of the signed body.
TEST(LeaguePacket, AWrittenPacketReadsBackAndItsSignatureHolds) {
  const Pair keys;
  const std::string bytes = encodePacket(samplePacket(), keys.secret);
  // The comparison stops at the signature line, because its value changes with the key pair made
  // for each run.
  EXPECT_EQ(bytes.substr(0, bytes.find("signature ")),
            "KRM league standings 1\nleague Tank Wars\nboard Second Board\naddress 21:1/102\n"
            "number 42\ndate 2026-12-29\ncommander 1 1200 human Rex Smith\n"
            "commander 4 -30 computer Tin Can\ncommander 10 0 human Zed\n");
  const Decoded d = decodeFile(bytes, FileKind::kPacket);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.packet, samplePacket());
  EXPECT_TRUE(verify(d.signedPart, d.signature, keys.pub));
  // The temporary Pair is another board's key, so the same intact bytes must fail under it.
  EXPECT_FALSE(verify(d.signedPart, d.signature, Pair().pub));
}

// Each control character becomes one question mark: ESC and the newline in the first name are
// replaced, the printable rest of the sequence stays. An empty name becomes a question mark, and
// 60 characters are cut to 40.
TEST(LeaguePacket, ANameLeavesTheBoardAsTheScoresScreenShowsIt) {
  EXPECT_EQ(packetName("Rex\x1b[2J\nSmith"), "Rex?[2J?Smith");
  EXPECT_EQ(packetName(""), "?");
  EXPECT_EQ(packetName(std::string(60, 'a')), std::string(40, 'a'));
  const Pair keys;
  StandingsPacket p = samplePacket();
  // Left as it is, the newline would start a line of its own inside the body, and that line would
  // look like the signature. encodePacket has to replace it, so the decoder sees one ordinary
  // name.
  p.commanders[0].name = "Evil\nsignature AAAA";
  const Decoded d = decodeFile(encodePacket(p, keys.secret), FileKind::kPacket);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.packet.commanders[0].name, "Evil?signature AAAA");
}

// Damages a good file in one place per case and expects the matching message. The signature is not
// verified here, so each error comes from the form of the file alone.
TEST(LeaguePacket, EveryLineOutOfItsFormIsDamage) {
  const Pair keys;
  const std::string good = encodePacket(samplePacket(), keys.secret);
  // Changes the first occurrence only, on a fresh copy of the good file. The text to replace must
  // occur in it: otherwise find returns npos and replace throws.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    std::string bytes;
    std::string error;
  };
  // Numbers have one spelling, so 042 and -0 are refused, and 2147483648 is one more than a 32-bit
  // int holds. Slot 1 given twice breaks the order, so slots must strictly rise. Dropping the last
  // byte leaves a signature line without its line end; dropping five and adding a newline leaves a
  // whole line whose signature is four characters short. The last case also has bytes after the
  // signature, but the size is judged first.
  const Case cases[] = {
      {replaced("KRM league standings 1", "KRM league standings 2"),
       "not a standings packet (wrong first line)"},
      {"", "not a standings packet (wrong first line)"},
      {replaced("number 42", "number 042"), "damaged: no valid number line"},
      {replaced("number 42", "number 0"), "damaged: no valid number line"},
      {replaced("date 2026-12-29", "date 2026-13-29"), "damaged: no valid date line"},
      {replaced("address 21:1/102", "address 21:1"), "damaged: no valid address line"},
      {replaced("commander 4 -30", "commander 11 -30"), "damaged: a commander line is not one"},
      {replaced("commander 4 -30", "commander 4 -0"), "damaged: a commander line is not one"},
      {replaced("commander 4 -30", "commander 4 2147483648"),
       "damaged: a commander line is not one"},
      {replaced("commander 4 -30 computer", "commander 4 -30 robot"),
       "damaged: a commander line is not one"},
      {replaced("commander 4", "commander 1"), "damaged: the commanders are not in slot order"},
      {replaced("board Second Board\n", ""), "damaged: no valid board line"},
      {replaced("date 2026-12-29\n", "date 2026-12-29\nextra line\n"),
       "damaged: an unknown or misplaced line"},
      {good + "x", "damaged: bytes after the signature"},
      {good.substr(0, good.size() - 1), "damaged: an unknown or misplaced line"},
      {good.substr(0, good.size() - 5) + "\n", "damaged: the signature is not one"},
      {good + std::string(kPacketMaxBytes, '\n'), "oversized: more than 8192 bytes"},
  };
  // Several cases share one message, so the trace adds the start of the bytes, cut to 200
  // characters because the last case is longer than 8192.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error + " in: " + c.bytes.substr(0, 200));
    EXPECT_EQ(decodeFile(c.bytes, FileKind::kPacket).error, c.error);
  }
}

TEST(LeaguePacket, AMemberListReadsBack) {
  const Pair hub;
  const Pair member;
  // The second member has no name and shares the first one's key; the decoder accepts both, since
  // it asks only for valid lines in address order.
  MemberList list{"Tank Wars",
                  {21, 1, 100},
                  3,
                  {{{21, 1, 101}, member.pub, "First"}, {{21, 1, 102}, member.pub, ""}}};
  const std::string bytes = encodeMemberList(list, hub.secret);
  const Decoded d = decodeFile(bytes, FileKind::kMemberList);
  ASSERT_EQ(d.error, "");
  EXPECT_TRUE(verify(d.signedPart, d.signature, hub.pub));
  EXPECT_EQ(d.list.number, 3);
  ASSERT_EQ(d.list.members.size(), 2u);
  EXPECT_EQ(d.list.members[0].name, "First");
  EXPECT_EQ(d.list.members[1].address, (FtnAddress{21, 1, 102}));
  EXPECT_EQ(d.list.members[1].key, member.pub);
  // A packet is no member list, and the other way round.
  EXPECT_EQ(decodeFile(bytes, FileKind::kPacket).error,
            "not a standings packet (wrong first line)");
  // Now 21:1/102 stands before 21:1/101. The encoder writes and signs the list in the order given,
  // so it is the decoder that refuses it.
  std::swap(list.members[0], list.members[1]);
  EXPECT_EQ(decodeFile(encodeMemberList(list, hub.secret), FileKind::kMemberList).error,
            "damaged: the members are not in address order");
}

// Checks both directions: building a name from address and number, and reading one back, including
// the names a mailer gives to a file whose name was already taken.
TEST(LeaguePacket, FileNamesAndBinkdsRenamedCollisions) {
  EXPECT_EQ(packetFileName({21, 1, 101}, 42), "krm_21_1_101_000042.klp");
  // Six digits are the least width and not a limit: 42 is padded to 000042, while 1234567 keeps
  // its seven digits.
  EXPECT_EQ(packetFileName({2, 5020, 0}, 1234567), "krm_2_5020_0_1234567.klp");
  EXPECT_EQ(memberListFileName({21, 1, 100}, 3), "krm_21_1_100_000003.klm");
  // Number and original are compared only where ok is true; the other rows just fill them.
  struct Case {
    const char* name;
    bool ok;
    long long number;
    const char* original;
  };
  // A dot and digits after the extension are accepted and dropped from original, so a renamed copy
  // leads back to its first name; a bare dot or letters are not. Zone 0, number 0, a missing
  // address part, a letter among the digits and other extensions give no result.
  const Case cases[] = {
      {"krm_21_1_101_000042.klp", true, 42, "krm_21_1_101_000042.klp"},
      {"krm_21_1_101_000042.klp.1", true, 42, "krm_21_1_101_000042.klp"},
      {"krm_21_1_101_000042.klp.17", true, 42, "krm_21_1_101_000042.klp"},
      {"krm_21_1_100_000003.klm", true, 3, "krm_21_1_100_000003.klm"},
      {"krm_21_1_101_000042.klp.", false, 0, ""},
      {"krm_21_1_101_000042.klp.x", false, 0, ""},
      {"krm_21_1_101_000000.klp", false, 0, ""},
      {"krm_0_1_101_000001.klp", false, 0, ""},
      {"krm_21_1_000001.klp", false, 0, ""},
      {"krm_21_1_101_00a001.klp", false, 0, ""},
      {"krm_21_1_101_000042.pkt", false, 0, ""},
      {"00010065.flo", false, 0, ""},
      {"krm_21_1_101_000042.klp.hr", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parseFileName(c.name);
    // This must be an ASSERT: going on with an empty result would dereference it below.
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed->number, c.number);
    EXPECT_EQ(parsed->original, c.original);
  }
}

}  // namespace
}  // namespace krm::league
