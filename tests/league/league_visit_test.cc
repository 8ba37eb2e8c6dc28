// A visit that runs the daily turn in a game of a league: the board's packet goes out, and the
// caller sees exactly what a caller of a game in no league sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "game/visit.h"
#include "league/flow_file.h"
#include "league/keys.h"
#include "support/fake_clock.h"
#include "support/league_boards.h"
#include "support/scripted_terminal.h"
#include "sysop/sysop_game.h"

namespace krm::test {
namespace {

// Plays one short scripted visit and returns all that the terminal showed. Terminal, clock and
// random generator are made anew for each call, so two visits differ only through what lies in
// their game directories.
std::string visit(SysopGame& g) {
  for (const char* name : {"credits.tnk", "opening.tnk", "Instruct.tnk"}) {
    g.dir.write(name, std::string(name) + "\x01\r\n");
  }
  ScriptedTerminal term(" QY");
  term.hideWaitingKeys = true;
  FakeClock clock;
  Door door(term, clock);
  Random rng;
  EXPECT_EQ(runVisit(door, rng, g.dir.path(), {"1002", "80", "60", "tty", "Bravo"}), 0);
  return term.output();
}

// Reads the game's own files whole, keyed by name, so that comparing two maps compares them byte
// by byte and a failure shows which file differs.
std::map<std::string, std::string> stateFiles(const SysopGame& g) {
  std::map<std::string, std::string> files;
  for (const char* name : {"players.tnk", "shell.tnk", "message.tnk", "map.tnk", "names.tnk",
                           "date.tnk", "result.tnk", "result2.tnk"}) {
    files[name] = g.dir.read(name);
  }
  return files;
}

// Plays the same visit in two games set up alike, one of which is in a league, and compares screen
// output and game files. What the league adds is then checked separately.
TEST(LeagueVisit, ADailyTurnInAVisitSendsThePacketAndTheCallerSeesNoDifference) {
  SysopGame plain;
  SysopGame member;
  GameDir mail;
  LeagueBoard hub{"The Hub", {21, 1, 100}};
  plain.write();
  member.write();
  // The keys must exist before the visit, since the packet it sends is signed with them.
  ASSERT_EQ(league::generateKeys(member.dir.path()).problem, "");
  std::filesystem::create_directories(mail.path() / "outbound");
  std::filesystem::create_directories(mail.path() / "inbound");
  member.dir.write("league.conf",
                   "league = Tank Wars\nboard = Member\naddress = 21:1/101\nhub = 21:1/100\n"
                   "outbound = " +
                       (mail.path() / "outbound").string() + "\ninbound = " +
                       (mail.path() / "inbound").string() + "\nmember = 21:1/100 " +
                       league::toBase64(hub.pub.data(), hub.pub.size()) + "\n");
  // C++ does not fix which of the two visits runs first. That does no harm, because each works in
  // its own directory with its own clock and generator.
  EXPECT_EQ(visit(member), visit(plain));
  EXPECT_EQ(stateFiles(member), stateFiles(plain));
  const auto packet = member.dir.path() / "league" / "out" / "21_1_100" / "krm_21_1_101_000001.klp";
  // The caret before the path is the flow file mark that tells a mailer to delete the file once it
  // is sent. 0064 is hex for node 100, the hub.
  EXPECT_EQ(readFile(mail.path() / "outbound" / "00010064.flo"), "^" + packet.string() + "\n");
  const league::Decoded d = league::decodeFile(readFile(packet), league::FileKind::kPacket);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.packet.commanders.size(), 3u);
  // A game without league.conf must gain neither the league directory nor the standings file.
  EXPECT_FALSE(plain.dir.exists("league"));
  EXPECT_FALSE(plain.dir.exists("league.json"));
  // A second visit the same day runs no turn and sends nothing.
  visit(member);
  // Another packet would have added a line to the flow file, so the same single line shows that
  // nothing was queued.
  EXPECT_EQ(readFile(mail.path() / "outbound" / "00010064.flo"), "^" + packet.string() + "\n");
}

}  // namespace
}  // namespace krm::test
