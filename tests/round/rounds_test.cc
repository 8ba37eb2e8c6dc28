// Rounds as a sysop runs them: the nightly maintenance day by day ends a round by its days or by
// a commander's score, records its final standings in the hall of fame once, and starts the
// next round with the login accounts and computer commanders kept; each commander is told once
// at their next visit; a hand reset closes the round too; damaged round files are reported and
// never break a visit.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "door/session.h"
#include "game/visit.h"
#include "login/accounts.h"
#include "reset/reset.h"
#include "robots/roster.h"
#include "round/hall_of_fame.h"
#include "round/round_file.h"
#include "round/round_turn.h"
#include "round/war_history.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"
#include "support/test_world.h"
#include "support/visit_files.h"
#include "support/world_builder.h"
#include "sysop/robots_commands.h"
#include "sysop/round_views.h"
#include "sysop/sysop_commands.h"

namespace krm::test {
namespace {

constexpr std::time_t kFirstNight = 1798545600;  // 2026-12-29 12:00 UTC
constexpr const char* kHash =
    "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
    "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";

class Rounds : public ::testing::Test {
 protected:
  // Two callers (ALPHA, BBS user 7; BRAVO, BBS user 8) and two computer commanders (slots 3
  // and 4), the last turn on day 1, and a login account that no round may touch.
  void SetUp() override {
    writeSmallScreens(dir);
    GameState world;
    freeEverySlot(world);
    world.players[1].accountId = 7;
    world.names[1] = "ALPHA";
    world.players[2].accountId = 8;
    world.names[2] = "BRAVO";
    clock.setDay(1);
    writeWorldFiles(dir, world, 1);
    opts.dir = dir.path();
    opts.waitSeconds = 0;
    ASSERT_EQ(sysop::robotsAddCommand(opts, 2, RobotLevel::easy).exitCode, 0);
    accounts = login::renderAccounts({{"ALPHA", 20001, false, 0, 0, kHash}});
    dir.write("accounts.krm", accounts);
    std::filesystem::permissions(dir / "accounts.krm", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
  }

  // One night's maintenance on the next day.
  sysop::CommandResult night() {
    clock.advance(86400);
    now += 86400;
    sysop::CommandResult r = sysop::maintCommand(opts, clock, now);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("run and saved"), std::string::npos) << r.out;
    return r;
  }

  // One visit of BBS user `user` typing keys; the door's output.
  std::string visit(int user, const std::string& keys) {
    ScriptedTerminal term(keys);
    term.hideWaitingKeys = true;
    Door door(term, clock);
    Random rng;
    EXPECT_EQ(runVisit(door, rng, dir.path(),
                       {std::to_string(user), "80", "60", "tty", "Caller", "Of", "Round"}),
              0);
    return term.output();
  }

  HallOfFame hall() {
    const HallOfFameFile f = readHallOfFame(dir.path());
    EXPECT_EQ(f.problem, "");
    return f.hall;
  }

  // The new round as the end of the old one leaves it: the callers' slots free, the computer
  // commanders in theirs again, the login accounts as they were, no history yet.
  void expectNewRound(int round, const std::vector<Untold>& untold) {
    const GameState g = savedWorld(dir);
    EXPECT_EQ(g.players[1].accountId, 0);
    EXPECT_EQ(g.players[2].accountId, 0);
    EXPECT_EQ(g.players[3].accountId, robotAccount(3));
    EXPECT_EQ(g.players[4].accountId, robotAccount(4));
    for (int k = 1; k <= kPlayerSlots; ++k) EXPECT_EQ(g.players[k].score, 0) << k;
    EXPECT_EQ(dir.read("accounts.krm"), accounts);
    EXPECT_FALSE(dir.exists(kHistoryFile));
    const RoundFile f = readRoundFile(dir.path());
    EXPECT_EQ(f.problem, "");
    EXPECT_EQ(f.state.round, round);
    EXPECT_EQ(f.state.turn, 0);
    EXPECT_EQ(f.state.endedRound, round - 1);
    EXPECT_EQ(f.state.untold, untold);
  }

