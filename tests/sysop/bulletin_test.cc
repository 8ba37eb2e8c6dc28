// Bulletins that the door keeps current, and the configuration that names them.
#include "sysop/bulletin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/visit.h"
#include "state/state_files.h"
#include "state/visit_log.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"
#include "sysop/last_seen.h"
#include "sysop_game.h"

namespace krm::sysop {
namespace {

using test::SysopGame;

// Checks the path from krm.conf to the bulletin files: parsing gives targets, problems with line
// numbers and the days before an absent commander is freed, and a visit then writes each target
// from the saved game. The file tests look at the atomic replacement and at the date line of each
// format. DoorBulletinTest plays whole visits in game directories that start out alike, so that a
// visit with failing bulletins can be compared with one that has no configuration. Expected
// bulletins come from renderStandings, given the saved state and the time read back from the JSON
// file.
TEST(BulletinConfig, KnownKeysAreTakenAndEveryOtherLineIsNamed) {
  const BulletinConfig c = parseBulletinConfig(
      "# the bulletins\r\n"
      "\n"
      "bulletin-text = /sbbs/text/krm.asc\r\n"
      "  bulletin-ansi=krm.ans  \n"
      "bulletin-json =\n"
      "bulletin-html = x\n"
      "just words\n"
      "bulletin-json = out/scores.json");
  ASSERT_EQ(c.targets.size(), 3u);
  EXPECT_EQ(c.targets[0].format, BulletinFormat::kText);
  EXPECT_EQ(c.targets[0].path, "/sbbs/text/krm.asc");
  EXPECT_EQ(c.targets[1].format, BulletinFormat::kAnsi);
  EXPECT_EQ(c.targets[1].path, "krm.ans");
  EXPECT_EQ(c.targets[2].format, BulletinFormat::kJson);
  EXPECT_EQ(c.targets[2].path, "out/scores.json");
  ASSERT_EQ(c.problems.size(), 3u);
  EXPECT_EQ(c.problems[0].line, 5);
  EXPECT_EQ(c.problems[0].text, "names no file");
  EXPECT_EQ(c.problems[1].line, 6);
  EXPECT_EQ(c.problems[1].text, "has the unknown key \"bulletin-html\"");
  EXPECT_EQ(c.problems[2].line, 7);
  EXPECT_EQ(c.problems[2].text, "is not of the form KEY = VALUE");
}

TEST(BulletinFile, ReplacedWholeReadableByOthersWithNoTemporaryLeft) {
  test::GameDir dir;
  dir.write("b.asc", "old");
  writeFileAtomically(dir / "b.asc", "new text\r\n");
  EXPECT_EQ(dir.read("b.asc"), "new text\r\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "b.asc").c_str(), &st), 0);
  // The mask keeps the permission bits. Others must be able to read the file, since the program
  // showing a bulletin may run as another user.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // The directory held one file before the write, so a second entry would be a temporary file left
  // behind.
  EXPECT_EQ(entries, 1);
}

class DoorBulletinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both games get the same files, so any difference between their visits comes from the
    // krm.conf that a test writes into one of them.
    for (SysopGame* g : {&with, &without}) {
      g->dir.write("credits.tnk", "KRM credits\x01\r\n");
      g->dir.write("opening.tnk", "Opening\x01\r\n");
      g->dir.write("Instruct.tnk", "How to play\x01\r\n");
      g->write();  // the last turn on day 14: today, the 15th, the visit runs one
    }
  }

  // A visit of BRAVO (account 1002): the pause, Q and Yes. Returns the caller's bytes.
  std::string visit(SysopGame& g) {
    test::ScriptedTerminal term(" QY");
    term.hideWaitingKeys = true;
    test::FakeClock clock;
    Door door(term, clock);
    // Each visit starts with a newly built clock and generator, so nothing carries over from one
    // visit to the next when two of them are compared.
    Random rng;
    EXPECT_EQ(runVisit(door, rng, g.dir.path(), {"1002", "80", "60", "tty", "Bravo"}), 0);
    return term.output();
  }

  GameState saved(const SysopGame& g) {
    GameState s;
    loadWorld(g.dir.path(), s);
    return s;
  }

