// The door as the four BBS packages start it: each README entry's command line, run with the
// drop file written the way that package writes it, over a pseudo-terminal. And what a caller
// on a real terminal meets: the idle limit, DEL, the time limit, the colours put back.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "state/codecs.h"
#include "state/records.h"
#include "state/state_files.h"
#include "state/visit_log.h"
#include "support/child_caller.h"
#include "support/game_dir.h"
#include "support/visit_files.h"

namespace krm::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A program on a pseudo-terminal of 80 x 24, started in dir, with KRM_BIN pointing at the
// door so that the source tree's krm-door finds it.
class Caller {
 public:
  // argv[0] is run as is (execv); with a shell command, through /bin/sh -c.
  Caller(const fs::path& dir, const std::vector<std::string>& argv)
      : child_([&] {
          ChildOptions o(dir, argv, ChildOptions::Link::kPty);
          o.rows = 24;
          o.cols = 80;
          o.env = {{"KRM_BIN", KRM_BIN}};
          return o;
        }()) {}
  static std::vector<std::string> shell(const std::string& command) {
    return {"/bin/sh", "-c", command};
  }

  // Until text shows in the output after position from; its position.
  std::optional<size_t> waitFor(const std::string& text, size_t from = 0, double seconds = 15) {
    return child_.waitFor(text, from, seconds);
  }
  void type(const std::string& keys) { ASSERT_TRUE(child_.send(keys)); }
  // Answers every [PAUSE] until text shows; its position.
  std::optional<size_t> pausesUntil(const std::string& text, size_t from = 0) {
    const auto until = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < until) {
      std::optional<size_t> want = child_.waitFor(text, from, 0);
      std::optional<size_t> pause = child_.waitFor("[PAUSE]", from, 0);
      if (want && (!pause || *want < *pause)) return want;
      if (pause) {
        type(" ");
        from = *pause + 1;
        continue;
      }
      if (!child_.readMore(std::chrono::duration<double>(until - Clock::now()).count())) break;
    }
    return std::nullopt;
  }
  // The exit code; -1 when the program did not end in time, -2 when a signal ended it.
  int finish(double seconds = 15) {
    const int code = child_.finish(seconds);
    if (code == ChildCaller::kStillRunning) return -1;
    return code < 0 ? -2 : code;
  }
  bool running() { return child_.running(); }
  const std::string& output() const { return child_.output(); }

 private:
  ChildCaller child_;
};

// A fresh game from the shipped defaults, reset by krm-init.
void makeGame(const GameDir& dir) {
  for (const char* f : {"tankcfg.cfg", "credits.tnk", "opening.tnk", "Instruct.tnk"}) {
    dir.copyDefault(f);
  }
  const std::string reset =
      "cd '" + dir.path().string() + "' && echo Y | '" + KRM_INIT_BIN + "' >/dev/null";
  ASSERT_EQ(std::system(reset.c_str()), 0);
}

