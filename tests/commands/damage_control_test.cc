// Repair orders: the capacity at and away from the base, the passes that charge each raise one
// pass late, the take-back of needless raises, and the once-a-day lock.
#include "commands/damage_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sim/systems.h"
#include "state/codecs.h"
#include "state/random.h"
#include "support/test_world.h"
#include "support/world_builder.h"

namespace krm::test {
namespace {

const std::string kEol = "\r\n";
// With colour on, a colour code stands between the carriage return and the line feed, so
// expectations for colour sessions must use this instead of kEol.
const std::string kAnsiEol = "\r\x1b[31m\n";
const std::string kPrompt = "Increase which system? (M,D,E,R,I,N,T,C,S, or <Q>uit.) > ";
const std::string kFull = "100% Operational";

std::string line(const std::string& text) {
  return text + kEol;
}

// The systems status block with the given texts, in its display order.
std::string statusBlock(const std::vector<std::string>& texts) {
  // These are compared with the real output as text, so the spelling and the padding of the labels
  // are part of what the tests pin down.
  static const char* const kLabels[] = {
      "[M]ain Cannon            :  ", "Mine [D]ropper           :  ",
      "[E]ngine and Drivetrain  :  ", "[R]adar Systems          :  ",
      "[I]ntellegent Tracking   :  ", "[N]avagation Computer    :  ",
      "[T]urret Drives          :  ", "Rocket-boosted Ir [S]can :  ",
      "Damage [C]ontrol/Repairs :  "};
  std::string s;
  // at() throws when a test passes fewer than nine texts, instead of reading past the end of the
  // vector.
  for (size_t i = 0; i < 9; ++i) s += line(kLabels[i] + texts.at(i));
  return s + kEol;
}

// Writes the number without digit grouping, so it matches the order's output only below 1000;
// larger capacities are shown as in "32,767".
std::string capacityLine(int n) {
  return line("The system can handle up to " + std::to_string(n) + " more repair(s), sir.");
}

// One pass that gets as far as the prompt, with its key echoed.
std::string passToPrompt(int capacity, const std::string& status, char key) {
  // The leading line end belongs to the pass, not to what came before it. A whole order therefore
  // starts with one more kEol in front of its first pass.
  return kEol + capacityLine(capacity) + kEol + status + kEol + kPrompt + std::string(1, key) +
         kEol;
}

// Every capacity the order offered, in order, as shown.
std::vector<std::string> offeredCapacities(const std::string& out) {
  // The group takes everything up to the next space instead of digits only, so that a grouped
  // number such as "32,767" is caught whole.
  static const std::regex kOffer("can handle up to ([^ ]+) more repair");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kOffer); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// Counts matches that do not overlap, since each search resumes behind the last match. The needle
// must not be empty, or the position would never move on.
size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t pos = haystack.find(needle); pos != std::string::npos;
       pos = haystack.find(needle, pos + needle.size())) {
    ++n;
  }
  return n;
}

// Runs the order, and ends the whole test run with a message instead of hanging when the
// order never finishes.
template <typename F>
void mustFinish(F order) {
  // Shared by two threads, hence atomic: the order runs on the calling thread while the watchdog
  // polls this flag, 1000 times 10 ms at the most.
  std::atomic<bool> done{false};
  std::thread watchdog([&done] {
    for (int i = 0; i < 1000 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!done) {
      std::fputs("damage control order did not end within 10 seconds\n", stderr);
      // A thread stuck in a loop cannot be stopped from outside, so the whole process has to end.
      std::abort();
    }
  });
  order();
  done = true;
  // Joined before done goes out of scope, because the watchdog holds a reference to it.
  watchdog.join();
}

// ALICE at (100, 100) with every system full, her base far away unless a test moves it.
struct RepairWorld {
  RepairWorld() {
    w.seat(1, 1001, "ALICE", 100, 100);
    // 50 cells away on both axes is about 70.7, far outside the 6 within which the base adds to
    // the capacity. The capacity is then simply the damage control level.
    me().baseX = 150;
    me().baseY = 150;
  }
  PlayerRecord& me() { return w.state.players[1]; }
  // Types the keys before the order starts and returns the output of this run alone, so a test can
  // give a second order in the same world. Keys the order did not read stay in the terminal, where
  // keysLeft counts them.
  std::string run(const std::string& keys) {
    w.term.type(keys);
    damageControl(w.ctx);
    return w.term.takeOutput();
  }
  TestWorld w;
};

