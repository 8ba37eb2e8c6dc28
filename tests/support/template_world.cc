/*
 * Builds one fixed game world as file images, so that tests can start from identical bytes.
 * templateWorld fills a GameState through the small helpers and encodes it; the images can then be
 * altered by a test before decodeWorld turns them back into a state or writeGameDir puts them on
 * disk. The positions, strikes and mines depend on each other, so moving one commander changes
 * what several of the strikes hit.
 */
#include "support/template_world.h"

#include <algorithm>
#include <fstream>

#include "state/codecs.h"
#include "state/state_files.h"
#include "support/world_builder.h"

namespace krm::test {

namespace {

// A commander as a reset leaves one (an account of 0 leaves the slot free with its tank and
// base standing), the results not yet seen and the gun raised.
void seat(GameState& g, int slot, int account, const std::string& name, int x, int y) {
  PlayerRecord& p = seatCommander(g, shippedSettings(), slot, account, name, x, y);
  p.resultsSeen = 0;
  p.turretElevation = 30;
}

void strike(GameState& g, int slot, int owner, int x, int y, uint8_t kind) {
  ShellRecord& s = bookStrike(g, slot, owner, x, y, kind);
  // A self-destruct goes off where the tank stands and gets range 0; the other kinds share one
  // arbitrary distance.
  s.range = Real48::fromDouble(kind == kStrikeDestruct ? 0 : 1234.5);
}

void message(GameState& g, int slot, int to, int from, const std::string& text) {
  g.messages[slot].recipient = static_cast<uint8_t>(to);
  g.messages[slot].sender = static_cast<uint8_t>(from);
  g.messages[slot].text = text;
}

}  // namespace

WorldImages templateWorld() {
  GameState g;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      // 7x + 3y leaves the same remainder by 3 as x alone, so the ground runs in stripes: x = 100
      // gives kGroundLight + 1 whatever y is. Coordinates start at 1.
      g.map.set(x, y, static_cast<uint8_t>(kGroundLight + (x * 7 + y * 3) % 3));
    }
  }
  seat(g, 1, 101, "ALPHA", 100, 100);
  seat(g, 2, 102, "BRAVO", 104, 97);
  seat(g, 3, 103, "CHARLIE", 196, 100);
  seat(g, 4, 104, "DELTA", 3, 3);
  seat(g, 6, 106, "FOXTROT", 60, 150);
  seat(g, 8, 108, "HOTEL", 110, 110);
  // Account 0 marks these slots as free, but their tanks still stand on the map: slot 5 at (100,
  // 90), slot 10 at (200, 190).
  for (int slot : {5, 7, 9, 10}) seat(g, slot, 0, "", 20 * slot, 20 * slot - 10);
  g.players[1].heading = 45;
  g.players[1].targetSpeed = g.players[1].speed = 20;
  g.players[3].heading = 0;
  g.players[3].targetSpeed = g.players[3].speed = 30;
  g.players[4].heading = 135;
  g.players[4].targetSpeed = 60;
  g.players[6].heading = 270;
  g.players[6].targetSpeed = 12;
  g.players[8].sysEngine = 1;
  g.players[8].targetSpeed = 9;
  g.players[2].sysRadar = 2;
  g.players[2].sysTracking = 2;
  g.players[2].sysNavigation = 1;
  g.players[2].resultsSeen = 1;
  // Mines across the paths of ALPHA and FOXTROT, and one of ALPHA's own.
  for (int k = 1; k <= 4; ++k) g.map.set(100 + k, 100 - k, 22);
  g.map.set(60, 152, 21);
  g.map.set(99, 99, 21);
  // The targets are chosen against the positions above: the first mined cell next to ALPHA,
  // BRAVO's own cell, HOTEL's own cell for its self-destruct, and one cell beside DELTA at (3, 3).
  // Slots are left empty in between.
  strike(g, 1, 2, 101, 99, kStrikeShell);
  strike(g, 2, 1, 104, 97, kStrikeMissile);
  strike(g, 5, 8, 110, 110, kStrikeDestruct);
  strike(g, 9, 6, 3, 4, kStrikeShell);
  message(g, 1, 1, 2, "Watch your back, ALPHA.");
  message(g, 3, 2, 1, "Got you in my sights.");
  message(g, 50, 1, 8, "The last channel.");

  WorldImages w;
  w.players = encodePlayersFile(g);
  w.shell = encodeShellFile(g);
  w.message = encodeMessageFile(g);
  w.map = encodeMapFile(g);
  w.names = encodeNamesFile(g);
  // The day before kTemplateToday, so a game run on that day finds the date of the previous one.
  w.date = encodeDateFile(kTemplateToday - 1);
  // The literals are split after \x03 because the following digit, and the B of BRAVO too, would
  // otherwise be read as part of the hex escape.
  w.result =
      "ALPHA's tank suffered slight damage.\r\n\x03"
      "6BRAVO\x03"
      "1 was here.\r\n";
  w.result2 = std::string(kStrikeListFileSize, '\0');
  w.result2[0] = 100;
  w.result2[1] = 90;
  w.settings = shippedSettings();
  return w;
}

// The result text and the settings are not part of the state and are left out here. The turn is
// cleared before its day and strike list are filled in, so nothing of an earlier turn remains.
// result2 must hold at least kStrikeListFileSize bytes, since that many are copied.
void decodeWorld(const WorldImages& w, GameState& state) {
  decodeMessageFile(w.message, state);
  decodeNamesFile(w.names, state);
  decodeShellFile(w.shell, state);
  decodePlayersFile(w.players, state);
  decodeMapFile(w.map, state);
  state.turn = TurnFiles{};
  state.turn.day = decodeDateFile(w.date);
  std::copy(w.result2.begin(), w.result2.begin() + kStrikeListFileSize,
            state.turn.strikeList.begin());
}

std::string settingsText(const WorldImages& w) {
  std::string text;
  // A cut file ends after the first half of the settings, rounded down, but always with a complete
  // line.
  const int lines = w.settingsCut ? kSettingCount / 2 : kSettingCount;
  for (int k = 1; k <= lines; ++k) {
    text += std::to_string(w.settings[k]) + "{setting " + std::to_string(k) + "}\r\n";
  }
  return text;
}

// The directory must already exist, as ofstream does not create one. Files of the same name are
// replaced whole.
void writeGameDir(const std::filesystem::path& dir, const WorldImages& w) {
  auto put = [&](const char* name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  };
  put(kPlayersFile, w.players);
  put(kShellFile, w.shell);
  put(kMessageFile, w.message);
  put(kMapFile, w.map);
  put(kNamesFile, w.names);
  put(kDateFile, w.date);
  put(kResultFile, w.result);
  put(kStrikeListFile, w.result2);
  put("tankcfg.cfg", settingsText(w));
  put("credits.tnk",
      "\x03"
      "2KRM\x03"
      "0 credits\r\n");
  put("opening.tnk", "Opening screen, wrapped at the caller's width of the screen.\r\n");
  put("Instruct.tnk", "Instructions\x01\r\nP pauses, a blank stops.\r\n");
}

}  // namespace krm::test
