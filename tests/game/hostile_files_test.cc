// Whole visits on state files that a sysop has edited by hand: values outside their ranges,
// unknown codes and kinds, over-long texts. Each has one defined, harmless effect, and the
// files saved afterwards have their exact lengths again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/visit.h"
#include "state/codecs.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/scripted_terminal.h"
#include "support/world_builder.h"

namespace krm::test {
namespace {

constexpr int kToday = 15;  // the FakeClock's day

// ALPHA (slot 1) is the caller, at (100, 100) with the base right North of it; BRAVO (slot 2)
// stands 20 km East. The last turn ran today unless a case says otherwise.
struct Files {
  GameState world;
  std::string names;  // names.tnk as written; empty means "encode world.names"
  int16_t storedDay = kToday;
  std::string settings;  // tankcfg.cfg; empty means the shipped file
  std::string messages;  // message.tnk as written; empty means "encode world.messages"
};

Files twoCommanders() {
  Files f;
  GameState& g = f.world;
  g.map.cells.fill(kGroundLight);
  auto seat = [&](int slot, int account, const char* name, int x, int y) {
    seatCommander(g, shippedSettings(), slot, account, name, x, y);
  };
  seat(1, 101, "ALPHA", 100, 100);
  seat(2, 102, "BRAVO", 120, 100);
  return f;
}

struct Outcome {
  std::string output;  // what the caller saw
  GameState saved;     // the world files after the visit
  std::string resultLog;
  std::string strikeList;
  std::string namesFile;
  std::string messageFile;
};

struct HostileCase {
  const char* label;
  std::function<void(Files&)> edit;
  std::string keys;  // after the opening screens (and the results screen, after a turn)
  std::function<void(const Files& before, const Outcome& after)> check;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.label;
}

class HostileFiles : public ::testing::TestWithParam<HostileCase> {
 protected:
  Outcome visit(const Files& f, const std::string& keys) {
    if (f.settings.empty()) {
      dir.copyDefault("tankcfg.cfg");
    } else {
      dir.write("tankcfg.cfg", f.settings);
    }
    dir.write("credits.tnk", "Credits\x01\r\n");
    dir.write("opening.tnk", "Opening\x01\r\n");
    dir.write("players.tnk", encodePlayersFile(f.world));
    dir.write("shell.tnk", encodeShellFile(f.world));
    dir.write("message.tnk", f.messages.empty() ? encodeMessageFile(f.world) : f.messages);
    dir.write("map.tnk", encodeMapFile(f.world));
    dir.write("names.tnk", f.names.empty() ? encodeNamesFile(f.world) : f.names);
    dir.write("date.tnk", encodeDateFile(f.storedDay));
    dir.write("result.tnk", "");
    dir.write("result2.tnk", std::string(kStrikeListFileSize, '\0'));

    ScriptedTerminal term;
    // Keys reach only the prompts that ask for them, as from a caller who waits for each one.
    term.hideWaitingKeys = true;
    const bool turnDue = f.storedDay != kToday;
    term.type(std::string(turnDue ? "  " : " ") + keys + "QY");
    FakeClock clock;
    clock.setDay(kToday);
    Door door(term, clock);
    Random rng(Random::kDoorSeed);
    const int code = runVisit(door, rng, dir.path(), {"101", "80", "60", "tty", "ALPHA"});
    EXPECT_EQ(code, 0);

    Outcome o;
    o.output = term.output();
    loadWorld(dir.path(), o.saved);
    o.resultLog = dir.read("result.tnk");
    o.strikeList = dir.read("result2.tnk");
    o.namesFile = dir.read("names.tnk");
    o.messageFile = dir.read("message.tnk");
    EXPECT_EQ(dir.read("players.tnk").size(), kPlayersFileSize);
    EXPECT_EQ(dir.read("shell.tnk").size(), kShellFileSize);
    EXPECT_EQ(o.messageFile.size(), kMessageFileSize);
    EXPECT_EQ(dir.read("map.tnk").size(), kMapFileSize);
    EXPECT_EQ(dir.read("date.tnk").size(), kDateFileSize);
    EXPECT_EQ(o.strikeList.size(), kStrikeListFileSize);
    EXPECT_EQ(decodeDateFile(dir.read("date.tnk")), kToday);
    return o;
  }