TEST(DamageControl, QuitAsFirstKeyAbortsAndLeavesTheDayOpen) {
  RepairWorld r;
  r.me().sysDamageControl = 3;
  // A copy of the whole record, so the comparison below also catches a change to a field that has
  // nothing to do with repairs.
  const PlayerRecord before = r.me();
  const std::string status =
      statusBlock({kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, "30% Operational"});
  EXPECT_EQ(visible(r.run("Q")),
            visible(kEol + passToPrompt(3, status, 'Q') + kEol + line("Aborted, sir.")));
  EXPECT_EQ(r.me(), before);

  // Nothing was locked in, so the order can be given again the same day.
  const std::string again = r.run("Q");
  EXPECT_EQ(count(again, kPrompt), 1u);
  EXPECT_EQ(r.me().repairsToday, 0);
}

// The second pass offers 3 again, because the raise was undone and not charged. Q now locks in
// instead of aborting: one raise was tried, and that uses up the day even though no level changed.
TEST(DamageControl, RaiseOfAFullSystemIsTakenBackForNothing) {
  RepairWorld r;
  r.me().sysDamageControl = 3;
  const std::string status =
      statusBlock({kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, "30% Operational"});
  EXPECT_EQ(visible(r.run("MQ")),
            visible(kEol + passToPrompt(3, status, 'M') + kEol +
                    line("That system does not need repair, sir.") + passToPrompt(3, status, 'Q') +
                    kEol + line("Repairs locked in and working!")));
  EXPECT_EQ(r.me().sysCannon, r.w.settings[Setting::maxCannon]);
  EXPECT_EQ(r.me().repairsToday, 1);
}

// The first pass offers 3 and M lifts the cannon from 7 to 8. The charge comes when the next pass
// begins, so that one offers 2, and Q then locks the order in.
TEST(DamageControl, RaiseWithinTheMaximumIsChargedAtTheNextPass) {
  RepairWorld r;
  r.me().sysDamageControl = 3;
  r.me().sysCannon = 7;
  const std::string out = r.run("MQ");
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{"3", "2"}));
  EXPECT_EQ(count(out, "does not need repair"), 0u);
  EXPECT_EQ(r.me().sysCannon, 8);
  EXPECT_EQ(r.me().repairsToday, 1);
  EXPECT_NE(out.find(line("Repairs locked in and working!")), std::string::npos);
}

TEST(DamageControl, LastRepairEndsTheOrderWithoutAnotherPrompt) {
  RepairWorld r;
  r.me().sysDamageControl = 1;  // damaged, still one repair away from the base
  r.me().sysEngine = 4;
  const std::string out = r.run("EQ");
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{"1"}));
  EXPECT_EQ(count(out, kPrompt), 1u);
  EXPECT_EQ(r.w.term.keysLeft(), 1u);  // the Q was never asked for
  EXPECT_EQ(r.me().sysEngine, 5);
  EXPECT_EQ(r.me().repairsToday, 1);
  // After the echoed E come three line ends: the one that closes the echo, the one that opens the
  // pass charging the raise, and the one ahead of the closing line. That pass finds 0 left and
  // stops before its capacity line.
  const std::string tail =
      kPrompt + "E" + kEol + kEol + kEol + line("Repairs locked in and working!");
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(visible(out.substr(out.size() - tail.size())), visible(tail));
}

// Two raises of different systems draw on one shared capacity: 2, then 1, then nothing left, so
// the order locks in without a Q.
TEST(DamageControl, RaisesUseTheWholeCapacity) {
  RepairWorld r;
  r.me().sysDamageControl = 2;
  r.me().sysRadar = 3;
  r.me().sysTurret = 1;
  const std::string out = r.run("RT");
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(r.me().sysRadar, 4);
  EXPECT_EQ(r.me().sysTurret, 2);
  EXPECT_EQ(r.me().repairsToday, 1);
}

// The capacity is worked out once, when the order starts. Three C keys lift the level from 3 to 6
// while the offers still fall 3, 2, 1; working it out anew from the raised level would keep
// offering more.
TEST(DamageControl, RaisingDamageControlKeepsTheOrdersCapacity) {
  RepairWorld r;
  r.me().sysDamageControl = 3;
  const std::string out = r.run("CCC");
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(r.me().sysDamageControl, 6);
  EXPECT_EQ(r.me().repairsToday, 1);
}

