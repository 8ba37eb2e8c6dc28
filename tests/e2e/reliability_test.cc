// The programs under the conditions of a real BBS: several nodes at once, callers and power
// that go away at any moment, disks that fill up, and state files edited by hand.
//
// Every test runs the real krm and krm-init binaries as child processes in a temporary game
// directory, talks to them through pipes and looks at the files they leave behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/records.h"
#include "state/state_files.h"
#include "support/child_caller.h"
#include "support/game_dir.h"
#include "support/visit_files.h"
#include "support/world_builder.h"

namespace krm {
namespace {

using test::GameDir;
using Clock = std::chrono::steady_clock;

// What a caller sees at once when the game is busy, and after ten seconds of waiting, wrapped
// to the 80 columns of caller().
constexpr const char* kLockWaitLine =
    "Another commander is on the battlefield; waiting up to ten seconds...\r\n";
constexpr const char* kBusyLine =
    "Another commander is on the battlefield right now. Please try again in a few\r\n"
    "minutes.\r\n";

// The exact length of every state file of a game.
const std::map<std::string, size_t> kFileLengths = {
    {"players.tnk", kPlayersFileSize}, {"shell.tnk", kShellFileSize},
    {"message.tnk", kMessageFileSize}, {"map.tnk", kMapFileSize},
    {"date.tnk", kDateFileSize},       {"result2.tnk", kStrikeListFileSize},
};

int today() {
  return SystemClock().now().dayOfMonth;
}
int16_t otherDay(int day) {
  return static_cast<int16_t>(day % 31 + 1);
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One program running as a child: its standard input and output are pipes, its standard error
// goes to a file.
class Child {
 public:
  struct Options {
    std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
  };

  Child(const std::filesystem::path& dir, const std::string& program,
        const std::vector<std::string>& args, const Options& options = {})
      : child_([&] {
          test::ChildOptions o(dir, withProgram(program, args));
          o.errors = test::ChildOptions::Errors::kToFile;
          o.errorFile = scratch_ / "stderr";
          o.fileSizeLimit = options.fileSizeLimit;
          return o;
        }()) {}

  // What the program does with keys it no longer reads is checked afterwards.
  void send(const std::string& keys) { child_.send(keys); }
  void closeInput() { child_.closeInput(); }

  // Reads output until text appears after position from; returns the position just after it,
  // or nullopt when the program ended its output or the time ran out first.
  std::optional<size_t> waitFor(const std::string& text, size_t from = 0, double seconds = 20) {
    const std::optional<size_t> at = child_.waitFor(text, from, seconds);
    return at ? std::optional<size_t>(*at + text.size()) : std::nullopt;
  }
  bool readMore(double seconds) { return child_.readMore(seconds); }

  // Waits for the end of the program and returns its exit code; -signal when a signal ended
  // it, -1000 when it did not end within the time.
  int finish(double seconds = 30) { return child_.finish(seconds); }
  void killNow() { child_.killNow(); }

  const std::string& output() const { return child_.output(); }
  // The most memory the program held at once, once finish has seen it end.
  long peakMemoryKb() const { return child_.peakMemoryKb(); }
  std::string errors() const { return scratch_.read("stderr"); }

 private:
  static std::vector<std::string> withProgram(const std::string& program,
                                              std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return args;
  }

  GameDir scratch_;  // before child_, which writes its standard error here
  test::ChildCaller child_;
};

// The command line of a caller who gets plenty of time and no colours.
std::vector<std::string> caller(int account, const std::string& name) {
  return {std::to_string(account), "80", "60", "tty", name};
}

// Levels of 10 never fail the daily checks, so the whole visit is free of chance.
PlayerRecord& seat(GameState& g, int slot, int account, const std::string& name, int x, int y) {
  return test::seatCommander(g, test::shippedSettings(), slot, account, name, x, y);
}

// Three commanders and seven free slots: ALPHA (account 101) drives north-east at 10 km/h, BRAVO
// and CHARLIE stand. BRAVO's shell is booked far from every tank, so the turn pays points but does
// no damage and stays free of chance.
GameState threeCommanders() {
  GameState g;
  g.map.cells.fill(kGroundLight);
  PlayerRecord& alpha = seat(g, 1, 101, "ALPHA", 100, 100);
  alpha.heading = 45;
  alpha.speed = 10;
  alpha.targetSpeed = 10;
  seat(g, 2, 102, "BRAVO", 50, 150);
  seat(g, 3, 103, "CHARLIE", 150, 40);
  // The free slots have their tanks and bases in place, as a reset leaves them.
  for (int slot = 4; slot <= kPlayerSlots; ++slot) seat(g, slot, 0, "", 15 * slot, 15 * slot);
  g.strikes[1].owner = 2;
  g.strikes[1].x = 190;
  g.strikes[1].y = 190;
  g.strikes[1].kind = kStrikeShell;
  return g;
}

// Writes every file of the game, the stored day of the last turn and the screens.
void writeGame(const GameDir& dir, const GameState& g, int16_t storedDay) {
  test::writeWorldFiles(dir, g, storedDay);
  dir.write("result.tnk", "");  // no results of an earlier turn to show
  dir.copyDefault("tankcfg.cfg");
  // One-line screens: a visit then pauses only after the credits and after the day's results.
  dir.write("credits.tnk", "Credits\r\n");
  dir.write("opening.tnk", "Opening\r\n");
}

using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const GameDir& dir) {
  Snapshot s;
  for (const char* name : kStateFileNames) s[name] = dir.exists(name) ? dir.read(name) : "<none>";
  return s;
}

// Names in the game directory that a save leaves behind only when it was cut short.
std::vector<std::string> commitLeftovers(const GameDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == kCommitMarker || name == kCommitMarkerTemp || name.ends_with(kNewFileSuffix)) {
      found.push_back(name);
    }
  }
  return found;
}