  SysopGame with;
  SysopGame without;
};

TEST_F(DoorBulletinTest, AVisitRewritesEveryBulletinFromTheSavedGame) {
  // The folder has to stand before the visit: a bulletin's directory is not created for it, as the
  // last test here shows.
  std::filesystem::create_directory(with.dir / "www");
  // Two targets are relative and land in the game directory; the third is an absolute path.
  with.dir.write("krm.conf",
                 "bulletin-text = scores.asc\nbulletin-ansi = scores.ans\n"
                 "bulletin-json = " +
                     (with.dir / "www/scores.json").string() + "\n");
  with.dir.write("scores.asc", "yesterday's standings");
  // Both times are whole seconds taken around the visit, so the stamp must lie between them, ends
  // included. A stamp cut to minutes could fall before the first.
  const std::time_t before = std::time(nullptr);
  visit(with);
  const std::time_t after = std::time(nullptr);
  const GameState s = saved(with);
  // Each bulletin says when it was written: the time of the visit's end.
  const auto json = nlohmann::json::parse(with.dir.read("www/scores.json"));
  ASSERT_TRUE(json.contains("updated")) << json.dump();
  const std::optional<std::time_t> updated = parseLogStamp(json["updated"].get<std::string>());
  ASSERT_TRUE(updated) << json.dump();
  EXPECT_GE(*updated, before);
  EXPECT_LE(*updated, after);
  // The time taken from the JSON file renders the expected text of each format, so the three
  // bulletins must carry the same time.
  EXPECT_EQ(with.dir.read("scores.asc"), renderStandings(s, BulletinFormat::kText, *updated));
  EXPECT_EQ(with.dir.read("scores.ans"), renderStandings(s, BulletinFormat::kAnsi, *updated));
  EXPECT_EQ(with.dir.read("www/scores.json"), renderStandings(s, BulletinFormat::kJson, *updated));
  // The standings of the saved game, ECHO first.
  EXPECT_NE(with.dir.read("scores.asc").find("   1  ECHO"), std::string::npos);
}

// The date line of each form, for a fixed time in the local time zone.
TEST(DatedBulletin, EachFormSaysWhenItWasWritten) {
  SysopGame g;
  const std::time_t t = 1798560000;  // some evening at the end of 2026
  const std::string stamp = localTimeStamp(t);
  // Keeps the date and the hour with minutes, with a blank in place of the character between: a
  // stamp starting 2026-12-29T16:00 gives "2026-12-29 16:00". Deriving it from the stamp lets the
  // test pass in any time zone.
  const std::string shown = stamp.substr(0, 10) + " " + stamp.substr(11, 5);
  const std::string text = renderStandings(g.world, BulletinFormat::kText, t);
  const std::string head = "KRM standings\r\n=============\r\nAs of " + shown + "\r\n\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_NE(
      renderStandings(g.world, BulletinFormat::kAnsi, t).find("As of " + shown + "\x1b[0m\r\n"),
      std::string::npos);
  // The JSON form carries the whole stamp, not the shortened one shown to people.
  EXPECT_EQ(nlohmann::json::parse(renderStandings(g.world, BulletinFormat::kJson, t))["updated"],
            stamp);
  // Without a time (the scores command) there is no such line.
  EXPECT_EQ(renderStandings(g.world, BulletinFormat::kText).find("As of"), std::string::npos);
}

TEST(BulletinConfig, TheDaysBeforeAnAbsentCommanderIsFreed) {
  EXPECT_EQ(parseBulletinConfig("bulletin-text = a.asc\n").freeAfterDays, 0) << "off by default";
  const BulletinConfig on = parseBulletinConfig("free-after-days = 30\r\n");
  EXPECT_EQ(on.freeAfterDays, 30);
  EXPECT_TRUE(on.problems.empty());
  // Just below the range, negative, a word, empty and above 3650: each gives one problem and
  // leaves the value at 0, which is off.
  for (const char* wrong :
       {"free-after-days = 0", "free-after-days = -3", "free-after-days = thirty",
        "free-after-days =", "free-after-days = 99999"}) {
    SCOPED_TRACE(wrong);
    const BulletinConfig c = parseBulletinConfig(wrong);
    EXPECT_EQ(c.freeAfterDays, 0);
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_EQ(c.problems[0].text, "needs a whole number of days from 1 to 3650");
  }
}

TEST_F(DoorBulletinTest, ABulletinThatCannotBeWrittenChangesNothingOfTheVisit) {
  // Three lines that fail in different ways: a directory that does not exist, a line without a
  // key, and a key of control bytes.
  with.dir.write("krm.conf", "bulletin-text = no/such/dir/scores.asc\ngarbage\n\x01\x02=\n");
  const std::string shown = visit(with);
  // The caller's bytes must match those of a visit without krm.conf, so no bulletin trouble may
  // reach the screen.
  EXPECT_EQ(shown, visit(without));
  for (const char* name : kStateFileNames) {
    EXPECT_EQ(with.dir.read(name), without.dir.read(name)) << name;
  }
  // The failed write must not leave the first part of its path behind as a new directory.
  EXPECT_FALSE(with.dir.exists("no"));
}

}  // namespace
}  // namespace krm::sysop