// Pairs a prompt key with the member that holds its system's level, so one loop can set and check
// every system through the pointer.
struct KeyCase {
  char key;
  uint8_t PlayerRecord::*level;
};

TEST(DamageControl, EachKeyRaisesItsOwnSystem) {
  const std::vector<KeyCase> cases = {
      {'M', &PlayerRecord::sysCannon},   {'D', &PlayerRecord::sysMineDropper},
      {'E', &PlayerRecord::sysEngine},   {'R', &PlayerRecord::sysRadar},
      {'I', &PlayerRecord::sysTracking}, {'N', &PlayerRecord::sysNavigation},
      {'T', &PlayerRecord::sysTurret},   {'C', &PlayerRecord::sysDamageControl},
      {'S', &PlayerRecord::sysRisc},
  };
  for (const KeyCase& c : cases) {
    // A fresh world for each key, because the lock set by one order would refuse the next.
    RepairWorld r;
    PlayerRecord& me = r.me();
    for (uint8_t* level :
         {&me.sysCannon, &me.sysMineDropper, &me.sysEngine, &me.sysRadar, &me.sysTracking,
          &me.sysNavigation, &me.sysTurret, &me.sysDamageControl, &me.sysRisc}) {
      *level = 5;
    }
    // Built from the full record with two fields changed, so a key that raised a second system, or
    // the wrong one, fails the comparison.
    PlayerRecord expected = me;
    expected.*c.level = 6;
    expected.repairsToday = 1;
    // Keys of no system are passed over; a small letter counts as the capital.
    r.run(std::string("xz") + static_cast<char>(c.key + ('a' - 'A')) + "Q");
    EXPECT_EQ(me, expected) << c.key;
  }
}

struct CapacityCase {
  const char* label;
  int level;  // damage control
  int baseDx, baseDy;
  int speed;
  bool baseStanding;
  int factorTenths;  // settings[Setting::baseRepairTenths]
  const char* offered;
};

// Each case sets the distance, speed, level and factor, and reads the first capacity offered. Near
// the base and standing still, the level is multiplied by the factor in tenths and rounded;
// otherwise the level itself is the capacity.
class RepairCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(RepairCapacity, DependsOnTheBaseWorkshop) {
  const CapacityCase& c = GetParam();
  RepairWorld r;
  PlayerRecord& me = r.me();
  me.sysDamageControl = static_cast<uint8_t>(c.level);
  me.speed = static_cast<uint8_t>(c.speed);
  // The standing base is placed relative to the tank. For the destroyed one the tank moves to x =
  // 3 and the base gets x = 0, about 3.2 cells away with the row offset of -1. A test of distance
  // alone would call that near and offer 8 instead of 3.
  if (c.baseStanding) {
    me.baseX = static_cast<uint8_t>(me.tankX + c.baseDx);
  } else {
    // A destroyed base keeps its row; the tank stands by the western wall, right beside it.
    me.tankX = static_cast<uint8_t>(3 + c.baseDx);
    me.baseX = 0;
  }
  me.baseY = static_cast<uint8_t>(me.tankY + c.baseDy);
  r.w.settings[Setting::baseRepairTenths] = static_cast<int16_t>(c.factorTenths);
  const std::string out = r.run("Q");
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{c.offered}));
}

