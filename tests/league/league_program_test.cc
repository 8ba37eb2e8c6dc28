// krm-sysop's league commands, and the league in maint and check, as a sysop runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "league/flow_file.h"
#include "league/packet.h"
#include "support/league_boards.h"
#include "support/shell_run.h"
#include "sysop/sysop_game.h"

namespace krm::test {
namespace {

// Only the directory is quoted. The shell splits args into words, so a test can pass a command and
// its options in one string.
ShellRun sysop(const std::filesystem::path& dir, const std::string& args) {
  return runShell(std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(dir.string()) + " " + args);
}

// A game of the sysop tool tests (BRAVO, ECHO, GOLF) that joins the hub's league at 21:1/101.
struct MemberGame {
  // Writes a game, makes its key pair with the program itself, then joins the league by a
  // hand-written league.conf. That file gives the hub's public key, so packets signed with
  // hub.secret verify in this game.
  MemberGame() {
    g.write();
    std::filesystem::create_directories(mail / "outbound");
    std::filesystem::create_directories(mail / "inbound");
    const ShellRun made = sysop(g.dir.path(), "league keygen");
    EXPECT_EQ(made.exitCode, 0) << made.err;
    // Cuts the newline off the printed key.
    pub = made.out.substr(0, made.out.size() - 1);
    g.dir.write("league.conf",
                "league = Tank Wars\nboard = Member Board\naddress = 21:1/101\nhub = 21:1/100\n"
                "outbound = " +
                    (mail / "outbound").string() + "\ninbound = " + (mail / "inbound").string() +
                    "\nmember = 21:1/100 " + league::toBase64(hub.pub.data(), hub.pub.size()) +
                    " The Hub\n");
  }
  std::filesystem::path dir() const { return g.dir.path(); }

