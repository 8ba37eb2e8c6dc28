// A small running game in a temporary directory for the sysop tool tests: three commanders
// and seven free slots, written as a reset and a few visits leave them.
#pragma once

#include <string>

#include "state/codecs.h"
#include "state/records.h"
#include "support/game_dir.h"
#include "support/world_builder.h"

namespace krm::test {

struct SysopGame {
  SysopGame() {
    dir.copyDefault("tankcfg.cfg");
    world.map.cells.fill(kGroundMedium);
    for (int i = 1; i <= kPlayerSlots; ++i) {
      seatCommander(world, shippedSettings(), i, 0, "", 15 * i, 51);
    }
    hold(2, 1002, "BRAVO", 9000);
    hold(5, 1005, "ECHO", 12345);
    hold(7, 1007, "GOLF", 9000);
    world.players[7].tankX = 0;      // destroyed
    world.players[5].baseX = 0;      // base destroyed
    world.players[9].score = 99999;  // a free slot's score is no standing
  }

  void hold(int slot, int account, const std::string& name, int score) {
    world.players[slot].accountId = static_cast<int16_t>(account);
    world.players[slot].score = score;
    world.names[slot] = name;
  }

  void write() const {
    dir.write("players.tnk", encodePlayersFile(world));
    dir.write("shell.tnk", encodeShellFile(world));
    dir.write("message.tnk", encodeMessageFile(world));
    dir.write("map.tnk", encodeMapFile(world));
    dir.write("names.tnk", encodeNamesFile(world));
    dir.write("date.tnk", encodeDateFile(14));
    dir.write("result.tnk", "Nothing happened.\r\n");
    dir.write("result2.tnk", std::string(kStrikeListFileSize, '\0'));
  }

  GameDir dir;
  GameState world;
};

}  // namespace krm::test