// At factor 25, level 3 gives 7.5 and so 8, and level 1 gives 2.5 and so 3: halves go up. Offsets
// 5 and 3 are 5.83 away and still count, while exactly 6 does not. A speed of 1 is enough to lose
// the workshop. The factor can also lower the capacity: 0.5 x 6 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairCapacity,
    ::testing::Values(CapacityCase{"at_base_level_2", 2, 0, -1, 0, true, 25, "5"},
                      CapacityCase{"at_base_level_3_rounds_up", 3, 0, -1, 0, true, 25, "8"},
                      CapacityCase{"at_base_level_1_half_rounds_up", 1, 2, 2, 0, true, 25, "3"},
                      CapacityCase{"on_the_base_cell", 4, 0, 0, 0, true, 25, "10"},
                      CapacityCase{"at_5_83_km", 3, 5, 3, 0, true, 25, "8"},
                      CapacityCase{"at_exactly_6_km", 3, 6, 0, 0, true, 25, "3"},
                      CapacityCase{"at_exactly_6_km_north", 3, 0, -6, 0, true, 25, "3"},
                      CapacityCase{"moving_at_base", 3, 0, -1, 1, true, 25, "3"},
                      CapacityCase{"base_destroyed", 3, 0, -1, 0, false, 25, "3"},
                      CapacityCase{"far_away", 7, 40, 40, 0, true, 25, "7"},
                      CapacityCase{"factor_ten", 3, 0, -1, 0, true, 10, "3"},
                      CapacityCase{"factor_below_one", 6, 0, -1, 0, true, 5, "3"},
                      CapacityCase{"factor_huge", 10, 0, -1, 0, true, 32767, "32,767"}),
    [](const auto& info) { return std::string(info.param.label); });

// With nothing to offer, the order skips the prompt and leaves the M unread, yet it still uses up
// the day. The three line ends are those of the start, the pass and the closing line.
TEST(DamageControl, BaseWithNoCapacityLocksInAtOnce) {
  RepairWorld r;
  r.w.door.session.ansiEnabled = true;
  r.me().sysDamageControl = 3;
  r.me().baseX = r.me().tankX;
  r.me().baseY = static_cast<uint8_t>(r.me().tankY - 1);
  r.w.settings[Setting::baseRepairTenths] = 1;  // 0.1 x 3 rounds to 0
  EXPECT_EQ(visible(r.run("M")), visible(kAnsiEol + kAnsiEol + kAnsiEol +
                                         "\x1b[37mRepairs locked in and working!" + kAnsiEol));
  EXPECT_EQ(r.me().repairsToday, 1);
  EXPECT_EQ(r.w.term.keysLeft(), 1u);
}

// A product below zero must count as no capacity; a loop that only stopped at exactly 0 would go
// on prompting.
TEST(DamageControl, NegativeFactorGivesNoCapacity) {
  RepairWorld r;
  r.me().baseX = r.me().tankX;
  r.me().baseY = r.me().tankY;
  r.w.settings[Setting::baseRepairTenths] = -25;
  const std::string out = r.run("M");
  EXPECT_EQ(count(out, kPrompt), 0u);
  EXPECT_EQ(r.me().repairsToday, 1);
}

// 3276.7 x 255 is about 835,559, so the result is held at 32,767, the largest signed 16-bit value.
// The full level is raised to 255 as well, so that damage control at 255 is not above its maximum.
TEST(DamageControl, CapacityOfAnOddFactorStaysInSixteenBits) {
  RepairWorld r;
  r.w.settings[Setting::maxDamageControl] = 255;
  r.me().sysDamageControl = 255;
  r.me().baseX = r.me().tankX;
  r.me().baseY = r.me().tankY;
  r.w.settings[Setting::baseRepairTenths] = 32767;  // 3276.7 x 255 would not fit
  EXPECT_EQ(offeredCapacities(r.run("Q")), (std::vector<std::string>{"32,767"}));
}

// A refusal comes before any key is read, so both keys are still waiting and the damaged cannon
// stays at 2. Any value but 0 in repairsToday locks the day, as the 7 shows, and that check comes
// before the one for destroyed damage control.
TEST(DamageControl, RefusalsChangeNothing) {
  struct Case {
    const char* label;
    int repairsToday;
    int level;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"already repaired today", 1, 5, "Repairs already in progress, sir!"},
      {"already repaired, odd flag byte", 7, 5, "Repairs already in progress, sir!"},
      {"destroyed damage control", 0, 0, "Damage control systems inoperative, sir!"},
      {"both", 1, 0, "Repairs already in progress, sir!"},
  };
  for (const Case& c : cases) {
    RepairWorld r;
    r.w.door.session.ansiEnabled = true;
    r.me().repairsToday = static_cast<uint8_t>(c.repairsToday);
    r.me().sysDamageControl = static_cast<uint8_t>(c.level);
    r.me().sysCannon = 2;
    const PlayerRecord before = r.me();
    EXPECT_EQ(visible(r.run("MQ")), visible(kAnsiEol + "\x1b[33m" + c.message + kAnsiEol))
        << c.label;
    EXPECT_EQ(r.me(), before) << c.label;
    EXPECT_EQ(r.w.term.keysLeft(), 2u) << c.label;
  }
}

