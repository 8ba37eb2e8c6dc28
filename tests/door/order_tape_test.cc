// The tape of an order's dialogue and its replay: the same keys into the same command give a
// faithful replay whatever the door said on its own while the caller took time to type; a
// command that asks for more, reads the clock differently or writes anything else does not.
#include "door/order_tape.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/buffered_terminal.h"
#include "door/format.h"
#include "door/input.h"
#include "door/notice.h"
#include "door/output.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"
#include "support/timed_caller.h"

namespace krm::test {
namespace {

using Command = std::function<void(Door&)>;

// Asks for a name, then shows it with the time it was given.
void askName(Door& door) {
  write(door, "Name > ");
  std::string name;
  readLine(door, name, 10, true);
  writeLine(door, name + " at " + formatNumber(static_cast<long long>(clockSeconds(door))));
}

OrderTape record(Terminal& link, const FakeClock& clock, const Command& command) {
  OrderTape tape;
  TapeRecorder recorder(link, clock, tape);
  Door door(recorder, recorder);
  recorder.attach(door);
  command(door);
  tape.linkEnded = door.session.sessionOver;
  return tape;
}

bool replayIsFaithful(const OrderTape& tape, const Command& command) {
  TapePlayer player(tape);
  Door door(player, player);
  player.attach(door);
  command(door);
  return player.faithful();
}

struct TypedName {
  const char* name;
  double firstKeyAfter;  // seconds
  double secondKeyAfter;
  bool warned;  // the door asked whether the caller is still there
};

class SameKeys : public ::testing::TestWithParam<TypedName> {};

TEST_P(SameKeys, ReplayFaithfullyWhateverTheDoorSaidWhileTheCallerTyped) {
  const TypedName& c = GetParam();
  FakeClock clock;
  TimedCaller caller(clock);
  caller.key('a', c.firstKeyAfter);
  caller.key('b', c.secondKeyAfter);
  caller.key('\r', 0.1);
  const OrderTape tape = record(caller, clock, askName);
  EXPECT_EQ(tape.keys, "ab\r");
  EXPECT_EQ(caller.output.find("Are you still there?") != std::string::npos, c.warned)
      << caller.output;
  clock.advance(3600);  // the replay runs later: the clock it reads is the tape's
  EXPECT_TRUE(replayIsFaithful(tape, askName)) << caller.output;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, SameKeys,
    ::testing::Values(TypedName{"Quickly", 0.2, 0.2, false},
                      // The idle warning comes before the first key.
                      TypedName{"WarnedBeforeTheFirstKey", 250, 0.2, true},
                      // It comes in the middle of the line, which is shown again below it.
                      TypedName{"WarnedInTheMiddleOfTheLine", 0.2, 250, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrderTape, AReplayThatAsksForMoreKeysOrShowsOtherwiseIsNotFaithful) {
  FakeClock clock;
  TimedCaller caller(clock);
  for (char k : std::string("ab\r")) caller.key(k, 0.1);
  const OrderTape tape = record(caller, clock, askName);

  OrderTape cut = tape;
  cut.keys.pop_back();  // the Enter never came
  EXPECT_FALSE(replayIsFaithful(cut, askName));
  EXPECT_FALSE(replayIsFaithful(tape, [](Door& door) {
    askName(door);
    askName(door);  // asks again: more keys than typed
  }));
  EXPECT_FALSE(replayIsFaithful(tape, [](Door& door) {
    write(door, "Your name > ");  // the caller was shown another prompt
    std::string name;
    readLine(door, name, 10, true);
    writeLine(door, name + " at " + formatNumber(static_cast<long long>(clockSeconds(door))));
  }));
  EXPECT_FALSE(replayIsFaithful(tape, [](Door& door) {
    write(door, "Name > ");
    std::string name;
    readLine(door, name, 10, true);
    writeLine(door, name);  // reads the clock once less
  }));
  EXPECT_TRUE(replayIsFaithful(tape, askName));
}

// A notice said while the caller types an order goes out at once, through the tape, on a link
// that gathers its output by screens.
TEST(OrderTape, ANoticeDuringTheDialogueReachesTheCallerAtOnce) {
  ScriptedTerminal caller;
  BufferedTerminal gathered(caller, BufferedTerminal::kQuietInterval,
                            BufferedTerminal::HandOn::kBeforeWaits);
  FakeClock clock;
  OrderTape tape;
  TapeRecorder recorder(gathered, clock, tape);
  Door door(recorder, recorder);
  recorder.attach(door);
  writeNotice(door, "Another commander is giving an order.");
  EXPECT_NE(caller.output().find("Another commander is giving an order."), std::string::npos)
      << "the notice was still gathered";
}

}  // namespace
}  // namespace krm::test
