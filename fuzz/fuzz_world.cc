/*
 * Supplies fuzz targets with a small game held as raw file images. templateWorld builds a
 * GameState and encodes it, and applyEdits then damages the images with choices drawn from the
 * fuzz input. From there an image set goes one of two ways: EditedWorld decodes it in memory
 * through decodeWorld, or writeGameDir puts it on disk as a game directory. Cuts suit the second
 * way, since decodeWorld copies a fixed length out of the strike list.
 */
#include "fuzz_world.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "state/codecs.h"
#include "state/state_files.h"
#include "support/world_builder.h"

namespace krm::fuzz {

namespace {

// A commander as a reset leaves one (an account of 0 leaves the slot free with its tank and
// base standing), the results not yet seen and the gun raised.
void seat(GameState& g, int slot, int account, const std::string& name, int x, int y) {
  PlayerRecord& p = test::seatCommander(g, test::shippedSettings(), slot, account, name, x, y);
  p.resultsSeen = 0;
  p.turretElevation = 30;
}

void strike(GameState& g, int slot, int owner, int x, int y, uint8_t kind) {
  ShellRecord& s = test::bookStrike(g, slot, owner, x, y, kind);
  s.range = Real48::fromDouble(kind == kStrikeDestruct ? 0 : 1234.5);
}

void message(GameState& g, int slot, int to, int from, const std::string& text) {
  g.messages[slot].recipient = static_cast<uint8_t>(to);
  g.messages[slot].sender = static_cast<uint8_t>(from);
  g.messages[slot].text = text;
}

// A position in the image of a file: an edit offset brought into its range.
size_t within(uint32_t offset, size_t size) {
  // Callers that overwrite a byte pass the size; callers that insert pass size + 1, so that the
  // end of the text can be drawn too. The zero case avoids a remainder by zero.
  return size == 0 ? 0 : offset % size;
}

}  // namespace

WorldImages templateWorld() {
  GameState g;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      // The ground follows x in a period of three: x = 1, 2, 3 add 1, 2, 0, whatever y is.
      g.map.set(x, y, static_cast<uint8_t>(kGroundLight + (x * 7 + y * 3) % 3));
    }
  }
  seat(g, 1, 101, "ALPHA", 100, 100);
  seat(g, 2, 102, "BRAVO", 104, 97);
  seat(g, 3, 103, "CHARLIE", 196, 100);
  seat(g, 4, 104, "DELTA", 3, 3);
  seat(g, 6, 106, "FOXTROT", 60, 150);
  seat(g, 8, 108, "HOTEL", 110, 110);
  // The free slots stand on a diagonal clear of the six commanders: slot 5 at (100, 90), slot 10
  // at (200, 190).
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
  // Aimed to matter at once: slot 2 falls on BRAVO's own cell, slot 5 on HOTEL's, slot 9 one cell
  // from DELTA. The unused slots between them leave gaps in the list.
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
  w.date = encodeDateFile(kFuzzToday - 1);
  // The literal is split after each \x03 because a hex escape takes in every hex digit that
  // follows: unsplit, the 6 and B of "6BRAVO" would become part of the escape.
  w.result =
      "ALPHA's tank suffered slight damage.\r\n\x03"
      "6BRAVO\x03"
      "1 was here.\r\n";
  w.result2 = std::string(kStrikeListFileSize, '\0');
  w.result2[0] = 100;
  w.result2[1] = 90;
  w.settings = test::shippedSettings();
  return w;
}