TEST(DamageControl, AbortIsYellowAfterTheWhiteSwitch) {
  RepairWorld r;
  r.w.door.session.ansiEnabled = true;
  const std::string out = r.run("Q");
  // The white code is sent before the order knows how it ends, so an abort carries both codes in a
  // row. The order of the two matters: the later one decides the colour of the text.
  const std::string tail = "Q" + kAnsiEol + kAnsiEol + "\x1b[37m\x1b[33mAborted, sir." + kAnsiEol;
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(visible(out.substr(out.size() - tail.size())), visible(tail));
  EXPECT_NE(out.find("\x1b[36m" + kPrompt), std::string::npos);
  EXPECT_NE(out.find("\x1b[32mThe system can handle up to 10 more repair(s), sir."),
            std::string::npos);
}

// After the settings were lowered, the check takes back a level of the first system in check
// order that stands above its maximum, whichever system was raised.
TEST(DamageControl, SystemAlreadyAboveItsMaximumIsLoweredFirst) {
  // The engine's raise from 5 to 6 stands, although the message appears and nothing is charged:
  // the cannon at 10 is found above 5 first and drops to 9. One level comes off in a pass, so the
  // second offer is still 3.
  RepairWorld r;
  r.w.settings[Setting::maxCannon] = 5;  // the cannon's maximum, below its level
  r.me().sysCannon = 10;
  r.me().sysEngine = 5;
  r.me().sysDamageControl = 3;
  const std::string out = r.run("EQ");
  EXPECT_EQ(count(out, line("That system does not need repair, sir.")), 1u);
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{"3", "3"}));
  EXPECT_EQ(r.me().sysCannon, 9);
  EXPECT_EQ(r.me().sysEngine, 6);
  EXPECT_EQ(r.me().repairsToday, 1);
}

// Adding 1 to 255 in a byte would give 0 and leave the cannon destroyed. The key is treated like
// any needless raise instead: the message appears, nothing is charged and the level stays.
TEST(DamageControl, LevelAtTheTopOfItsByteIsNeverWrapped) {
  RepairWorld r;
  r.w.settings[Setting::maxCannon] = 255;
  r.me().sysCannon = 255;
  r.me().sysDamageControl = 3;
  const std::string out = r.run("MQ");
  EXPECT_EQ(r.me().sysCannon, 255);
  EXPECT_EQ(count(out, line("That system does not need repair, sir.")), 1u);
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{"3", "3"}));
}

// Level 0 is above a maximum of -1, but taking one off would wrap the byte to 255. The cannon is
// therefore passed over, and the engine's raise is charged as usual, which the offers 3 and 2
// show.
TEST(DamageControl, DestroyedSystemIsNeverLoweredBelowZero) {
  RepairWorld r;
  r.w.settings[Setting::maxCannon] = -1;  // a nonsense maximum below every level
  r.me().sysCannon = 0;
  r.me().sysEngine = 4;
  r.me().sysDamageControl = 3;
  const std::string out = r.run("EQ");
  EXPECT_EQ(r.me().sysCannon, 0);
  EXPECT_EQ(r.me().sysEngine, 5);
  EXPECT_EQ(offeredCapacities(out), (std::vector<std::string>{"3", "2"}));
}

// A lost link acts like Q: before any raise the day stays open, after one the repairs are locked
// in. Both runs go through mustFinish, since a prompt that keeps asking a dead link would loop for
// ever.
TEST(DamageControl, EndOfVisitAtThePromptEndsTheOrder) {
  {
    RepairWorld r;  // no key at all: the link is gone at the first prompt
    r.me().sysDamageControl = 3;
    mustFinish([&r] { r.run(""); });
    EXPECT_EQ(r.me().sysCannon, r.w.settings[Setting::maxCannon]);
    EXPECT_EQ(r.me().repairsToday, 0);
  }
  {
    RepairWorld r;  // one raise, then the link is gone
    r.me().sysDamageControl = 3;
    r.me().sysCannon = 4;
    mustFinish([&r] { r.run("M"); });
    EXPECT_EQ(r.me().sysCannon, 5);
    EXPECT_EQ(r.me().repairsToday, 1);
  }
}