  SysopGame g;
  GameDir mailDir;
  // Members are initialised in the order they are declared, so mailDir has to stand above mail,
  // which takes its path.
  std::filesystem::path mail = mailDir.path();
  LeagueBoard hub{"The Hub", {21, 1, 100}};
  std::string pub;
};

TEST(LeagueProgram, EveryLeagueCommandHasHelpAndAGameWithoutALeagueSaysSo) {
  GameDir dir;
  // The directory is empty, so help has to work before there is a game or a league.
  for (const char* args : {"league --help", "league keygen --help", "league import --help"}) {
    SCOPED_TRACE(args);
    const ShellRun r = sysop(dir.path(), args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Usage: krm-sysop league"), std::string::npos) << r.out;
  }
  EXPECT_NE(sysop(dir.path(), "--help").out.find("league"), std::string::npos);
  for (const char* args : {"league", "league import"}) {
    SCOPED_TRACE(args);
    const ShellRun r = sysop(dir.path(), args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "krm-sysop: no league.conf in the game directory: this game is in no league\n");
  }
  // Wrong usage exits with 2, which sets it apart from the 1 of a game that is in no league.
  EXPECT_EQ(sysop(dir.path(), "league --format html").exitCode, 2);
  EXPECT_EQ(sysop(dir.path(), "league keygen extra").exitCode, 2);
}

TEST(LeagueProgram, MaintTakesTheInboundThenSendsTheTurnsPacket) {
  MemberGame m;
  m.g.dir.write("krm.conf",
                "bulletin-league-text = league.asc\nbulletin-league-json = league.js\n");
  // A score high enough to put the hub's commander at the top of the league, where the JSON check
  // below looks for it.
  m.hub.state.players[1].score = 12345;
  std::filesystem::create_directories(m.mail / "inbound");
  const std::string hubPacket =
      league::encodePacket({"Tank Wars", "The Hub", m.hub.address, 1, "2026-12-29",
                            league::commandersOf(m.hub.state, {})},
                           m.hub.secret);
  std::ofstream(m.mail / "inbound" / "krm_21_1_100_000001.klp") << hubPacket;

  const ShellRun r = sysop(m.dir(), "maint");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const size_t took = r.out.find("league: took krm_21_1_100_000001.klp");
  const size_t sent = r.out.find("league: sent krm_21_1_101_000001.klp (3 commanders)");
  EXPECT_NE(took, std::string::npos) << r.out;
  EXPECT_NE(sent, std::string::npos) << r.out;
  // The import has to run before the send, so that the day's turn works with what the mail
  // brought. Both places were checked against npos first, since a missing line would make the
  // comparison meaningless.
  EXPECT_LT(took, sent);
  const std::string packet =
      (m.dir() / "league" / "out" / "21_1_100" / "krm_21_1_101_000001.klp").string();
  // Node 100 is 64 in hexadecimal. The line names the file in the game's spool by its full path,
  // and the packet is not copied into the outbound.
  EXPECT_EQ(readFile(m.mail / "outbound" / "00010064.flo"), "^" + packet + "\n");
  EXPECT_NE(readFile(m.dir() / "krm.log").find("\"krm-sysop maint\": league: sent"),
            std::string::npos);

  // The league's standings: the hub's commander first, this board's after.
  const ShellRun shown = sysop(m.dir(), "league -f json");
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  const auto j = nlohmann::json::parse(shown.out);
  EXPECT_EQ(j["commanders"][0]["score"], 12345);
  EXPECT_EQ(j["commanders"][0]["board"], "The Hub");
  EXPECT_EQ(j["boards"].size(), 2u);
  // Three commanders came in the hub's packet and three are this game's own.
  EXPECT_EQ(j["commanders"].size(), 6u);
  const ShellRun text = sysop(m.dir(), "league");
  EXPECT_NE(text.out.find("KRM league: Tank Wars"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("ECHO"), std::string::npos) << text.out;
  // The bulletins of krm.conf show the same.
  EXPECT_NE(readFile(m.dir() / "league.asc").find("ECHO"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(readFile(m.dir() / "league.js"))["boards"].size(), 2u);

  // Today's turn has run: a second maint takes what came and sends nothing new.
  const ShellRun again = sysop(m.dir(), "maint");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out.find("league: sent"), std::string::npos) << again.out;
  // The whole flow file is compared, so neither a new packet nor a second line for the old one may
  // have been added.
  EXPECT_EQ(readFile(m.mail / "outbound" / "00010064.flo"), "^" + packet + "\n");
}

TEST(LeagueProgram, AnImportRewritesTheLeagueBulletinsAndNothingOfTheGame) {
  MemberGame m;
  m.g.dir.write("krm.conf", "bulletin-text = scores.asc\nbulletin-league-text = league.asc\n");
  // The text is none that a bulletin would have, so rewriting scores.asc would show at once, even
  // if the scores were the same.
  m.g.dir.write("scores.asc", "the game's own, untouched");
  // The packet is written straight into the inbound. It needs a proper signature and the name that
  // fits its address and number, or the import would refuse it.
  std::ofstream(m.mail / "inbound" / "krm_21_1_100_000001.klp")
      << league::encodePacket({"Tank Wars", "The Hub", m.hub.address, 1, "2026-12-29",
                               league::commandersOf(m.hub.state, {})},
                              m.hub.secret);
  const ShellRun r = sysop(m.dir(), "league import");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(m.dir() / "league.asc"));
  EXPECT_NE(readFile(m.dir() / "league.asc").find("The Hub"), std::string::npos);
  EXPECT_EQ(readFile(m.dir() / "scores.asc"), "the game's own, untouched");
}

TEST(LeagueProgram, CheckNamesEveryLeagueProblem) {
  MemberGame m;
  // The game checks clean to begin with, so each line of output further down comes from what the
  // test breaks.
  EXPECT_EQ(sysop(m.dir(), "check").out, "");
  m.g.dir.write("league.conf", m.g.dir.read("league.conf") + "colour = red\n");
  ASSERT_EQ(chmod((m.dir() / "league.key").c_str(), 0640), 0);
  // The directory is gone from here on, but the first check does not name it: with a league.conf
  // that does not parse, its directories are not looked at. The key is checked all the same.
  std::filesystem::remove_all(m.mail / "inbound");
  const ShellRun r = sysop(m.dir(), "check");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "league.conf line 8: has the unknown key \"colour\", so the board sends and takes "
            "nothing; fix it as the comments of league.conf's documentation say (krm-sysop "
            "league --help)\n"
            "league.key: league.key may be read by others than its owner (chmod 600 league.key), "
            "so no packet is signed or sent; run krm-sysop league keygen, or chmod 600 "
            "league.key\n");
  // Without the bad line the missing inbound is named.
  m.g.dir.write("league.conf",
                m.g.dir.read("league.conf").substr(0, m.g.dir.read("league.conf").find("colour")));
  // With the colour line cut off and the key back at 0600, the missing inbound is the one problem
  // left.
  ASSERT_EQ(chmod((m.dir() / "league.key").c_str(), 0600), 0);
  EXPECT_EQ(sysop(m.dir(), "check").out,
            "league.conf: inbound " + (m.mail / "inbound").string() +
                " is not a directory; name the directory as binkd's configuration does\n");

  // A league bulletin in a game in no league is never written.
  SysopGame g;
  // This second game has no league.conf. Its bulletin line does no harm, but check names it
  // because the sysop would wait for a file that does not come.
  g.write();
  g.dir.write("krm.conf", "bulletin-league-text = league.asc\n");
  EXPECT_EQ(sysop(g.dir.path(), "check").out,
            "krm.conf: names the league bulletin league.asc, but this game has no league.conf, "
            "so it is never written; join a league (league.conf) or remove the line\n");
}

}  // namespace
}  // namespace krm::test