std::string wrongLengths(const GameDir& dir) {
  std::string report;
  for (const auto& [name, length] : kFileLengths) {
    const size_t have = dir.exists(name) ? dir.read(name).size() : 0;
    if (have != length) {
      report += name + " has " + std::to_string(have) + " bytes; ";
    }
  }
  return report;
}

// Modification time and inode of every state file: a program that touches no state file
// leaves both as they were.
std::map<std::string, std::pair<ino_t, long long>> fileStamps(const GameDir& dir) {
  std::map<std::string, std::pair<ino_t, long long>> stamps;
  for (const char* name : kStateFileNames) {
    struct stat st {};
    if (stat((dir / name).c_str(), &st) == 0) {
      stamps[name] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
  }
  return stamps;
}

// Answers every "[PAUSE]" with a blank until text appears; returns the position after it.
std::optional<size_t> pausesUntil(Child& child, const std::string& text, size_t from = 0) {
  for (;;) {
    const std::optional<size_t> pause = child.waitFor("[PAUSE]", from, 0);
    const std::optional<size_t> wanted = child.waitFor(text, from, 0);
    if (wanted && (!pause || *wanted < *pause)) return wanted;
    if (pause) {
      child.send(" ");
      from = *pause;
      continue;
    }
    if (!child.readMore(20)) return std::nullopt;  // the program ended or stands still
  }
}

// A whole visit of a returning commander who goes through the screens and quits. Returns the
// child's output; the exit code goes to exitCode.
std::string quietVisit(const GameDir& dir, int account, const std::string& name, int& exitCode,
                       long* peakMemoryKb = nullptr) {
  Child visit(dir.path(), KRM_BIN, caller(account, name));
  if (pausesUntil(visit, "Choice > ")) visit.send("QY");
  visit.closeInput();
  exitCode = visit.finish();
  if (peakMemoryKb != nullptr) *peakMemoryKb = visit.peakMemoryKb();
  return visit.output();
}

// ---------------------------------------------------------------------------------------
// One visit at a time.

TEST(SharedGame, AStartingVisitWaitsTenSecondsForAToolThatHoldsTheLockThenGivesUp) {
  GameDir dir;
  writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));
  const Snapshot before = snapshot(dir);
  const auto stampsBefore = fileStamps(dir);
  std::optional<GameLock> tool = GameLock::acquire(dir.path(), 0);  // flock krm.lck tar ...
  ASSERT_TRUE(tool);

  const auto start = Clock::now();
  Child second(dir.path(), KRM_BIN, caller(102, "BRAVO"));
  second.closeInput();
  EXPECT_EQ(second.finish(), 0);
  const double waited = secondsSince(start);
  EXPECT_EQ(second.output(), std::string(kLockWaitLine) + kBusyLine);
  EXPECT_GE(waited, 9.5) << "the other visit may be saving; give it time";
  EXPECT_LT(waited, 15.0);
  EXPECT_EQ(snapshot(dir), before);
  EXPECT_EQ(fileStamps(dir), stampsBefore) << "the refused visit touched a state file";
  EXPECT_TRUE(commitLeftovers(dir).empty());
}

TEST(SharedGame, TwoNewCommandersJoiningAtOnceGetTwoSlots) {
  GameDir dir;
  writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));

  // Echo is offered the fourth slot and types slowly; Foxtrot joins meanwhile.
  Child echo(dir.path(), KRM_BIN, caller(105, "Echo"));
  ASSERT_TRUE(echo.waitFor("[PAUSE]")) << echo.output();
  echo.send(" ");
  std::optional<size_t> at = echo.waitFor("(Y/N)");
  ASSERT_TRUE(at) << echo.output();
  echo.send("Y");
  at = echo.waitFor("name > ", *at);
  ASSERT_TRUE(at) << echo.output();

  Child foxtrot(dir.path(), KRM_BIN, caller(106, "Foxtrot"));
  std::optional<size_t> fat = foxtrot.waitFor("[PAUSE]");
  ASSERT_TRUE(fat) << foxtrot.output();
  foxtrot.send(" ");
  fat = foxtrot.waitFor("(Y/N)", *fat);
  ASSERT_TRUE(fat) << foxtrot.output();
  foxtrot.send("Y");
  fat = foxtrot.waitFor("name > ", *fat);
  ASSERT_TRUE(fat) << foxtrot.output();
  foxtrot.send("FOXTROT\r");
  fat = foxtrot.waitFor("Choice > ", *fat);
  ASSERT_TRUE(fat) << foxtrot.output();

  echo.send("ECHO\r");
  at = echo.waitFor("Choice > ", *at);
  ASSERT_TRUE(at) << echo.output();
  for (Child* c : {&echo, &foxtrot}) {
    c->send("QY");
    c->closeInput();
    EXPECT_EQ(c->finish(), 0);
    EXPECT_EQ(c->output().find(kBusyLine), std::string::npos) << c->output();
    EXPECT_EQ(c->output().find("waiting"), std::string::npos) << c->output();
  }

  // The seat is taken on the world as Foxtrot's join left it: Echo gets the next slot rather
  // than taking the fourth back from FOXTROT.
  GameState after;
  decodePlayersFile(dir.read("players.tnk"), after);
  decodeNamesFile(dir.read("names.tnk"), after);
  EXPECT_EQ(after.players[4].accountId, 106);
  EXPECT_EQ(after.names[4], "FOXTROT");
  EXPECT_EQ(after.players[5].accountId, 105);
  EXPECT_EQ(after.names[5], "ECHO");
}

