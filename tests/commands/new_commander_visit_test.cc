// Whole visits through the real menu: a new commander joins a started game, uses every sensor,
// repairs, writes to another commander, reads the scores, the local map and the strikes; the
// other commander finds the message at the next visit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/visit.h"
#include "state/codecs.h"
#include "state/state_files.h"
#include "support/test_world.h"

namespace krm::test {
namespace {

const char kLight = static_cast<char>(176);

// Each map cell takes two characters, a blank and then c, so a row of n cells is 2 * n long.
std::string cells(char c, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += ' ';
    s += c;
  }
  return s;
}

// Checks that the fragments occur in the output in this order.
void expectInOrder(const std::string& out, const std::vector<std::string>& fragments) {
  // Each search starts behind the previous match, so the fragments cannot overlap, while text
  // between them is ignored. A failed assertion leaves only this helper; the calling test runs on.
  size_t from = 0;
  for (const std::string& f : fragments) {
    const size_t at = out.find(f, from);
    ASSERT_NE(at, std::string::npos) << "missing after byte " << from << ":\n"
                                     << visible(f) << "\nin:\n"
                                     << visible(out);
    from = at + f.size();
  }
}

class NewCommanderVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    w.dir.write("credits.tnk", "KRM credits\x01\r\n");
    w.dir.write("opening.tnk", "Opening\x01\r\n");
    w.dir.write("Instruct.tnk", "How to play\x01\r\n");
    // Every slot has its tank and base on the map, as after a reset; slots 1 and 2 are held.
    for (int slot = 1; slot <= kPlayerSlots; ++slot) {
      // Slot 3 stands at (100,100), slot 1 eight cells east and slot 2 thirty cells south of it.
      // The sensor screens follow from that: 8 km at bearing 0 and 30 km at bearing 270.
      const int x = slot == 1 ? 108 : slot == 2 ? 100 : slot == 3 ? 100 : 15 * slot;
      const int y = slot == 2 ? 130 : slot == 1 || slot == 3 ? 100 : 20;
      w.seat(slot, 0, "", x, y);
    }
    w.state.currentPlayer = 0;
    w.state.players[1].accountId = 1002;
    w.state.names[1] = "BOB";
    PlayerRecord& carol = w.state.players[2];
    carol.accountId = 1003;
    carol.heading = 90;
    // With target speed and speed unequal, the identification screen shows which of them it
    // prints: the test expects 20, not 15.
    carol.targetSpeed = 20;
    carol.speed = 15;
    w.state.names[2] = "CAROL";
    // Each point is worth 10%: 7 reads as 70%, and the one repair of the visit makes it 8 and 80%.
    w.state.players[3].sysCannon = 7;
    // The visit is given the directory and not w.state, so changes to the state have to come
    // before this call.
    w.writeStateFiles();
    std::string strikes(kStrikeListFileSize, '\0');
    // The first two bytes are x 100 and y 140, 40 cells south of the newcomer's tank, hence the
    // strike reported at 40 km South.
    strikes[0] = 100;
    strikes[1] = static_cast<char>(140);
    w.dir.write("result2.tnk", strikes);
  }

  // Each call builds a new terminal, door and generator, so only the files and the clock in w
  // carry over between visits. All keys must be used up, which catches a screen that reads one key
  // too few.
  std::string visit(const std::string& keys, const std::vector<std::string>& args) {
    ScriptedTerminal term(keys);
    term.hideWaitingKeys = true;
    Door door(term, w.clock);
    Random rng;
    EXPECT_EQ(runVisit(door, rng, w.dir.path(), args), 0);
    EXPECT_EQ(term.keysLeft(), 0u);
    return term.output();
  }

  GameState saved() {
    GameState s;
    loadWorld(w.dir.path(), s);
    return s;
  }

  TestWorld w;
};

