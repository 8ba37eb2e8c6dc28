// The reset's console keeps its screen when the keyboard side runs dry.
#include "reset/console_terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "door/session.h"
#include "reset/reset.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"

namespace krm {
namespace {

using test::ScriptedTerminal;

// Like the program's own link: once its input has ended it sends nothing more.
class SingleLink final : public Terminal {
 public:
  explicit SingleLink(std::string_view keys) : inner_(keys) {}
  bool send(std::string_view bytes) override {
    if (inner_.linkLost()) return false;
    return inner_.send(bytes);
  }
  int readByte() override { return inner_.readByte(); }
  bool byteWaiting() override { return inner_.byteWaiting(); }
  bool linkLost() const override { return inner_.linkLost(); }
  const std::string& output() const { return inner_.output(); }

 private:
  ScriptedTerminal inner_;
};

TEST(ConsoleTerminal, ReadsFromTheKeysAndWritesToTheScreen) {
  SingleLink keys("ab");
  ScriptedTerminal screen;
  ConsoleTerminal console(keys, screen);
  EXPECT_TRUE(console.byteWaiting());
  EXPECT_EQ(console.readByte(), 'a');
  EXPECT_TRUE(console.send("shown"));
  EXPECT_EQ(screen.output(), "shown");
  EXPECT_EQ(keys.output(), "");
  EXPECT_EQ(console.readByte(), 'b');
  EXPECT_FALSE(console.linkLost());
  EXPECT_EQ(console.readByte(), -1);
  EXPECT_TRUE(console.linkLost());
  EXPECT_TRUE(console.send(" still shown"));
  EXPECT_EQ(screen.output(), "shown still shown");
}

TEST(ConsoleTerminal, LostScreenCountsAsALostLink) {
  SingleLink keys("Y");
  ScriptedTerminal screen;
  screen.failSends = true;
  ConsoleTerminal console(keys, screen);
  EXPECT_FALSE(console.send("x"));
  EXPECT_TRUE(console.linkLost());
}

// A piped answer that ends before any key: the screen still says the reset was aborted.
TEST(ConsoleTerminal, ResetWithoutAnAnswerStillReportsAborted) {
  test::GameDir dir;
  dir.copyDefault("tankcfg.cfg");
  SingleLink keys("");
  ScriptedTerminal screen;
  ConsoleTerminal console(keys, screen);
  test::FakeClock clock;
  Door door(console, clock);
  Random rng;
  EXPECT_EQ(runReset(door, rng, dir.path(), ScreenClear::kNone), 0);
  const std::string tail = "(Y/N)\r\nAborted!\r\n";
  ASSERT_GE(screen.output().size(), tail.size());
  EXPECT_EQ(screen.output().substr(screen.output().size() - tail.size()), tail)
      << test::visible(screen.output());
  EXPECT_FALSE(dir.exists("players.tnk"));
}

}  // namespace
}  // namespace krm