TEST(SharedGame, ResetIsRefusedDuringAVisitAndTouchesNothing) {
  GameDir dir;
  writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));
  Child visit(dir.path(), KRM_BIN, caller(101, "ALPHA"));
  ASSERT_TRUE(visit.waitFor("[PAUSE]")) << visit.output();
  const Snapshot before = snapshot(dir);
  const auto stampsBefore = fileStamps(dir);

  const auto start = Clock::now();
  Child reset(dir.path(), KRM_INIT_BIN, {});
  reset.send("Y");
  reset.closeInput();
  const int code = reset.finish();
  EXPECT_NE(code, 0);
  EXPECT_GT(code, -1000) << "krm-init did not end";
  EXPECT_LT(secondsSince(start), 5.0) << "the reset must refuse at once, not wait";
  const std::string& out = reset.output();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.find("\r\n"), out.size() - 2) << "one line: " << out;
  EXPECT_EQ(snapshot(dir), before);
  EXPECT_EQ(fileStamps(dir), stampsBefore);

  visit.send(" ");
  ASSERT_TRUE(visit.waitFor("Choice > ")) << visit.output();
  visit.send("QY");
  visit.closeInput();
  EXPECT_EQ(visit.finish(), 0);
}

TEST(SharedGame, AKilledVisitLeavesNoLockBehind) {
  GameDir dir;
  writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));
  {
    Child doomed(dir.path(), KRM_BIN, caller(101, "ALPHA"));
    ASSERT_TRUE(doomed.waitFor("[PAUSE]")) << doomed.output();
    doomed.killNow();
  }
  const auto start = Clock::now();
  int code = -1;
  const std::string out = quietVisit(dir, 102, "BRAVO", code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.find(kBusyLine), std::string::npos);
  EXPECT_LT(secondsSince(start), 5.0);
}

// Ten commanders C1..C10 (accounts 201..210), far apart on plain ground. C10 drives east at
// a steady speed and never visits: how far it got counts the daily turns that ran.
GameState tenCommanders() {
  GameState g;
  g.map.cells.fill(kGroundLight);
  for (int slot = 1; slot <= kPlayerSlots; ++slot) {
    seat(g, slot, 200 + slot, "C" + std::to_string(slot), 20 + 16 * slot, 30 + 12 * slot);
  }
  PlayerRecord& driver = g.players[10];
  driver.tankX = 10;
  driver.tankY = 190;
  driver.heading = 90;
  driver.speed = 20;
  driver.targetSpeed = 20;
  return g;
}

// One visit driven prompt by prompt: where its output has been read up to.
struct Driven {
  Driven(const GameDir& dir, int slot)
      : slot(slot), child(dir.path(), KRM_BIN, caller(200 + slot, "C" + std::to_string(slot))) {}
  // Sends keys once text has appeared after the last thing waited for; every "[PAUSE]" before
  // it (the day's results) is answered with a blank.
  bool after(const std::string& text, const std::string& keys) {
    const std::optional<size_t> at =
        text == "[PAUSE]" ? child.waitFor(text, read, 60) : pausesUntil(child, text, read);
    if (!at) return false;
    read = *at;
    child.send(keys);
    return true;
  }
  int slot;
  Child child;
  size_t read = 0;
};

std::string threeDigits(int n) {
  std::string t = std::to_string(n);
  return std::string(3 - t.size(), '0') + t;
}

TEST(SharedGame, EightCommandersPlayAtOnceAndEveryOrderIsInTheFiles) {
  GameDir dir;
  writeGame(dir, tenCommanders(), static_cast<int16_t>(today()));
  constexpr int kVisits = 8;
  std::vector<std::unique_ptr<Driven>> visits;
  for (int slot = 1; slot <= kVisits; ++slot) visits.push_back(std::make_unique<Driven>(dir, slot));

  // Step by step, each visit in turn: all eight are in the game before any of them leaves,
  // and their orders interleave. A visit's next prompt comes only after its order's commit.
  using Step = std::pair<std::string, std::function<std::string(int)>>;
  const std::vector<Step> steps = {
      {"[PAUSE]", [](int) { return " "; }},
      {"Choice > ", [](int) { return "X"; }},
      {"] > ",
       [](int i) { return "C" + threeDigits(10 * i + 5) + "\r" + std::to_string(i) + "\r"; }},
      {"] > ",
       [](int i) {
         return "\"C" + std::to_string(9 + i % 2) + "\rFROM C" + std::to_string(i) + "\r";
       }},
      {"] > ",
       [](int i) { return "A" + threeDigits(100 + i) + "\r" + std::to_string(10 + i) + "\r"; }},
      {"] > ", [](int) { return "QY"; }},
  };
  for (const Step& step : steps) {
    for (auto& v : visits) {
      ASSERT_TRUE(v->after(step.first, step.second(v->slot)))
          << "C" << v->slot << ": " << v->child.output();
    }
  }
  for (auto& v : visits) {
    v->child.closeInput();
    EXPECT_EQ(v->child.finish(), 0) << v->child.output();
    const std::string& out = v->child.output();
    EXPECT_EQ(out.find(kBusyLine), std::string::npos) << out;
    EXPECT_EQ(out.find("ten seconds"), std::string::npos) << out;
    EXPECT_EQ(out.find("cancelled"), std::string::npos) << out;
    EXPECT_NE(out.find("+++ Saving +++"), std::string::npos) << out;
  }

  EXPECT_TRUE(commitLeftovers(dir).empty());
  EXPECT_EQ(wrongLengths(dir), "");
  GameState after;
  loadWorld(dir.path(), after);
  std::map<int, std::string> messages;  // sender -> text
  for (int k = 1; k <= kMessageSlots; ++k) {
    const MessageRecord& m = after.messages[k];
    if (m.recipient == 0) continue;
    EXPECT_EQ(m.recipient, 9 + m.sender % 2) << "message " << k;
    EXPECT_TRUE(messages.emplace(m.sender, m.text).second) << "two messages from " << m.sender;
  }
  for (int i = 1; i <= kVisits; ++i) {
    SCOPED_TRACE("C" + std::to_string(i));
    const PlayerRecord& p = after.players[i];
    EXPECT_EQ(p.expertMode, 1);
    EXPECT_EQ(p.heading, 10 * i + 5);
    EXPECT_EQ(p.targetSpeed, i);
    EXPECT_EQ(p.turretRotation, 100 + i);
    EXPECT_EQ(p.turretElevation, 10 + i);
    EXPECT_EQ(messages[i], "FROM C" + std::to_string(i));
  }
  EXPECT_EQ(after.players[9], tenCommanders().players[9]);
  EXPECT_EQ(after.players[10], tenCommanders().players[10]);
}

