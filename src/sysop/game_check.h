// The checks of a game directory: every finding says where, what is wrong, and how to fix it.
//
// Works on the bytes read (game_files.h) and writes nothing. Findings come in a fixed order:
// an interrupted save, the settings, the state files in the order of kStateFileNames, the
// configuration, the computer commanders (robots.cfg) against the slots of players.tnk, the
// login's accounts (accounts.krm); within a file by line or record. robots.cfg and
// accounts.krm are optional: a game without them has no finding about them.
#pragma once

#include <string>
#include <vector>

#include "sysop/game_files.h"

namespace krm::sysop {

struct Finding {
  std::string where;    // a file, with its line or record: "tankcfg.cfg line 5 (topSpeed)"
  std::string problem;  // what is wrong and what the game makes of it
  std::string fix;      // what the sysop can do
};

// "WHERE: PROBLEM; FIX", one line without its line end.
std::string findingLine(const Finding& f);

std::vector<Finding> checkGame(const GameFiles& files);

}  // namespace krm::sysop