std::string readme() {
  std::ifstream in(fs::path(KRM_SOURCE_DIR) / "README.md", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text after `key` on the first README line that starts with it (leading blanks and tabs
// aside), inside the part of the README that begins at `section`.
std::string readmeValue(const std::string& section, const std::string& key) {
  const std::string text = readme();
  size_t at = text.find(section);
  if (at == std::string::npos) return "";
  std::istringstream lines(text.substr(at));
  std::string line;
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, key.size(), key) == 0) {
      return line.substr(start + key.size());
    }
  }
  return "";
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

std::vector<std::string> splitBlanks(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string lines(const std::vector<std::string>& ls, const std::string& end) {
  std::string out;
  for (const std::string& l : ls) out += l + end;
  return out;
}

// What one package does: where it writes which drop file, and how it runs the README's entry.
struct Package {
  const char* name;
  // Writes the drop file under bbs and gives the command line to run (placeholders filled in).
  std::vector<std::string> (*prepare)(const GameDir& bbs);
  int account;
  const char* shownName;  // in "Welcome, ...."
  int node;
  int secondsLeft;  // what the drop file gives
};

// The paths of the README's entries, and the tree of this build in their place.
std::string localPaths(std::string command, const fs::path& game) {
  command =
      replaced(command, "/opt/krm/bin/krm-door", std::string(KRM_SOURCE_DIR) + "/scripts/krm-door");
  return replaced(command, "/srv/bbs/doors/krm", game.string());
}

fs::path gGame;  // the game directory of the running package test

const Package kPackages[] = {
    {"Synchronet",
     [](const GameDir& bbs) {
       // Native, standard I/O: DOOR32.SYS in upper case in the node directory, LF line ends,
       // the minutes from the seconds left; %f its path, %# the node. Arguments split on blanks.
       fs::create_directories(bbs / "node3");
       bbs.write("node3/DOOR32.SYS",
                 lines({"0", "-1", "38400", "Synchronet BBS for Linux Version 3.20", "21",
                        "Sam Spade", "Sysop Sam", "90", "45", "1", "3"},
                       "\n"));
       std::string cmd = readmeValue("**Synchronet.**", "cmd=");
       cmd = replaced(replaced(cmd, "%#", "3"), "%f", (bbs / "node3/DOOR32.SYS").string());
       return splitBlanks(localPaths(cmd, gGame));
     },
     21, "Sysop_Sam", 3, 2700},
    {"Mystic",
     [](const GameDir& bbs) {
       // D3: door32.sys in lower case in temp<node>/, LF, minutes; %P the temp path with its
       // slash, %3 the node; run by /bin/sh.
       fs::create_directories(bbs / "temp2");
       bbs.write("temp2/door32.sys", lines({"2", "0", "38400", "Mystic 1.10 A38", "12", "Mike Real",
                                            "Mystic Mike", "20", "30", "1", "2"},
                                           "\n"));
       std::string data = readmeValue("**Mystic.**", "Data    : ");
       data = replaced(replaced(data, "%3", "2"), "%P", (bbs / "temp2").string() + "/");
       return Caller::shell(localPaths(data, gGame));
     },
     12, "Mystic_Mike", 2, 1800},
    {"WWIV",
     [](const GameDir& bbs) {
       // chain.txt in the instance's temp directory: LF, but CR LF on line 20; seconds as
       // "%8ld.00"; %C its path, %N the instance; run by bash -c.
       fs::create_directories(bbs / "temp1");
       std::vector<std::string> l = {"5",
                                     "Walt",
                                     "Walt Real",
                                     "",
                                     "30",
                                     "M",
                                     "      0.00",
                                     "12/24/26",
                                     "80",
                                     "25",
                                     "255",
                                     "0",
                                     "0",
                                     "1",
                                     "1",
                                     "    2700.00",
                                     "/wwiv/gfiles/",
                                     "/wwiv/data/",
                                     "wwiv.log",
                                     "38400",
                                     "0",
                                     "My WWIV",
                                     "The Sysop",
                                     "72000",
                                     "60",
                                     "0",
                                     "0",
                                     "0",
                                     "0",
                                     "8N1",
                                     "38400",
                                     "0"};
       std::string text;
       for (size_t i = 0; i < l.size(); ++i) text += l[i] + (i == 19 ? "\r\n" : "\n");
       bbs.write("temp1/chain.txt", text);
       std::string file = readmeValue("**WWIV.**", "Filename    : ");
       file = replaced(replaced(file, "%N", "1"), "%C", (bbs / "temp1/chain.txt").string());
       return std::vector<std::string>{"/bin/bash", "-c", localPaths(file, gGame)};
     },
     5, "Walt", 1, 2700},
    {"ENiGMA",
     [](const GameDir& bbs) {
       // dropFileType DOOR: DOOR.SYS in <dropFiles>/node<N>/, CR LF, fixed 15360 s / 256 min;
       // the args array with {node} and {dropFilePath}, run without a shell.
       fs::create_directories(bbs / "node4");
       std::vector<std::string> l(52, "");
       l[0] = "COM1:";
       l[1] = "57600";
       l[2] = "8";
       l[3] = "4";
       l[9] = "Ed Real";
       l[14] = "30";
       l[17] = "15360";
       l[18] = "256";
       l[19] = "GR";
       l[20] = "24";
       l[25] = "9";
       l[35] = "Enigma Ed";
       bbs.write("node4/DOOR.SYS", lines(l, "\r\n"));
       std::vector<std::string> argv = {localPaths(readmeValue("**ENiGMA½.**", "cmd: "), gGame)};
       std::string args = readmeValue("**ENiGMA½.**", "args: ");
       for (std::string a :
            splitBlanks(replaced(replaced(replaced(args, "[", ""), "]", ""), ",", ""))) {
         a = replaced(a, "\"", "");
         a = replaced(replaced(a, "{node}", "4"), "{dropFilePath}",
                      (bbs / "node4/DOOR.SYS").string());
         argv.push_back(localPaths(a, gGame));
       }
       return argv;
     },
     9, "Enigma_Ed", 4, 15360},
};

class PackageEntry : public ::testing::TestWithParam<Package> {};

TEST_P(PackageEntry, TheReadmeEntryRunsAVisitFromThePackagesDropFile) {
  const Package& p = GetParam();
  GameDir game;
  GameDir bbs;
  makeGame(game);
  gGame = game.path();
  const std::vector<std::string> argv = p.prepare(bbs);
  ASSERT_GE(argv.size(), 1u);
  ASSERT_NE(argv.back().find("krm"), std::string::npos) << "README entry not found";

  // Started from the BBS's own directory, as the packages do; the wrapper goes to the game.
  Caller c(bbs.path(), argv);
  std::optional<size_t> at = c.waitFor("[PAUSE]");
  ASSERT_TRUE(at) << c.output();
  c.type(" ");
  at = c.waitFor("(Y/N)", *at);
  ASSERT_TRUE(at) << c.output();
  EXPECT_NE(c.output().find(std::string("Welcome, ") + p.shownName + "."), std::string::npos)
      << c.output();
  c.type("Y");
  at = c.waitFor("name > ", *at);
  ASSERT_TRUE(at) << c.output();
  c.type("TANKER\r");
  at = c.pausesUntil("Choice > ", *at);
  ASSERT_TRUE(at) << c.output();
  c.type("X");  // the expert list comes with the time left
  at = c.waitFor("] > ", *at);
  ASSERT_TRUE(at) << c.output();
  const size_t shown = c.output().find("Time left=");
  ASSERT_NE(shown, std::string::npos) << c.output();
  int h = 0, m = 0, sec = 0;
  ASSERT_EQ(std::sscanf(c.output().c_str() + shown, "Time left=%d:%d:%d", &h, &m, &sec), 3);
  const int left = h * 3600 + m * 60 + sec;
  EXPECT_LE(left, p.secondsLeft);
  EXPECT_GE(left, p.secondsLeft - 15);
  c.type("QY");
  EXPECT_EQ(c.finish(), 0) << c.output();

  const GameState s = savedWorld(game);
  EXPECT_EQ(s.players[1].accountId, p.account);
  EXPECT_EQ(s.names[1], "TANKER");
  EXPECT_EQ(s.players[1].expertMode, 1);
  const std::string log = game.read(kVisitLogFile);
  const std::string who = "node " + std::to_string(p.node) + " account " +
                          std::to_string(p.account) + " \"" + p.shownName + "\": ";
  EXPECT_NE(log.find(who + "visit start\n"), std::string::npos) << log;
  EXPECT_NE(log.find(who + "visit end: quit\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Readme, PackageEntry, ::testing::ValuesIn(kPackages),
                         [](const ::testing::TestParamInfo<Package>& info) {
                           return std::string(info.param.name);
                         });

std::vector<std::string> door(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {std::string(KRM_SOURCE_DIR) + "/scripts/krm-door"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Joins as a new commander and gives one order (expert mode), up to the expert key list.
std::optional<size_t> joinAndOrder(Caller& c, const std::string& name) {
  std::optional<size_t> at = c.pausesUntil("(Y/N)");
  if (!at) return at;
  c.type("Y");
  at = c.waitFor("name > ", *at);
  if (!at) return at;
  c.type(name + "\r");
  at = c.pausesUntil("Choice > ", *at);
  if (!at) return at;
  c.type("X");
  return c.waitFor("] > ", *at);
}

TEST(IdleCaller, IsWarnedThenLetGoWithTheVisitSavedWhileTheNextCallerPlays) {
  GameDir game;
  makeGame(game);
  // A limit of 3 seconds: the warning comes three quarters of the way.
  Caller idle(game.path(), door({"-i", "0.05", "-n", "1", game.path().string(), "31", "80", "60",
                                 "ansi", "Idle"}));
  std::optional<size_t> at = joinAndOrder(idle, "SLEEPY");
  ASSERT_TRUE(at) << idle.output();
  const auto silentFrom = Clock::now();

  // The idle caller at its menu holds no lock: the next caller gets in at once.
  Caller next(game.path(),
              door({"-n", "2", game.path().string(), "32", "80", "60", "tty", "Next"}));
  ASSERT_TRUE(next.waitFor("[PAUSE]", 0, 5)) << next.output();
  EXPECT_EQ(next.output().find("waiting up to ten seconds"), std::string::npos) << next.output();

  at = idle.waitFor("Are you still there? Press a key within 1 second, or the door closes.", *at,
                    10);
  ASSERT_TRUE(at) << idle.output();
  EXPECT_GT(since(silentFrom), 2.0);
  ASSERT_TRUE(idle.waitFor("No key for 3 seconds: the door closes now.", *at, 10)) << idle.output();
  EXPECT_EQ(idle.finish(), 0) << idle.output();
  const double silent = since(silentFrom);
  EXPECT_GT(silent, 2.9);
  EXPECT_LT(silent, 6.0);
  // The colours are back to the terminal's default at the very end.
  EXPECT_TRUE(idle.output().ends_with("\x1b[0m")) << idle.output();

  EXPECT_EQ(next.output().find("Please try again"), std::string::npos) << next.output();

  const GameState s = savedWorld(game);
  EXPECT_EQ(s.players[1].accountId, 31);
  EXPECT_EQ(s.names[1], "SLEEPY");
  EXPECT_EQ(s.players[1].expertMode, 1);
  const std::string log = game.read(kVisitLogFile);
  EXPECT_NE(log.find("node 1 account 31 \"Idle\": visit end: idle\n"), std::string::npos) << log;
}

TEST(ModernKeys, DelErasesInTheNameEntry) {
  GameDir game;
  makeGame(game);
  Caller c(game.path(), {KRM_BIN, "41", "80", "60", "tty", "Del"});
  std::optional<size_t> at = c.pausesUntil("(Y/N)");
  ASSERT_TRUE(at) << c.output();
  c.type("Y");
  at = c.waitFor("name > ", *at);
  ASSERT_TRUE(at) << c.output();
  c.type(
      "ROVERX\x7f\x7f\x7f"
      "ER\r");
  at = c.pausesUntil("Choice > ", *at);
  ASSERT_TRUE(at) << c.output();
  EXPECT_NE(c.output().find("ROVERX\b \b\b \b\b \bER"), std::string::npos) << c.output();
  c.type("QY");
  EXPECT_EQ(c.finish(), 0) << c.output();
  EXPECT_EQ(savedWorld(game).names[1], "ROVER");
}

TEST(TimeLimit, RunsOutAtAQuietMenuWithoutANegativeTime) {
  GameDir game;
  makeGame(game);
  // Five seconds in all; the idle limit (a minute here) is not what ends it.
  Caller c(game.path(),
           {KRM_BIN, "--idle-minutes=1", "--", "51", "80", "0.0833333", "tty", "Short"});
  std::optional<size_t> at = joinAndOrder(c, "BRIEF");
  ASSERT_TRUE(at) << c.output();
  ASSERT_TRUE(c.waitFor("Time expired.", *at, 15)) << c.output();
  EXPECT_EQ(c.finish(), 0) << c.output();
  EXPECT_EQ(c.output().find("Are you still there?"), std::string::npos);
  for (size_t p = c.output().find("Time left="); p != std::string::npos;
       p = c.output().find("Time left=", p + 1)) {
    EXPECT_EQ(c.output().substr(p + 10, 8).find('-'), std::string::npos)
        << c.output().substr(p, 20);
  }
  EXPECT_EQ(savedWorld(game).players[1].expertMode, 1);
  EXPECT_NE(game.read(kVisitLogFile).find("visit end: time used up"), std::string::npos);
}

}  // namespace
}  // namespace krm::test