// A repair order given as runs of keys must leave the tank, and end, exactly as the same keys
// typed one by one at the prompt, screens and all.
struct KeysCase {
  std::string name;
  std::function<void(PlayerRecord&, Settings&)> setup;  // on ALICE at her base, standing still
  std::vector<RepairKeys> keys;
};

// Runs the order twice from equal starting worlds, once through the prompt and once through
// typeRepairKeys, and compares return value, levels, day lock and the encoded player records. The
// base is one cell north of the tank, so the repair factor applies unless the setup changes that.
void expectSameAsTyped(const KeysCase& c) {
  SCOPED_TRACE(c.name);
  RepairWorld typed;
  RepairWorld given;
  for (RepairWorld* r : {&typed, &given}) {
    r->w.door.idleLimitSeconds = 0;
    r->me().baseX = 100;
    r->me().baseY = 99;
    r->me().speed = 0;
    c.setup(r->me(), r->w.settings);
  }
  // Spells the runs out for the typed order: {'M', 2}, {'Q', 1} becomes "MMQ". A negative count is
  // taken as 0, as the conversion to size_t would turn it into a huge length.
  std::string keys;
  for (const RepairKeys& run : c.keys)
    keys.append(static_cast<size_t>(std::max(run.count, 0)), run.key);
  typed.run(keys);
  // The keys count as wholly typed only if the order read them all and the session is still open.
  // A refusal, an order that ended early and a prompt that ran out of keys each make this false,
  // and typeRepairKeys has to return the same.
  const bool typedWhole = typed.w.term.keysLeft() == 0 && !typed.w.door.session.sessionOver;
  const bool givenWhole = typeRepairKeys(given.w.ctx, given.me(), c.keys);
  EXPECT_EQ(givenWhole, typedWhole);
  EXPECT_TRUE(encodePlayersFile(given.w.state) == encodePlayersFile(typed.w.state))
      << "the player records differ";
  // The encoded records already cover the levels; this loop names the system that differs when
  // they do not match.
  for (const TankSystem& s : kTankSystems) {
    EXPECT_EQ(given.me().*s.level, typed.me().*s.level) << s.repairKey;
  }
  EXPECT_EQ(given.me().repairsToday, typed.me().repairsToday);
  // The runs are applied without any screen output, unlike the typed order.
  EXPECT_EQ(given.w.term.output(), "");
}

TEST(RepairKeys, RunsOfKeysLeaveTheTankAsTheTypedKeysDo) {
  auto levels = [](uint8_t level) {
    return [level](PlayerRecord& p, Settings&) { setAllLevels(p, level); };
  };
  const std::vector<KeysCase> cases = {
      {"a few raises and Q", levels(3), {{'M', 2}, {'R', 1}, {'Q', 1}}},
      {"every raise of the capacity, no Q", levels(3), {{'C', 3}}},  // capacity: 3 x 1.5 = 5
      {"more keys than the capacity", levels(2), {{'E', 9}}},
      {"the keys run out at a prompt", levels(2), {{'E', 2}}},
      {"Q first aborts", levels(2), {{'Q', 1}}},
      {"only keys the prompt does not offer: the dead line aborts", levels(2), {{'x', 2}}},
      {"Q first, then more keys", levels(2), {{'Q', 1}, {'M', 1}}},
      {"lower case and keys the prompt does not offer",
       levels(2),
       {{'m', 2}, {'x', 3}, {'\r', 1}, {'Q', 1}}},
      {"raises above the full level are taken back", levels(10), {{'M', 40}, {'Q', 1}}},
      {"levels at 255 with far higher full levels",
       [](PlayerRecord& p, Settings& s) {
         setAllLevels(p, 255);
         // Radar has five raises left before its byte is full, so nearly all of the 3000 R keys
         // meet a level of 255 that is still far below the full level of 30000.
         p.sysRadar = 250;
         for (const TankSystem& t : kTankSystems) s[t.fullLevel] = 30000;
         s[Setting::baseRepairTenths] = 32767;
       },
       {{'R', 3000}, {'M', 3000}, {'Q', 1}}},
      {"the same, the keys as many as the capacity",
       [](PlayerRecord& p, Settings& s) {
         setAllLevels(p, 200);
         // Level 9 at factor 1000 gives 100 x 9 = 900, exactly the 500 C and 400 M keys that
         // follow, so the last key uses up the last repair.
         p.sysDamageControl = 9;
         for (const TankSystem& t : kTankSystems) s[t.fullLevel] = 30000;
         s[Setting::baseRepairTenths] = 1000;
       },
       {{'C', 500}, {'M', 400}}},
      {"systems above full levels, one negative, lowered one a pass",
       [](PlayerRecord& p, Settings& s) {
         setAllLevels(p, 20);
         // 10 x 40 allows 400 repairs, more than the 381 keys, so the capacity cannot end this
         // order early. The cannon starts 17 levels above its maximum, and the radar's negative
         // maximum can never be reached, only level 0.
         p.sysDamageControl = 40;
         s[Setting::maxCannon] = 3;
         s[Setting::maxRadar] = -5;
         s[Setting::maxTracking] = 200;
         s[Setting::baseRepairTenths] = 100;
       },
       {{'I', 300}, {'M', 50}, {'R', 30}, {'Q', 1}}},
      {"no capacity at the base",
       [](PlayerRecord& p, Settings& s) {
         setAllLevels(p, 3);
         // The product is negative, so the order locks in at once and the M stays unread. The
         // refused orders below leave their key unread too, and the result must say so.
         s[Setting::baseRepairTenths] = -40;
         (void)p;
       },
       {{'M', 1}}},
      {"refused: repairs already in progress",
       [](PlayerRecord& p, Settings&) { p.repairsToday = 1; },
       {{'M', 1}}},
      {"refused: damage control destroyed",
       [](PlayerRecord& p, Settings&) { p.sysDamageControl = 0; },
       {{'M', 1}}},
  };
  for (const KeysCase& c : cases) expectSameAsTyped(c);
}