  GameDir dir;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The cells of the map that differ between two worlds.
std::vector<std::pair<int, int>> changedCells(const GameState& a, const GameState& b) {
  std::vector<std::pair<int, int>> cells;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      if (a.map.at(x, y) != b.map.at(x, y)) cells.emplace_back(x, y);
    }
  }
  return cells;
}

const std::vector<HostileCase> kCases = {
    {"TankBeyondTheEastWallIsStoppedAtTheWallByTheTurn",
     [](Files& f) {
       PlayerRecord& p = f.world.players[1];
       f.world.map.set(p.tankX, p.tankY, kGroundLight);
       p.tankX = 250;
       p.heading = 0;
       p.speed = p.targetSpeed = 10;
       f.storedDay = 3;
     },
     "",
     [](const Files&, const Outcome& o) {
       const PlayerRecord& p = o.saved.players[1];
       EXPECT_EQ(p.tankX, 200);
       EXPECT_EQ(p.tankY, 100);
       EXPECT_EQ(p.speed, 0);
       EXPECT_EQ(p.targetSpeed, 0);
       EXPECT_EQ(o.saved.map.at(200, 100), 1);
       EXPECT_TRUE(contains(o.resultLog, "ALPHA's tank suffered damage from wall collision!"))
           << o.resultLog;
     }},
    {"TankOffTheNorthEdgeLaysItsMinesOnlyInsideTheArena",
     [](Files& f) {
       PlayerRecord& p = f.world.players[1];
       f.world.map.set(p.tankX, p.tankY, kGroundLight);
       p.tankY = 0;  // an edited record: the tank stands on no cell
     },
     "MY",
     [](const Files& before, const Outcome& o) {
       EXPECT_TRUE(contains(o.output, "Mine area (90,1) to (110,5)? (Y/N) >Yes")) << o.output;
       const auto cells = changedCells(before.world, o.saved);
       EXPECT_GE(cells.size(), 1u);
       for (const auto& [x, y] : cells) {
         EXPECT_TRUE(x >= 90 && x <= 110 && y >= 1 && y <= 5) << x << "," << y;
         EXPECT_EQ(o.saved.map.at(x, y), 21);
       }
       EXPECT_EQ(o.saved.players[1].mines, 19);
     }},
    {"LevelsOf255ShowAboveFullAndAreNeverRaisedPastTheByte",
     [](Files& f) {
       PlayerRecord& p = f.world.players[1];
       p.sysCannon = p.sysRadar = p.sysDamageControl = 255;
     },
     "SDMQ",
     [](const Files&, const Outcome& o) {
       EXPECT_TRUE(contains(o.output, "[M]ain Cannon            :  2550% Operational")) << o.output;
       EXPECT_TRUE(contains(o.output, "That system does not need repair, sir.")) << o.output;
       // The raise that found no room is taken back like any raise beyond the full level; the
       // level never wraps round to 0 (destroyed).
       EXPECT_GE(o.saved.players[1].sysCannon, 254);
       EXPECT_EQ(o.saved.players[1].repairsToday, 1);
     }},
    {"OverlongCommanderNameIsCutTo255Characters",
     [](Files& f) {
       f.names = std::string(300, 'N') + "\r\nBRAVO\r\n";
       for (int k = 3; k <= kPlayerSlots; ++k) f.names += "\r\n";
     },
     "",
     [](const Files&, const Outcome& o) {
       EXPECT_EQ(o.saved.names[1], std::string(255, 'N'));
       EXPECT_EQ(o.namesFile.substr(0, 257), std::string(255, 'N') + "\r\n");
       EXPECT_EQ(o.saved.names[2], "BRAVO");
     }},
    {"MessageLengthBeyond80IsCutTo80",
     [](Files& f) {
       MessageRecord& m = f.world.messages[1];
       m.recipient = 1;
       m.sender = 2;
       m.text = std::string(80, 'w');
       f.messages = encodeMessageFile(f.world);
       f.messages[2] = static_cast<char>(255);  // the length byte of slot 1
     },
     "SSSSSSSSSS",
     [](const Files&, const Outcome& o) {
       EXPECT_TRUE(contains(o.output, "Message from:  BRAVO\r\n" + std::string(80, 'w') + "\r\n"))
           << o.output;
       EXPECT_EQ(o.saved.messages[1], MessageRecord{});
       EXPECT_EQ(o.messageFile[2], 0) << "a delivered message leaves an empty slot";
     }},
    {"UnknownMapCodeIsDrawnAsItsCharacterAndKept", [](Files& f) { f.world.map.set(101, 100, 99); },
     "L",
     [](const Files& before, const Outcome& o) {
       EXPECT_TRUE(contains(o.output, std::string(" 1 c ")));
       EXPECT_EQ(o.saved.map, before.world.map);
     }},
    {"StrikeOfUnknownKindLandsNowhereAndIsCleared",
     [](Files& f) {
       ShellRecord& s = f.world.strikes[1];
       s.owner = 2;
       s.x = 100;
       s.y = 100;
       s.kind = 7;
       f.storedDay = 3;
     },
     "",
     [](const Files& before, const Outcome& o) {
       EXPECT_EQ(o.resultLog, "");
       EXPECT_EQ(o.saved.players[2].score, before.world.players[2].score);
       EXPECT_EQ(o.strikeList.substr(0, 2), std::string("\x64\x64"));
       EXPECT_EQ(o.saved.strikes[1], ShellRecord{});
     }},
    {"StrikeOfAnUnknownOwnerDamagesButPaysNobody",
     [](Files& f) {
       ShellRecord& s = f.world.strikes[1];
       s.owner = 77;
       s.x = 100;
       s.y = 100;
       s.kind = kStrikeShell;
       f.storedDay = 3;
     },
     "",
     [](const Files& before, const Outcome& o) {
       EXPECT_TRUE(contains(o.resultLog, "ALPHA's tank suffered MASSIVE DAMAGE!")) << o.resultLog;
       for (int k = 1; k <= kPlayerSlots; ++k) {
         EXPECT_EQ(o.saved.players[k].score, before.world.players[k].score) << k;
       }
     }},
    {"MessageFromAnUnknownSenderArrivesWithoutAName",
     [](Files& f) {
       MessageRecord& m = f.world.messages[2];
       m.recipient = 1;
       m.sender = 200;
       m.text = "who am I";
     },
     "SSSSSSSSSS",
     [](const Files&, const Outcome& o) {
       EXPECT_TRUE(contains(o.output, "Message from:  \r\nwho am I\r\n")) << o.output;
     }},
    {"StoredDayOutOfRangeStartsTheTurn", [](Files& f) { f.storedDay = -32768; }, "",
     [](const Files&, const Outcome& o) {
       EXPECT_TRUE(contains(o.output, "Updating Results.")) << o.output;
     }},
    {"SettingsOfZeroDivideNothing",
     [](Files& f) {
       std::string s;
       // Every line reads as 0: no radius, no maximum, no top speed.
       for (int k = 1; k <= kSettingCount; ++k) s += "0{zero}\r\n";
       f.settings = s;
       ShellRecord& shell = f.world.strikes[1];
       shell.owner = 2;
       shell.x = 101;
       shell.y = 100;
       shell.kind = kStrikeShell;
       ShellRecord& missile = f.world.strikes[2];
       missile.owner = 2;
       missile.x = 100;
       missile.y = 100;
       missile.kind = kStrikeMissile;
       f.storedDay = 3;
     },
     "SD",
     [](const Files&, const Outcome& o) {
       // A radius of 0 reaches only its own cell, with the damage of 0 that the settings give.
       EXPECT_EQ(o.resultLog, "");
       EXPECT_TRUE(contains(o.output, "[M]ain Cannon            :  1000% Operational"))
           << visible(o.output);
     }},
};

TEST_P(HostileFiles, HaveTheirOneHarmlessEffect) {
  Files f = twoCommanders();
  GetParam().edit(f);
  const Outcome o = visit(f, GetParam().keys);
  GetParam().check(f, o);
}

INSTANTIATE_TEST_SUITE_P(Edits, HostileFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           return info.param.label;
                         });

}  // namespace
}  // namespace krm::test