void applyEdits(FuzzedDataProvider& in, WorldImages& w, int maxEdits, bool allowCuts) {
  const int edits = in.ConsumeIntegralInRange<int>(0, maxEdits);
  // Stops when the input runs out: an empty provider returns the lowest value of each range, so
  // further rounds would just write zero to the first byte of the players file.
  for (int e = 0; e < edits && in.remaining_bytes() > 0; ++e) {
    const int which = in.ConsumeIntegralInRange<int>(0, allowCuts ? 10 : 9);
    const uint32_t offset = in.ConsumeIntegral<uint16_t>();
    const auto value = static_cast<char>(in.ConsumeIntegral<uint8_t>());
    switch (which) {
      case 0:
        w.players[within(offset, w.players.size())] = value;
        break;
      case 1:
        w.shell[within(offset, w.shell.size())] = value;
        break;
      case 2:
        w.message[within(offset, w.message.size())] = value;
        break;
      // For example, offset 0x6432 gives x 100 and y 50, thus byte 100 * 200 + 50 = 20050.
      case 3:
        // Two bytes at once: a map cell is found by its x (high byte) and y (low byte).
        w.map[within((offset >> 8) % 200 * 200 + (offset & 0xFF) % 200, w.map.size())] = value;
        break;
      case 4:
        w.names.insert(within(offset, w.names.size() + 1), 1, value);
        break;
      case 5:
        w.date[offset % 2] = value;
        break;
      case 6:
        w.result2[within(offset, w.result2.size())] = value;
        break;
      case 7:
        w.result.insert(within(offset, w.result.size() + 1), 1, value);
        break;
      case 8:
        // The index runs from 1 to kSettingCount. The new value takes its high byte from the
        // offset and its low byte from value: 0x1234 and 0x56 give 0x1256. Without the uint8_t
        // cast a negative char would extend its sign over the high byte.
        w.settings[1 + static_cast<int>(offset % kSettingCount)] =
            static_cast<int16_t>((offset & 0xFF00) | static_cast<uint8_t>(value));
        break;
      case 9:
        // A run of bytes: long names, long lines, text with control bytes in it.
        w.names.insert(within(offset, w.names.size() + 1), offset % 300, value);
        // A run has 0 to 299 bytes, so it can pass the 255 characters that a saved name keeps.
        break;
      case 10: {
        std::string* files[] = {&w.players, &w.shell, &w.message, &w.map, &w.date, &w.result2};
        std::string& f = *files[static_cast<uint8_t>(value) % 6];
        // The new length is below the old one, so a file that isn't empty always loses at least
        // its last byte.
        f.resize(within(offset, f.size()));
        w.filesCut = true;
        if (offset % 7 == 0) w.settingsCut = true;
        break;
      }
      default:
        break;
    }
  }
}

void decodeWorld(const WorldImages& w, GameState& state) {
  decodeMessageFile(w.message, state);
  decodeNamesFile(w.names, state);
  decodeShellFile(w.shell, state);
  decodePlayersFile(w.players, state);
  decodeMapFile(w.map, state);
  // Cleared first, so nothing from an earlier decode into the same state remains beside the day
  // and strike list set below.
  state.turn = TurnFiles{};
  state.turn.day = decodeDateFile(w.date);
  std::copy(w.result2.begin(), w.result2.begin() + kStrikeListFileSize,
            state.turn.strikeList.begin());
}

EditedWorld::EditedWorld(FuzzedDataProvider& in) : images(templateWorld()) {
  // The edits are drawn before the time of day, and the target draws its own choices after both.
  // Changing this order changes what a saved input means.
  applyEdits(in, images, 64, false);
  clock.setDay(kFuzzToday);
  clock.setTime(in.ConsumeIntegralInRange<int>(0, 23), in.ConsumeIntegralInRange<int>(0, 59),
                in.ConsumeIntegralInRange<int>(0, 59), in.ConsumeIntegralInRange<int>(0, 99));
  decodeWorld(images, state);
  // decodeWorld leaves settings alone, so the edited ones are copied here.
  settings = images.settings;
}

std::string settingsText(const WorldImages& w) {
  std::string text;
  const int lines = w.settingsCut ? kSettingCount / 2 : kSettingCount;
  for (int k = 1; k <= lines; ++k) {
    // Setting 1 with value 5 becomes "5{setting 1}" and CR LF.
    text += std::to_string(w.settings[k]) + "{setting " + std::to_string(k) + "}\r\n";
  }
  return text;
}

void writeGameDir(const std::filesystem::path& dir, const WorldImages& w) {
  auto put = [&](const char* name, const std::string& bytes) {
    // Binary mode keeps control bytes and line ends exact; truncation drops what a previous input
    // left in the same directory.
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

const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec) || access(base.c_str(), W_OK) != 0) {
      base = std::filesystem::temp_directory_path();
    }
    std::string pattern = (base / "krm-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and afterwards holds the real
    // name.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::filesystem::path made = pattern;
    // A separate static, because the atexit handler captures nothing and runs after dir is
    // destroyed. This copy is complete before the handler is registered, so it outlives the
    // handler's run.
    static const std::filesystem::path forCleanUp = made;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(forCleanUp, ignored);
    });
    return made;
  }();
  return dir;
}

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  // abort skips atexit handlers, so a broken promise doesn't trigger the removal of the scratch
  // directory.
  std::abort();
}

}  // namespace krm::fuzz