TEST(SharedGame, KillsAmongConcurrentVisitsLoseNoCommittedOrderAndRunEachTurnOnce) {
  const GameState world = tenCommanders();
  GameDir dir;
  int day = today();
  // How far one daily turn takes C10, from a game that one quiet visit brings a turn.
  writeGame(dir, world, otherDay(day));
  int code = -1;
  std::string out = quietVisit(dir, 209, "C9", code);
  ASSERT_EQ(code, 0) << out;
  GameState once;
  decodePlayersFile(dir.read("players.tnk"), once);
  // Where C10 stands after n turns, counted from the start, in steps of one turn.
  const int stepX = once.players[10].tankX - world.players[10].tankX;
  const int stepY = once.players[10].tankY - world.players[10].tankY;
  ASSERT_NE(std::abs(stepX) + std::abs(stepY), 0) << "C10 must move in a turn";

  constexpr int kRounds = 30;
  constexpr int kVisits = 4;
  constexpr int kOrders = 3;
  std::mt19937 pick(20261224);
  int kills = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    writeGame(dir, world, otherDay(day));
    std::vector<std::unique_ptr<Driven>> visits;
    for (int slot = 1; slot <= kVisits; ++slot) {
      visits.push_back(std::make_unique<Driven>(dir, slot));
    }
    // The victim is killed a moment after the keys of its start (while the first of the
    // four runs the turn and saves it) or of one of its orders.
    const int victim = std::uniform_int_distribution<int>(0, kVisits - 1)(pick);
    const int killAt = std::uniform_int_distribution<int>(0, kOrders)(pick);
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(pick));
    std::vector<int> committed(kVisits, world.players[1].heading);  // last heading seen committed
    std::vector<int> inFlight(kVisits, -1);
    std::vector<bool> dead(kVisits, false);
    auto heading = [&](int v, int order) { return 10 * (v + 1) + 90 * order + round % 7; };

    for (int stage = 0; stage <= kOrders + 1; ++stage) {
      for (int v = 0; v < kVisits; ++v) {
        if (dead[v]) continue;
        Driven& d = *visits[v];
        if (stage == 0) {
          ASSERT_TRUE(d.after("[PAUSE]", " ")) << d.child.output();
        } else {
          // The menu is back: the order before it was committed.
          if (stage >= 2) committed[v] = heading(v, stage - 2);
          const std::string keys = stage <= kOrders ? "C" + threeDigits(heading(v, stage - 1)) +
                                                          "\r" + std::to_string(stage) + "\r"
                                                    : "QY";
          ASSERT_TRUE(d.after("Choice > ", keys)) << d.child.output();
          if (stage <= kOrders) inFlight[v] = heading(v, stage - 1);
        }
        if (v == victim && stage == killAt) {
          std::this_thread::sleep_for(delay);
          d.child.killNow();
          dead[v] = true;
          ++kills;
        }
      }
    }
    for (int v = 0; v < kVisits; ++v) {
      if (dead[v]) continue;
      visits[v]->child.closeInput();
      EXPECT_EQ(visits[v]->child.finish(), 0) << visits[v]->child.output();
      EXPECT_EQ(visits[v]->child.output().find(kBusyLine), std::string::npos);
      inFlight[v] = -1;
      committed[v] = heading(v, kOrders - 1);
    }
    EXPECT_EQ(wrongLengths(dir), "");
    // A visit after the kill finds the game whole and the turn done, or runs it then.
    out = quietVisit(dir, 209, "C9", code);
    EXPECT_EQ(code, 0) << out;
    if (today() != day) {  // midnight passed: another turn was due by the calendar
      day = today();
      continue;
    }
    EXPECT_TRUE(commitLeftovers(dir).empty());
    GameState after;
    loadWorld(dir.path(), after);
    EXPECT_EQ(after.players[10].tankX, world.players[10].tankX + stepX)
        << "the day's turn must run exactly once";
    EXPECT_EQ(after.players[10].tankY, world.players[10].tankY + stepY);
    for (int v = 0; v < kVisits; ++v) {
      const int h = after.players[v + 1].heading;
      EXPECT_TRUE(h == committed[v] || h == inFlight[v])
          << "C" << v + 1 << " heading " << h << ", committed " << committed[v] << ", in flight "
          << inFlight[v];
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(kills, kRounds);
}

// ---------------------------------------------------------------------------------------
// Orders while another caller types.

// The line an order ends with when another's commit changed what it showed, at 80 columns.
constexpr const char* kDroppedStart =
    "Another commander's order changed the battlefield while you gave yours: it is\r\n"
    "dropped, sir, and nothing of it is kept.\r\n";

