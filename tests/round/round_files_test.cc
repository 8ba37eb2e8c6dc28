// The rounds' keys of krm.conf, and the published documents of the hall of fame and the history
// as krm-sysop prints them: the shapes a web page builds against.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "round/hall_of_fame.h"
#include "round/round_file.h"
#include "round/round_rules.h"
#include "round/round_turn.h"
#include "round/war_history.h"
#include "support/game_dir.h"
#include "support/shell_run.h"
#include "sysop/bulletin.h"

namespace krm::test {
namespace {

// Feeds text through the round code's parsers and formatters and compares the results with fixed
// values. The two RoundKeys tests work on strings of krm.conf in memory, and the RoundEnd test
// asks roundOver about hand-built game states. The last test goes further: it writes the hall,
// round and history files into a temporary game directory with the library's own formatters, then
// runs the krm-sysop program on that directory. Its expected output therefore covers writing,
// reading back and printing together, and the files must be in place before the first run.
TEST(RoundKeys, KrmConfSetsTheRulesAndReportsWhatDoesNotRead) {
  struct Case {
    const char* conf;
    int days;
    int32_t score;
    const char* settingsName;
    const char* problem;  // "" when none
  };
  // A refused value leaves the setting as it was. Alone, 3651 keeps the default of 0 days, while
  // "x" after a good 5 keeps the 5 and is still reported. The carriage return after 25000 is not
  // part of the number.
  const std::vector<Case> cases = {
      {"", 0, 0, "tankcfg.cfg", ""},
      {"round-days = 30\n", 30, 0, "tankcfg.cfg", ""},
      {"round-score = 25000\r\n", 0, 25000, "tankcfg.cfg", ""},
      {"round-days = 7\nround-score = 900\nsettings-name = Short war\n", 7, 900, "Short war", ""},
      {"round-days = 0\n", 0, 0, "tankcfg.cfg", "needs a whole number of days from 1 to 3650"},
      {"round-days = 3651\n", 0, 0, "tankcfg.cfg", "needs a whole number of days from 1 to 3650"},
      {"round-days = 5\nround-days = x\n", 5, 0, "tankcfg.cfg",
       "needs a whole number of days from 1 to 3650"},
      {"round-score = -1\n", 0, 0, "tankcfg.cfg",
       "needs a whole number of points from 1 to 2000000000"},
      {"settings-name = \x01war\n", 0, 0, "tankcfg.cfg",
       "needs a name of 1 to 40 printable ASCII characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conf);
    // The same text goes through two parsers: this one yields only the values, and the bulletin
    // parser below yields the messages. A row passes only if both agree on which lines are good.
    const RoundRules rules = parseRoundRules(c.conf);
    EXPECT_EQ(rules.days, c.days);
    EXPECT_EQ(rules.score, c.score);
    EXPECT_EQ(rules.settingsName, c.settingsName);
    EXPECT_EQ(rules.on(), c.days > 0 || c.score > 0);
    // The bulletin reader knows every key of krm.conf: the rounds' are no unknown keys.
    const sysop::BulletinConfig config = sysop::parseBulletinConfig(c.conf);
    if (std::string(c.problem).empty()) {
      // The streamed text is evaluated only when the expectation fails, so problems[0] is not
      // touched while the list is empty.
      EXPECT_TRUE(config.problems.empty()) << config.problems[0].text;
    } else {
      // An ASSERT, since the next line indexes the list; a failure here also ends the remaining
      // rows.
      ASSERT_EQ(config.problems.size(), 1u);
      EXPECT_EQ(config.problems[0].text, c.problem);
    }
  }
}

TEST(RoundKeys, TheNewBulletinKeysNameTheirFiles) {
  const sysop::BulletinConfig c = sysop::parseBulletinConfig(
      "bulletin-halloffame-text = fame.asc\nbulletin-halloffame-ansi = fame.ans\n"
      "bulletin-halloffame-json = fame.json\nbulletin-history-json = war.json\n"
      "bulletin-history-text = war.asc\n");
  // Five keys go in but four targets come out, in the order of their lines: the history has no
  // text bulletin, so its line becomes the one problem checked at the end.
  ASSERT_EQ(c.targets.size(), 4u);
  EXPECT_EQ(c.targets[0].content, sysop::BulletinContent::kHallOfFame);
  EXPECT_EQ(c.targets[1].format, sysop::BulletinFormat::kAnsi);
  EXPECT_EQ(c.targets[3].content, sysop::BulletinContent::kHistory);
  EXPECT_EQ(c.targets[3].path, "war.json");
  ASSERT_EQ(c.problems.size(), 1u);
  EXPECT_EQ(c.problems[0].text, "has the unknown key \"bulletin-history-text\"");
}

TEST(RoundEnd, ByDaysOrByScoreWhicheverComesFirstAndNeverForAnEmptyGame) {
  GameState played;
  // A non-zero account marks the slot as held. The best single score here is 900 and the sum is
  // 1300, so the row with a mark of 901 also shows that scores are not added up.
  played.players[2].accountId = 7;
  played.players[2].score = 400;
  played.players[5].accountId = 8;
  played.players[5].score = 900;
  GameState empty;
  empty.players[3].score = 5000;  // a free slot's leftover counts for nothing
  struct Case {
    const char* what;
    // A reference, so both states must outlive the table of cases.
    const GameState& state;
    RoundRules rules;
    int turn;
    bool over;
  };
  // The rules are given as days, then score, and 0 switches that limit off: {0, 901} is still
  // running at turn 50. Both limits are inclusive. With {30, 500} at turn 3 the days are far from
  // up, but 900 reaches 500 and the round is over. The empty game passes both of its limits and
  // still goes on.
  const std::vector<Case> cases = {
      {"days not yet", played, {10, 0}, 9, false},
      {"the last day", played, {10, 0}, 10, true},
      {"a score below the mark", played, {0, 901}, 50, false},
      {"a score at the mark", played, {0, 900}, 1, true},
      {"score first", played, {30, 500}, 3, true},
      {"days first", played, {3, 5000}, 3, true},
      {"nobody fought", empty, {3, 100}, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(roundOver(c.state, c.rules, c.turn), c.over);
  }
}

// The documents exactly, as the standings page reads them, from the program itself.
TEST(RoundDocuments, KrmSysopPrintsTheHallOfFameAndTheHistoryAsPublished) {
  GameDir dir;
  HallOfFame hall;
  // One caller and one computer commander, the latter with a negative score, so that both values
  // of the flag and a minus sign appear in the output.
  hall.rounds.push_back({1,
                         "2026-11-01",
                         "2026-11-30",
                         "tankcfg.cfg",
                         {{1, "ALPHA", 1200, false}, {2, "Sgt. Rock", -5, true}}});
  dir.write(kHallOfFameFile, formatHallOfFame(hall));
  dir.write(kRoundFile, formatRoundFile({2, 0, "2026-12-01", 1, {}}));
  std::string history;
  // Two commanders on turn 1 and one on turn 2, so the JSON has to group lines into days of
  // different lengths. The third number, the one after the score and the first flag show up in the
  // plain table but not in the JSON.
  for (const HistoryEntry& e : std::vector<HistoryEntry>{
           {2, 1, 2, 1, "ALPHA", 10, 40, true, false},
           {2, 1, 2, 3, "Sgt. Rock", 0, 35, true, true},
           {2, 2, 3, 1, "ALPHA", 25, 38, false, false},
       }) {
    // Nothing is put between the entries, so each formatted line has to bring its own line end.
    history += formatHistoryLine(e);
  }
  dir.write(kHistoryFile, history);
  auto sysop = [&](const std::string& args) {
    return runShell(std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(dir.path().string()) + " " +
                    args);
  };

  const ShellRun fame = sysop("halloffame --format json");
  ASSERT_EQ(fame.exitCode, 0) << fame.err;
  // Compared whole: a change in key order, indentation or the final newline fails here, even if
  // the JSON would still parse to the same data.
  EXPECT_EQ(fame.out,
            "{\n  \"rounds\": [\n    {\n      \"round\": 1,\n      \"started\": \"2026-11-01\",\n"
            "      \"ended\": \"2026-11-30\",\n      \"settings\": \"tankcfg.cfg\",\n"
            "      \"standings\": [\n        {\n          \"rank\": 1,\n"
            "          \"name\": \"ALPHA\",\n          \"score\": 1200,\n"
            "          \"computer\": false\n        },\n        {\n          \"rank\": 2,\n"
            "          \"name\": \"Sgt. Rock\",\n          \"score\": -5,\n"
            "          \"computer\": true\n        }\n      ]\n    }\n  ]\n}\n");

  const ShellRun war = sysop("history --format json");
  ASSERT_EQ(war.exitCode, 0) << war.err;
  EXPECT_EQ(war.out,
            "{\n  \"round\": 2,\n  \"days\": [\n    {\n      \"turn\": 1,\n"
            "      \"commanders\": [\n        {\n          \"slot\": 1,\n"
            "          \"name\": \"ALPHA\",\n          \"score\": 10,\n"
            "          \"computer\": false\n        },\n        {\n          \"slot\": 3,\n"
            "          \"name\": \"Sgt. Rock\",\n          \"score\": 0,\n"
            "          \"computer\": true\n        }\n      ]\n    },\n    {\n"
            "      \"turn\": 2,\n      \"commanders\": [\n        {\n          \"slot\": 1,\n"
            "          \"name\": \"ALPHA\",\n          \"score\": 25,\n"
            "          \"computer\": false\n        }\n      ]\n    }\n  ]\n}\n");

  const ShellRun table = sysop("history");
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // Only this row is searched for, so other parts of the table may change. It is the entry of turn
  // 2, whose false first flag prints as "destroyed".
  EXPECT_NE(table.out.find("   2    3     1  ALPHA                             25       38  "
                           "destroyed\n"),
            std::string::npos)
      << table.out;
  const ShellRun text = sysop("halloffame");
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // The hall's text ends its lines with a carriage return and line feed, unlike the history table
  // above, which has a bare line feed.
  EXPECT_NE(text.out.find("Round 1  2026-11-01 to 2026-11-30  (tankcfg.cfg)\r\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("   2  Sgt. Rock                         -5  computer\r\n"),
            std::string::npos)
      << text.out;

  // The formats differ by subcommand: ansi is a bulletin format of the hall of fame, but the
  // history refuses it. A wrong command line exits with 2.
  for (const char* wrong : {"halloffame --format xml", "history --format ansi", "history extra"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(sysop(wrong).exitCode, 2);
  }
  EXPECT_EQ(sysop("halloffame --help").exitCode, 0);
  EXPECT_EQ(sysop("history --help").exitCode, 0);
}

}  // namespace
}  // namespace krm::test