TEST(RepairKeys, RandomOrdersOnRandomTanksMatchTheTypedKeys) {
  // The fixed seed makes each run draw the same tanks and keys, so a round named in a failure can
  // be repeated.
  Random rng(20261229);
  const std::string offered = "MDERINTCSQ";
  for (int round = 0; round < 300; ++round) {
    KeysCase c;
    c.name = "round " + std::to_string(round);
    // One value more than there are systems: the spare is used for damage control when its own
    // draw came out as 0.
    std::array<int, kSystemCount + 1> values{};
    // About a quarter of the levels are 255, to meet the top of the byte often; the others are 0
    // to 39.
    for (int& v : values) v = rng.random(4) == 0 ? 255 : rng.random(40);
    std::array<int, kSystemCount> full{};
    for (int& f : full) {
      const int kind = rng.random(4);
      // Full levels are out of reach (30000), low or negative (-5 to 24), or 1 to 300, so raises
      // are kept, taken back and capped by the byte within the same orders.
      f = kind == 0 ? 30000 : kind == 1 ? rng.random(30) - 5 : 1 + rng.random(300);
    }
    // One round in five has a negative factor and so no capacity; the others use 0 to 19.9 times
    // the level.
    const int factor = rng.random(5) == 0 ? -10 : rng.random(200);
    // setup is called once for each of the two worlds, so the numbers are drawn beforehand and
    // captured. Drawing them inside would give the typed and the given order different tanks.
    c.setup = [values, full, factor](PlayerRecord& p, Settings& s) {
      for (size_t i = 0; i < kTankSystems.size(); ++i) {
        p.*kTankSystems[i].level = static_cast<uint8_t>(values[i]);
        s[kTankSystems[i].fullLevel] = static_cast<int16_t>(full[i]);
      }
      if (p.sysDamageControl == 0)
        p.sysDamageControl = static_cast<uint8_t>(1 + values[kSystemCount]);
      s[Setting::baseRepairTenths] = static_cast<int16_t>(factor);
    };
    const int runs = 1 + rng.random(4);
    for (int k = 0; k < runs; ++k) {
      // Single keys are mixed with runs of up to 120, so a Q can come first, in the middle or
      // after the capacity is spent.
      c.keys.push_back({offered[static_cast<size_t>(rng.random(static_cast<int>(offered.size())))],
                        rng.random(3) == 0 ? 1 : 1 + rng.random(120)});
    }
    expectSameAsTyped(c);
  }
}

}  // namespace
}  // namespace krm::test