TEST_F(NewCommanderVisit, EveryScreenOfTheVisitAndTheMessageArrivesNextVisit) {
  // The keys follow the order of the screens. The blank after OY ends the pause behind the RISC
  // report; DMQ opens the repairs, mends the cannon once and leaves.
  const std::string keys = std::string(" Y") + "REX\r" +  // credits pause, join, name
                           "R" + "I" + "OY " + "P" + "DMQ" + "\"bob\rRex here, hello.\r" + "V" +
                           "L" + "*" + "QY";
  const std::string out = visit(keys, {"77", "80", "60", "tty", "John", "Q", "Public"});

  // The map rows span X 90 to 110, 21 cells: ten, the newcomer's column 100, seven, BOB's column
  // 108 and two more. The bases stand in row 99, directly above the tanks in row 100.
  expectInOrder(
      out, {
               "Choice > R\r\n\r\nBOB's Tank 1!  Bearing 0 degrees, 8.00 Km!\r\n"
               "CAROL's Tank 2!  Bearing 270 degrees, 30.00 Km!\r\n",
               "Choice > I\r\n\r\nBOB's tank is 8.00 Km.  Bearing 0\r\n"
               "   Heading 0 East .  Speed 0 Kph.\r\n"
               "CAROL's tank is 30.00 Km.  Bearing 270\r\n"
               "   Heading 90 North .  Speed 20 Kph.\r\n",
               "Choice > O\r\n\r\nAre you sure you want to launch a RISC? (Y/N) > Yes\r\n\r\n"
               "RISC launched, sir. . .\r\n"
               "CAROL's Tank!  Bearing: 270.  Distance: 30.00 Kilometers!\r\n[PAUSE]",
               "Choice > P\r\n\r\nBOB's Tank is Not Damaged.       \r\n"
               "CAROL's Tank is Not Damaged.       \r\nREX's Tank is Not Damaged.       \r\n\r\n",
               "Choice > D\r\n\r\n\r\nThe system can handle up to 25 more repair(s), sir.\r\n",
               "[M]ain Cannon            :  70% Operational\r\n",
               "> M\r\n\r\nThe system can handle up to 24 more repair(s), sir.\r\n",
               "[M]ain Cannon            :  80% Operational\r\n",
               "> Q\r\n\r\nRepairs locked in and working!\r\n",
               "Choice > \"\r\n\r\nSend message to who?  (Enter aborts) > bob\r\n\r\n"
               "Enter message text up to 80 characters.\r\nRex here, hello.\r\n\r\n"
               "Sending message, sir.\r\n",
               "Choice > V\r\n\r\nBOB                               0\r\n"
               "CAROL                             0\r\nREX                               0\r\n",
               "Choice > L\r\n\r\n    Start X: 90                     End X: 110\r\n",
               "   " + cells(kLight, 10) + " b" + cells(kLight, 7) + " B" + cells(kLight, 2) +
                   "  99\r\n" + "   " + cells(kLight, 10) + " 3" + cells(kLight, 7) + " T" +
                   cells(kLight, 2) + "  100\r\n",
               "Choice > *\r\n\r\nThere is a strike 40 km, South  of us, sir!\r\n",
               "Are you sure? (Y/N) Yes\r\n+++ Saving +++\r\n",
           });

  // The newcomer gets slot 3, the lowest one whose account is 0, and the first argument, 77,
  // becomes its account.
  GameState s = saved();
  EXPECT_EQ(s.players[3].accountId, 77);
  EXPECT_EQ(s.names[3], "REX");
  EXPECT_EQ(s.players[3].riscsLeft, w.settings[Setting::riscsMax] - 1);
  EXPECT_EQ(s.players[3].sysCannon, 8);
  EXPECT_EQ(s.players[3].repairsToday, 1);
  EXPECT_EQ(s.messages[1], (MessageRecord{1, 3, "Rex here, hello."}));

  // BOB's next visit: the menu cycles on the score table until the message comes in.
  const std::string bob =
      visit(" " + std::string(30, 'V') + "QY", {"1002", "80", "60", "tty", "Bob"});
  expectInOrder(bob,
                {"Message comming in, sir!\r\n\r\nMessage from:  REX\r\nRex here, hello.\r\n"});
  // Searching from the message text onwards shows that the remaining score screens do not deliver
  // it a second time.
  EXPECT_EQ(bob.find("Message from:", bob.find("Rex here, hello.")), std::string::npos);
  EXPECT_EQ(saved().messages[1].recipient, 0);
}

}  // namespace
}  // namespace krm::test