// A visit at its menu, prompt by prompt, with the time each order's keys took to bring the
// menu back.
struct AtTheMenu {
  AtTheMenu(const GameDir& dir, int account, const std::string& name)
      : child(dir.path(), KRM_BIN, caller(account, name)) {}
  // Answers the opening pauses until the menu; false when it never came.
  bool start() {
    const std::optional<size_t> at = pausesUntil(child, "Choice > ");
    if (at) read = *at;
    return at.has_value();
  }
  // Types keys once text has shown after what was read so far; false when it never did.
  bool after(const std::string& text, const std::string& keys) {
    const std::optional<size_t> at = child.waitFor(text, read, 20);
    if (!at) return false;
    read = *at;
    child.send(keys);
    return true;
  }
  // Keys, then the time until the next menu; a negative time when it never came.
  double untilMenu(const std::string& keys) {
    const auto start = Clock::now();
    child.send(keys);
    const std::optional<size_t> at = child.waitFor("Choice > ", read, 20);
    if (!at) return -1;
    read = *at;
    return secondsSince(start);
  }
  // A course order answered prompt by prompt; the seconds from its first key to the menu.
  double course(int heading, int speed) {
    const auto start = Clock::now();
    if (!after("", "C") || !after("Aborts) >", threeDigits(heading) + "\r") ||
        !after("Aborts) >", std::to_string(speed) + "\r")) {
      return -1;
    }
    if (!child.waitFor("Choice > ", read, 20)) return -1;
    read = *child.waitFor("Choice > ", read, 0);
    return secondsSince(start);
  }
  int quit() {
    child.send("QY");
    child.closeInput();
    return child.finish();
  }
  Child child;
  size_t read = 0;
};

TEST(OrdersWhileOthersType, ACallerAtTheCoursePromptKeepsNobodyWaiting) {
  GameDir dir;
  writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));
  AtTheMenu alpha(dir, 101, "ALPHA");
  AtTheMenu bravo(dir, 102, "BRAVO");
  ASSERT_TRUE(alpha.start()) << alpha.child.output();
  ASSERT_TRUE(bravo.start()) << bravo.child.output();

  // ALPHA starts a course order and sits at the course prompt for three seconds.
  ASSERT_TRUE(alpha.after("", "C"));
  ASSERT_TRUE(alpha.child.waitFor("Aborts) >", alpha.read, 20)) << alpha.child.output();
  const auto sat = Clock::now();
  const double status = bravo.untilMenu("T");
  const double course = bravo.course(270, 3);
  EXPECT_GE(status, 0) << bravo.child.output();
  EXPECT_LT(status, 0.3) << "BRAVO's T waited for ALPHA's typing";
  EXPECT_GE(course, 0) << bravo.child.output();
  EXPECT_LT(course, 0.3) << "BRAVO's course order waited for ALPHA's typing";
  std::this_thread::sleep_for(std::chrono::seconds(3) - (Clock::now() - sat));
  ASSERT_TRUE(alpha.after("Aborts) >", "045\r")) << alpha.child.output();
  ASSERT_TRUE(alpha.after("Aborts) >", "10\r")) << alpha.child.output();
  ASSERT_TRUE(alpha.child.waitFor("Choice > ", alpha.read, 20)) << alpha.child.output();
  EXPECT_EQ(alpha.quit(), 0);
  EXPECT_EQ(bravo.quit(), 0);
  for (const AtTheMenu* v : {&alpha, &bravo}) {
    EXPECT_EQ(v->child.output().find("waiting"), std::string::npos) << v->child.output();
    EXPECT_EQ(v->child.output().find(kDroppedStart), std::string::npos) << v->child.output();
  }

  GameState after;
  loadWorld(dir.path(), after);
  EXPECT_EQ(after.players[1].heading, 45);
  EXPECT_EQ(after.players[1].targetSpeed, 10);
  EXPECT_EQ(after.players[2].heading, 270);
  EXPECT_EQ(after.players[2].targetSpeed, 3);
}

struct StrikeClash {
  const char* name;
  int freeSlots;  // strike slots left free before the two launches
  bool dropped;   // the second launch found every trajectory taken
};

class TwoLaunchesAtOnce : public ::testing::TestWithParam<StrikeClash> {};