  GameDir dir;
  std::string accounts;
  FakeClock clock;
  std::time_t now = kFirstNight;
  sysop::ReadOptions opts;
};

TEST_F(Rounds, ARoundOfThreeDaysEndsOnItsThirdNightAndTheNextOneStarts) {
  dir.write("krm.conf",
            "round-days = 3\nbulletin-halloffame-json = fame.json\n"
            "bulletin-history-json = war.json\n");
  for (int day = 1; day <= 2; ++day) {
    SCOPED_TRACE("night " + std::to_string(day));
    EXPECT_EQ(night().out.find("Round"), std::string::npos);
    const HistoryFile history = readHistory(dir.path());
    ASSERT_EQ(history.problem, "");
    ASSERT_EQ(history.entries.size(), 4u * day);
    EXPECT_EQ(history.entries.back().turn, day);
    EXPECT_EQ(history.entries.back().slot, 4);
    EXPECT_TRUE(history.entries.back().computer);
    EXPECT_FALSE(history.entries.front().computer);
    EXPECT_EQ(history.entries.front().name, "ALPHA");
    EXPECT_EQ(readRoundFile(dir.path()).state.turn, day);
    EXPECT_FALSE(dir.exists(kHallOfFameFile));
    // What the page reads: the scores screen's facts and nothing else.
    EXPECT_NE(dir.read("war.json").find("\"turn\": " + std::to_string(day)), std::string::npos);
    EXPECT_EQ(dir.read("war.json").find("systems"), std::string::npos);
  }

  const sysop::CommandResult third = night();
  EXPECT_NE(third.out.find("Round 1 is over"), std::string::npos) << third.out;
  HallOfFame h = hall();
  ASSERT_EQ(h.rounds.size(), 1u);
  const FinishedRound& first = h.rounds[0];
  EXPECT_EQ(first.round, 1);
  EXPECT_EQ(first.started, localDate(kFirstNight + 86400));
  EXPECT_EQ(first.ended, localDate(kFirstNight + 3 * 86400));
  EXPECT_EQ(first.settings, "tankcfg.cfg");
  ASSERT_EQ(first.standings.size(), 4u);
  int computers = 0;
  for (const FinalStanding& s : first.standings) computers += s.computer;
  EXPECT_EQ(computers, 2);
  expectNewRound(2, {{7, 1}, {8, 1}});
  EXPECT_EQ(dir.read("fame.json"), formatHallOfFame(h));
  EXPECT_EQ(dir.read("war.json"), "{\n  \"round\": 2,\n  \"days\": []\n}\n");
  EXPECT_NE(dir.read("krm.log").find("round 1 ended"), std::string::npos);

  for (int day = 4; day <= 7; ++day) night();
  h = hall();
  ASSERT_EQ(h.rounds.size(), 2u);  // round 2 ended on night 6, and each round is there once
  EXPECT_EQ(h.rounds[1].round, 2);
  ASSERT_EQ(h.rounds[1].standings.size(), 2u);  // only the computer commanders fought in it
  EXPECT_TRUE(h.rounds[1].standings[0].computer);
  EXPECT_EQ(readRoundFile(dir.path()).state.round, 3);
  EXPECT_EQ(readRoundFile(dir.path()).state.turn, 1);

  // ALPHA is told of the end of round 1, once; declining to join, the visit ends there.
  const std::string told = visit(7, "  N");
  EXPECT_EQ(occurrences(told, "Round 1 of the war is over"), 1) << visible(told);
  EXPECT_EQ(told.find("Round 2 of the war"), std::string::npos);
  EXPECT_NE(told.find("Are you sure you want to enter the game?"), std::string::npos);
  const std::string again = visit(7, " N");
  EXPECT_EQ(again.find("of the war is over"), std::string::npos) << visible(again);
  // BRAVO was not told by ALPHA's visit.
  EXPECT_NE(visit(8, "  N").find("Round 1 of the war is over"), std::string::npos);
  EXPECT_TRUE(readRoundFile(dir.path()).state.untold.empty());
}

TEST_F(Rounds, AScoreThatReachesTheMarkEndsTheRoundThatNight) {
  dir.write("krm.conf", "round-score = 100000\nsettings-name = Winter war\n");
  night();
  EXPECT_FALSE(dir.exists(kHallOfFameFile));
  GameState g = savedWorld(dir);
  g.players[2].score = 150000;
  commitFiles(dir.path(), saveImages(g));

  EXPECT_NE(night().out.find("Round 1 is over"), std::string::npos);
  HallOfFame h = hall();
  ASSERT_EQ(h.rounds.size(), 1u);
  EXPECT_EQ(h.rounds[0].settings, "Winter war");
  ASSERT_FALSE(h.rounds[0].standings.empty());
  EXPECT_EQ(h.rounds[0].standings[0].name, "BRAVO");
  EXPECT_EQ(h.rounds[0].standings[0].rank, 1);
  EXPECT_EQ(h.rounds[0].standings[0].score, 150000);
  EXPECT_FALSE(h.rounds[0].standings[0].computer);
  expectNewRound(2, {{7, 1}, {8, 1}});
  for (int day = 3; day <= 5; ++day) night();
  EXPECT_EQ(hall().rounds.size(), 1u);
}

// The visit that finds the round's last turn due runs it, tells its caller at once and offers
// the new round.
TEST_F(Rounds, TheVisitThatRunsTheLastTurnTellsItsCallerAndOffersTheNextRound) {
  dir.write("krm.conf", "round-days = 1\n");
  clock.advance(86400);
  const std::string out = visit(7, "  N");
  EXPECT_NE(out.find("Welcome back to the battle field, ALPHA."), std::string::npos);
  const size_t end = out.find("Round 1 of the war is over");
  ASSERT_NE(end, std::string::npos) << visible(out);
  EXPECT_NE(out.find("Are you sure you want to enter the game?", end), std::string::npos);
  EXPECT_EQ(hall().rounds.size(), 1u);
  expectNewRound(2, {{8, 1}});
  EXPECT_NE(dir.read("krm.log").find("round 1 ended"), std::string::npos);
}

TEST_F(Rounds, TheEntryStatusSaysHowManyDaysAreLeft) {
  dir.write("krm.conf", "round-days = 5\nround-score = 9000\n");
  night();
  const std::string out = visit(7, " QY");
  EXPECT_NE(out.find("There are 4 days left in round 1, or less should a commander reach 9000 "
                     "points."),
            std::string::npos)
      << visible(out);
}

TEST_F(Rounds, AHandResetClosesTheRoundWhenRoundsAreOn) {
  GameState g = savedWorld(dir);
  g.players[1].score = 70;
  commitFiles(dir.path(), saveImages(g));
  dir.write("krm.conf", "round-days = 30\n");
  ScriptedTerminal term("Y");
  Door console(term, clock);
  Random rng;
  ASSERT_EQ(runReset(console, rng, dir.path(), ScreenClear::kNone), 0);
  EXPECT_NE(term.output().find("Round 1 closed into halloffame.json; round 2 begins."),
            std::string::npos)
      << visible(term.output());
  const HallOfFame h = hall();
  ASSERT_EQ(h.rounds.size(), 1u);
  ASSERT_EQ(h.rounds[0].standings.size(), 4u);
  EXPECT_EQ(h.rounds[0].standings[0].name, "ALPHA");
  EXPECT_EQ(h.rounds[0].standings[0].score, 70);
  expectNewRound(2, {{7, 1}, {8, 1}});
}

TEST_F(Rounds, AHandResetWithRoundsOffWritesNoRoundFile) {
  ScriptedTerminal term("Y");
  Door console(term, clock);
  Random rng;
  ASSERT_EQ(runReset(console, rng, dir.path(), ScreenClear::kNone), 0);
  EXPECT_FALSE(dir.exists(kHallOfFameFile));
  EXPECT_FALSE(dir.exists(kRoundFile));
  EXPECT_FALSE(dir.exists(kHistoryFile));
}

// Damaged round files: check names each, a visit and the nightly turn go on, and the end of a
// round keeps the damaged hall of fame aside rather than writing over it.
TEST_F(Rounds, DamagedRoundFilesAreReportedAndNeverBreakAVisitOrTheTurn) {
  dir.write("krm.conf", "round-days = 2\n");
  struct Case {
    const char* file;
    const char* bytes;
    const char* said;
  };
  const std::vector<Case> cases = {
      {kHallOfFameFile, "{\"rounds\": [{\"round\": 1,", "halloffame.json: is not JSON"},
      {kHistoryFile, "{\"round\":1}\n", "history.jsonl: line 1 has no turn"},
      {kRoundFile, "round = many\n", "round.krm: line 1 (round) does not read"},
  };
  for (const Case& c : cases) dir.write(c.file, c.bytes);
  const sysop::CommandResult check = sysop::checkCommand(opts);
  EXPECT_EQ(check.exitCode, sysop::kExitFindings);
  for (const Case& c : cases) EXPECT_NE(check.out.find(c.said), std::string::npos) << check.out;
  EXPECT_EQ(sysop::hallOfFameCommand(opts, sysop::BulletinFormat::kJson).exitCode,
            sysop::kExitFindings);

  const std::string out = visit(7, " QY");
  EXPECT_NE(out.find("Welcome back to the battle field, ALPHA."), std::string::npos);
  EXPECT_NE(out.find("There are 2 days left in round 1"), std::string::npos) << visible(out);

  night();
  EXPECT_EQ(dir.read(kHistoryDamagedFile), "{\"round\":1}\n");
  EXPECT_EQ(readHistory(dir.path()).entries.size(), 4u);
  EXPECT_EQ(readRoundFile(dir.path()).state.turn, 1);
  night();
  EXPECT_EQ(dir.read(kHallOfFameDamagedFile), "{\"rounds\": [{\"round\": 1,");
  ASSERT_EQ(hall().rounds.size(), 1u);
  EXPECT_EQ(sysop::checkCommand(opts).exitCode, 0) << sysop::checkCommand(opts).out;
}

}  // namespace
}  // namespace krm::test
