// league.conf as a sysop writes it, right and wrong.
#include "league/league_config.h"

#include <gtest/gtest.h>

#include <string>

namespace krm::league {
namespace {

constexpr const char* kHubKey = "iBUqyurHGi6T3KOag6x1MPsdjb+4ByBPgy0SR5stZ18=";

std::string memberConf(const std::string& extra = "") {
  return "# a member of the league\n"
         "league = Tank Wars League\n"
         "board = The Second Board\n"
         "address = 21:1/102\n"
         "hub = 21:1/100\n"
         "outbound = /var/spool/binkd/outbound\n"
         "inbound = /var/spool/binkd/inbound\n"
         "member = 21:1/100 " +
         std::string(kHubKey) + " The Hub\r\n" + extra;
}

TEST(LeagueConfig, AMemberBoardsFileGivesEveryValue) {
  const ParsedLeagueConfig p = parseLeagueConfig(memberConf());
  ASSERT_TRUE(p.problems.empty()) << problemLines(p.problems);
  const LeagueConfig& c = p.config;
  EXPECT_EQ(c.league, "Tank Wars League");
  EXPECT_EQ(c.board, "The Second Board");
  EXPECT_EQ(c.address, (FtnAddress{21, 1, 102}));
  EXPECT_EQ(c.hub, (FtnAddress{21, 1, 100}));
  EXPECT_FALSE(c.isHub());
  EXPECT_EQ(c.outbound, "/var/spool/binkd/outbound");
  EXPECT_EQ(c.inbound, "/var/spool/binkd/inbound");
  ASSERT_EQ(c.members.size(), 1u);
  // The name holds the space within it but not the carriage return at the end of its line.
  EXPECT_EQ(c.members[0].name, "The Hub");
  // The key is held as decoded bytes, so it is encoded again to be compared with the text in the
  // file.
  EXPECT_EQ(toBase64(c.members[0].key.data(), c.members[0].key.size()), kHubKey);
}

TEST(LeagueConfig, AHubNeedsNoMemberLines) {
  const ParsedLeagueConfig p = parseLeagueConfig(
      "league = L\nboard = Hub\naddress = 21:1/100\nhub = 21:1/100\noutbound = /o\ninbound = /i\n");
  EXPECT_TRUE(p.problems.empty()) << problemLines(p.problems);
  // A board is the hub when its address and the hub's are the same; no key of its own asks for it.
  EXPECT_TRUE(p.config.isHub());
}

TEST(LeagueConfig, EachMistakeIsOneLineNamingIt) {
  struct Case {
    std::string text;
    std::string line;
  };
  // The cases are written to fail on one point each. The member lines after the first use good
  // addresses, so the complaint is about the key, the repeat or the name. The last text is split
  // after "\x01" because the letters "ba" would otherwise be read as part of the escape.
  const Case cases[] = {
      {"address = 21:1/103\n", "league.conf: line 10: repeats \"address\"; it may appear once\n"},
      {"colour = red\n", "league.conf: line 10: has the unknown key \"colour\"\n"},
      {"just words\n", "league.conf: line 10: is not of the form KEY = VALUE\n"},
      {"member = 21:1/x " + std::string(kHubKey) + "\n",
       "league.conf: line 10: needs \"member = ZONE:NET/NODE KEY [NAME]\"; the address is not "
       "one\n"},
      {"member = 21:1/105 c2hvcnQ=\n",
       "league.conf: line 10: has no public key of 32 bytes in base64 (krm-sysop league keygen "
       "prints it)\n"},
      {"member = 21:1/100 " + std::string(kHubKey) + "\n",
       "league.conf: line 10: lists 21:1/100 a second time\n"},
      {"member = 21:1/105 " + std::string(kHubKey) + " \x01" + "bad\n",
       "league.conf: line 10: has a board name that is not 1 to 40 printable ASCII characters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedLeagueConfig p = parseLeagueConfig(memberConf("\n" + c.text));
    // The whole output is compared, so a mistake that drew a second complaint after it would fail
    // here.
    EXPECT_EQ(problemLines(p.problems), c.line);
  }
}

TEST(LeagueConfig, WrongValuesAndMissingKeysAreReported) {
  const ParsedLeagueConfig p =
      parseLeagueConfig("league = \nboard = " + std::string(41, 'x') +
                        "\naddress = 0:1/1\nhub = 21:1/100\noutbound = relative/dir\n");
  EXPECT_EQ(problemLines(p.problems),
            "league.conf: has no \"inbound = ...\" line\n"
            "league.conf: has no \"member = 21:1/100 KEY\" line: a member board needs the hub's "
            "public key\n"
            "league.conf: line 1: needs a name of 1 to 40 printable ASCII characters\n"
            "league.conf: line 2: needs a name of 1 to 40 printable ASCII characters\n"
            "league.conf: line 3: needs an address of the form ZONE:NET/NODE, as 21:1/100\n"
            "league.conf: line 5: needs an absolute directory (binkd's, as in its "
            "configuration)\n");
}

TEST(LeagueConfig, AddressesAreStrict) {
  // Zone 0 and node 32768 lie just outside the range; the others fail on a missing part, a wrong
  // separator, a sign, a space or a point number.
  for (const char* bad : {"", "21", "21:1", "21/1:1", "0:1/1", "21:1/32768", "21:-1/1", "21:1/1.5",
                          "21: 1/1", "21:1/1 ", "+21:1/1", "21:1/"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseAddress(bad));
  }
  // The largest zone and node are accepted, and a net may be 0 while a zone may not.
  const auto a = parseAddress("32767:0/32767");
  ASSERT_TRUE(a);
  EXPECT_EQ(formatAddress(*a), "32767:0/32767");
}

TEST(LeagueConfig, Base64RefusesAnythingButOneExactKey) {
  EXPECT_TRUE(parsePublicKey(kHubKey));
  // 32 bytes make 44 characters with one "=" at the end. The cases lack that "=", have one too
  // many, go on for four more characters, or start with a character outside the alphabet at the
  // right length, as kHubKey + 1 leaves out the first one.
  for (const std::string& bad :
       {std::string(kHubKey).substr(0, 43), std::string(kHubKey) + "=",
        std::string(kHubKey) + "AAAA", std::string("*") + (kHubKey + 1), std::string("")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parsePublicKey(bad));
  }
}

}  // namespace
}  // namespace krm::league