TEST_P(TwoLaunchesAtOnce, TheLaterCommitTakesAnotherSlotOrIsDropped) {
  const StrikeClash& c = GetParam();
  GameDir dir;
  GameState world = threeCommanders();
  for (int slot = 1; slot <= kStrikeSlots - c.freeSlots; ++slot) {
    world.strikes[slot] = world.strikes[1];
  }
  writeGame(dir, world, static_cast<int16_t>(today()));
  AtTheMenu alpha(dir, 101, "ALPHA");
  AtTheMenu bravo(dir, 102, "BRAVO");
  ASSERT_TRUE(alpha.start()) << alpha.child.output();
  ASSERT_TRUE(bravo.start()) << bravo.child.output();

  // ALPHA aims at (60,60) and is asked whether it is sure; BRAVO launches meanwhile.
  ASSERT_TRUE(alpha.after("", "B"));
  ASSERT_TRUE(alpha.after("Aborts.) >", "60\r")) << alpha.child.output();
  ASSERT_TRUE(alpha.after("Aborts.) >", "60\r")) << alpha.child.output();
  ASSERT_TRUE(alpha.after("Are you sure", "")) << alpha.child.output();
  const double launch = bravo.untilMenu("B70\r70\rY");
  EXPECT_GE(launch, 0) << bravo.child.output();
  EXPECT_LT(launch, 0.3) << "BRAVO's launch waited for ALPHA's answer";
  ASSERT_TRUE(alpha.after("(Y/N) > ", "Y"));
  ASSERT_TRUE(alpha.child.waitFor("Choice > ", alpha.read, 20)) << alpha.child.output();
  const std::string out = alpha.child.output().substr(alpha.read);
  EXPECT_EQ(out.find(kDroppedStart) != std::string::npos, c.dropped) << out;
  EXPECT_EQ(alpha.quit(), 0);
  EXPECT_EQ(bravo.quit(), 0);

  GameState after;
  loadWorld(dir.path(), after);
  std::map<int, int> missiles;  // owner -> strike slot
  for (int slot = 1; slot <= kStrikeSlots; ++slot) {
    if (after.strikes[slot].kind == kStrikeMissile) {
      EXPECT_TRUE(missiles.emplace(after.strikes[slot].owner, slot).second) << slot;
    }
  }
  ASSERT_TRUE(missiles.contains(2));
  EXPECT_EQ(after.strikes[missiles[2]].x, 70);
  EXPECT_EQ(after.players[2].abmsLeft, world.players[2].abmsLeft - 1);
  EXPECT_EQ(missiles.contains(1), !c.dropped);
  EXPECT_EQ(after.players[1].abmLaunchedToday, c.dropped ? 0 : 1);
  EXPECT_EQ(after.players[1].abmsLeft, world.players[1].abmsLeft - (c.dropped ? 0 : 1));
  if (!c.dropped) {
    EXPECT_EQ(after.strikes[missiles[1]].x, 60);
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, TwoLaunchesAtOnce,
                         ::testing::Values(StrikeClash{"TwoFree", 2, false},
                                           StrikeClash{"OneFree", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrdersWhileOthersType, AMineClusterLaidMeanwhileIsKeptAndTheOtherAvoidsItsCells) {
  GameDir dir;
  GameState world = threeCommanders();
  // ALPHA and BRAVO stand side by side in a pocket of twelve open cells; the rest of their
  // mine area is rock, so their clusters must fall on the same few cells.
  constexpr uint8_t kRock = 100;
  world.map.cells.fill(kRock);
  for (int x = 95; x <= 100; ++x) {
    for (int y = 98; y <= 99; ++y) world.map.set(x, y, kGroundLight);
  }
  world.players[1].speed = world.players[1].targetSpeed = 0;
  world.players[2].tankX = 101;
  world.players[2].tankY = 100;
  writeGame(dir, world, static_cast<int16_t>(today()));
  AtTheMenu alpha(dir, 101, "ALPHA");
  AtTheMenu bravo(dir, 102, "BRAVO");
  ASSERT_TRUE(alpha.start()) << alpha.child.output();
  ASSERT_TRUE(bravo.start()) << bravo.child.output();

  ASSERT_TRUE(alpha.after("", "M"));
  ASSERT_TRUE(alpha.after("(Y/N) >", "")) << alpha.child.output();
  const double mines = bravo.untilMenu("MY");
  EXPECT_GE(mines, 0) << bravo.child.output();
  EXPECT_LT(mines, 0.3) << "BRAVO's mines waited for ALPHA's answer" << bravo.child.output();
  GameState between;
  loadWorld(dir.path(), between);
  ASSERT_TRUE(alpha.after("", "Y"));
  ASSERT_TRUE(alpha.child.waitFor("Choice > ", alpha.read, 20)) << alpha.child.output();
  EXPECT_NE(alpha.child.output().find("Area mined, sir!"), std::string::npos);
  EXPECT_EQ(alpha.quit(), 0);
  EXPECT_EQ(bravo.quit(), 0);

  GameState after;
  loadWorld(dir.path(), after);
  int bravoCells = 0;
  int alphaCells = 0;
  for (int x = 95; x <= 100; ++x) {
    for (int y = 98; y <= 99; ++y) {
      const uint8_t was = between.map.at(x, y);
      const uint8_t now = after.map.at(x, y);
      if (was == 22) {
        ++bravoCells;
        EXPECT_EQ(now, 22) << "BRAVO's mine at (" << x << "," << y << ") was laid over";
      }
      if (now == 21) ++alphaCells;
    }
  }
  EXPECT_GE(bravoCells, 4);
  EXPECT_GE(alphaCells, std::min(4, 12 - bravoCells));
  EXPECT_EQ(after.players[1].mines, world.players[1].mines - 1);
  EXPECT_EQ(after.players[2].mines, world.players[2].mines - 1);
}

TEST(OrdersWhileOthersType, TheLastSlotTakenMeanwhileTurnsTheSlowerNewCommanderAway) {
  GameDir dir;
  GameState world = threeCommanders();
  for (int slot = 5; slot <= kPlayerSlots; ++slot) {
    seat(world, slot, 300 + slot, "K" + std::to_string(slot), 15 * slot, 15 * slot);
  }
  writeGame(dir, world, static_cast<int16_t>(today()));

  // Echo is offered the last slot and types slowly; Foxtrot takes it meanwhile.
  AtTheMenu echo(dir, 105, "Echo");
  ASSERT_TRUE(echo.after("[PAUSE]", " "));
  ASSERT_TRUE(echo.after("(Y/N)", "Y"));
  ASSERT_TRUE(echo.after("name > ", "")) << echo.child.output();
  AtTheMenu foxtrot(dir, 106, "Foxtrot");
  ASSERT_TRUE(foxtrot.after("[PAUSE]", " "));
  ASSERT_TRUE(foxtrot.after("(Y/N)", "Y"));
  ASSERT_TRUE(foxtrot.after("name > ", "FOXTROT\r")) << foxtrot.child.output();
  ASSERT_TRUE(foxtrot.child.waitFor("Choice > ", foxtrot.read, 20)) << foxtrot.child.output();
  echo.child.send("ECHO\r");
  echo.child.closeInput();
  EXPECT_EQ(echo.child.finish(), 0);
  EXPECT_NE(echo.child.output().find("Sorry, but all player slots are full."), std::string::npos)
      << echo.child.output();
  EXPECT_EQ(foxtrot.quit(), 0);

  GameState after;
  loadWorld(dir.path(), after);
  EXPECT_EQ(after.players[4].accountId, 106);
  EXPECT_EQ(after.names[4], "FOXTROT");
  for (int slot = 1; slot <= kPlayerSlots; ++slot) EXPECT_NE(after.players[slot].accountId, 105);
}

// ---------------------------------------------------------------------------------------
// All-or-nothing saves.

// What the game directory holds right after a kill, before any program has recovered it.
enum class KillOutcome { kBeforeCommit, kMarkerLeft, kCommitted };

KillOutcome classify(const GameDir& dir, int day) {
  if (dir.exists(kCommitMarker)) return KillOutcome::kMarkerLeft;
  return decodeDateFile(dir.read("date.tnk")) == day ? KillOutcome::kCommitted
                                                     : KillOutcome::kBeforeCommit;
}

struct KillLoopResult {
  int runs = 0;
  int counts[3] = {0, 0, 0};
  int withNewFiles = 0;
};

// Runs one visit of ALPHA on a new day and kills it after delay, unless it has long blocked
// at the results pause by then.
void killedVisit(const GameDir& dir, std::chrono::microseconds delay) {
  Child visit(dir.path(), KRM_BIN, caller(101, "ALPHA"));
  if (!visit.waitFor("[PAUSE]")) return;
  visit.send(" ");
  std::this_thread::sleep_for(delay);
  visit.killNow();
}

// Seconds from the key that ends the opening screens to the results pause, which takes in
// the loading, the daily turn and its save.
double turnAndSaveWindow(const GameDir& dir, const GameState& world, int day) {
  writeGame(dir, world, otherDay(day));
  Child visit(dir.path(), KRM_BIN, caller(101, "ALPHA"));
  std::optional<size_t> at = visit.waitFor("[PAUSE]");
  if (!at) return 0;
  const auto start = Clock::now();
  visit.send(" ");
  at = visit.waitFor("[PAUSE]", *at);
  const double window = secondsSince(start);
  visit.killNow();
  return at ? window : 0;
}

TEST(AllOrNothingSave, KillsDuringTheTurnAndItsSaveLeaveTheGameWhollyBeforeOrAfter) {
  const GameState world = threeCommanders();
  GameDir dir;
  int day = today();

  // The game as one complete turn and a quiet visit leave it. Nothing in them depends on
  // chance, so after every kill the next visit must end with exactly these bytes.
  auto expectedAfterOneTurn = [&] {
    writeGame(dir, world, otherDay(day));
    int code = -1;
    const std::string out = quietVisit(dir, 101, "ALPHA", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Updating Results."), std::string::npos) << out;
    return snapshot(dir);
  };
  Snapshot expected = expectedAfterOneTurn();
  {
    GameState once;
    decodePlayersFile(expected["players.tnk"], once);
    ASSERT_NE(once.players[1].score, world.players[1].score) << "the turn must show in the score";
  }

  double window = 0;
  for (int i = 0; i < 5; ++i) window = std::max(window, turnAndSaveWindow(dir, world, day));
  ASSERT_GT(window, 0);

  constexpr int kRuns = 300;
  std::mt19937 pick(20240611);
  std::uniform_int_distribution<long long> micros(0, static_cast<long long>(window * 1.3e6));
  KillLoopResult result;
  const auto loopStart = Clock::now();
  for (int run = 0; run < kRuns; ++run) {
    writeGame(dir, world, otherDay(day));
    killedVisit(dir, std::chrono::microseconds(micros(pick)));

    const std::string lengths = wrongLengths(dir);
    EXPECT_EQ(lengths, "") << "run " << run;
    const KillOutcome outcome = classify(dir, day);
    const bool newFilesLeft = !commitLeftovers(dir).empty();

    int code = -1;
    const std::string out = quietVisit(dir, 101, "ALPHA", code);
    if (today() != day) {
      // Midnight passed during the run: a second turn is due by the calendar. Start over
      // from the new day.
      day = today();
      expected = expectedAfterOneTurn();
      continue;
    }
    ++result.runs;
    ++result.counts[static_cast<int>(outcome)];
    if (newFilesLeft) ++result.withNewFiles;

    EXPECT_EQ(code, 0) << "run " << run << ": " << out;
    EXPECT_NE(out.find("Welcome back to the battle field, ALPHA."), std::string::npos)
        << "run " << run << ": " << out;
    EXPECT_EQ(out.find(kBusyLine), std::string::npos) << "run " << run << ": stale lock";
    const bool ranTurn = out.find("Updating Results.") != std::string::npos;
    EXPECT_EQ(ranTurn, outcome == KillOutcome::kBeforeCommit)
        << "run " << run << ": the turn must run exactly once a day";
    EXPECT_TRUE(snapshot(dir) == expected)
        << "run " << run << " (outcome " << static_cast<int>(outcome) << ")";
    EXPECT_TRUE(commitLeftovers(dir).empty()) << "run " << run;
    if (HasFailure()) break;
  }
  const double loopSeconds = secondsSince(loopStart);
  RecordProperty("runs", result.runs);
  std::printf(
      "kill loop: %d runs in %.1f s, window %.1f ms; killed before the commit %d, with the "
      "marker left %d, after the commit %d; new files left behind %d\n",
      result.runs, loopSeconds, window * 1000, result.counts[0], result.counts[1], result.counts[2],
      result.withNewFiles);
  EXPECT_GE(result.runs, kRuns - 10);
  // A loop whose kills all fell on one side would show nothing about the commit.
  EXPECT_GT(result.counts[0], 0);
  EXPECT_GT(result.counts[1] + result.counts[2], 0);
}

struct FullDiskCase {
  const char* label;
  rlim_t limit;  // bytes one file may have
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.label;
}

class FullDiskSave : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskSave, TheTurnsSaveFailsWithARunTimeErrorAndTheOldGameStaysWhole) {
  GameDir dir;
  const int day = today();
  writeGame(dir, threeCommanders(), otherDay(day));
  const Snapshot before = snapshot(dir);

  Child visit(dir.path(), KRM_BIN, caller(101, "ALPHA"), {GetParam().limit});
  ASSERT_TRUE(visit.waitFor("[PAUSE]")) << visit.output();
  visit.send(" ");
  const int code = visit.finish();
  visit.closeInput();
  EXPECT_EQ(code, EFBIG) << visit.output();
  const std::string err = visit.errors();
  EXPECT_NE(err.find("run-time error " + std::to_string(EFBIG)), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  EXPECT_NE(visit.output().find("+++ Saving +++"), std::string::npos);
  EXPECT_EQ(visit.output().find("Choice > "), std::string::npos) << "the visit must stop";
  EXPECT_TRUE(snapshot(dir) == before) << "the old game must stay whole";
  EXPECT_TRUE(commitLeftovers(dir).empty());

  // With room on the disk again the next visit runs the turn that was lost.
  int next = -1;
  const std::string out = quietVisit(dir, 101, "ALPHA", next);
  EXPECT_EQ(next, 0) << out;
  EXPECT_NE(out.find("Updating Results."), std::string::npos);
  EXPECT_EQ(decodeDateFile(dir.read("date.tnk")), day);
  EXPECT_EQ(wrongLengths(dir), "");
}

INSTANTIATE_TEST_SUITE_P(Limits, FullDiskSave,
                         ::testing::Values(FullDiskCase{"NoRoomForTheFirstFile", 100},
                                           FullDiskCase{"NoRoomForTheMap", 5000},
                                           FullDiskCase{"OneByteShortOfTheMap", kMapFileSize - 1}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                           return info.param.label;
                         });

TEST(AllOrNothingSave, AResetOnAFullDiskKeepsTheRunningGame) {
  GameDir dir;
  writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));
  const Snapshot before = snapshot(dir);

  Child reset(dir.path(), KRM_INIT_BIN, {}, {20000});
  reset.send("Y");
  reset.closeInput();
  EXPECT_EQ(reset.finish(), EFBIG) << reset.output();
  EXPECT_NE(reset.errors().find("run-time error"), std::string::npos) << reset.errors();
  EXPECT_TRUE(snapshot(dir) == before) << "no file of the new game may replace the old";
  EXPECT_TRUE(commitLeftovers(dir).empty());
}

// ---------------------------------------------------------------------------------------
// Hand-edited state files.

// Far less than the eight gigabytes of the files below, far more than a visit needs even
// under the sanitizers.
constexpr long kVisitMemoryLimitKb = 1024 * 1024;

struct HugeFileCase {
  const char* label;
  const char* name;
};

void PrintTo(const HugeFileCase& c, std::ostream* os) {
  *os << c.label;
}

class HugeFile : public ::testing::TestWithParam<HugeFileCase> {};

TEST_P(HugeFile, IsReadOnlyAsFarAsTheGameNeedsAndSavedAtItsLength) {
  GameDir dir;
  writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));
  const std::string name = GetParam().name;
  const std::string meaningful = dir.read(name);
  // Eight gigabytes of nothing after what the game reads: a sparse file costs no disk.
  ASSERT_EQ(truncate((dir / name).c_str(), 8LL << 30), 0) << std::strerror(errno);

  const auto start = Clock::now();
  int code = -1;
  long peakKb = 0;
  const std::string out = quietVisit(dir, 101, "ALPHA", code, &peakKb);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Welcome back to the battle field, ALPHA."), std::string::npos) << out;
  EXPECT_LT(secondsSince(start), 10.0);
  EXPECT_LT(peakKb, kVisitMemoryLimitKb);
  // The files that a visit saves come back at their own length; the settings are never
  // written.
  if (name != "tankcfg.cfg") {
    EXPECT_EQ(dir.read(name), meaningful);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HugeFile,
                         ::testing::Values(HugeFileCase{"Map", "map.tnk"},
                                           HugeFileCase{"Names", "names.tnk"},
                                           HugeFileCase{"Settings", "tankcfg.cfg"}),
                         [](const ::testing::TestParamInfo<HugeFileCase>& info) {
                           return info.param.label;
                         });

TEST(HandEditedFiles, ShortFixedRecordFilesStillStopWithErrorHundred) {
  for (const char* name : {"players.tnk", "shell.tnk", "message.tnk", "map.tnk"}) {
    GameDir dir;
    writeGame(dir, threeCommanders(), static_cast<int16_t>(today()));
    const std::string whole = dir.read(name);
    dir.write(name, whole.substr(0, whole.size() - 1));
    const Snapshot before = snapshot(dir);

    Child visit(dir.path(), KRM_BIN, caller(101, "ALPHA"));
    ASSERT_TRUE(visit.waitFor("[PAUSE]")) << visit.output();
    visit.send(" ");
    EXPECT_EQ(visit.finish(), 100) << name;
    EXPECT_NE(visit.errors().find("run-time error 100"), std::string::npos) << visit.errors();
    EXPECT_TRUE(snapshot(dir) == before) << name;
  }
}

}  // namespace
}  // namespace krm
