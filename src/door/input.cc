#include "door/input.h"

#include "door/key_wait.h"
#include "door/output.h"

namespace krm {

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlN = 14;
constexpr uint8_t kCtrlX = 24;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;  // what the Backspace key of most terminals sends
constexpr uint8_t kIdleReset = 1;
constexpr double kIdleLimitSeconds = 300;
constexpr const char* kErase = "\b \b";

uint8_t upperKey(uint8_t key) {
  return (key >= 'a' && key <= 'z') ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

}  // namespace

uint8_t readKey(Door& door) {
  int byte = waitForByte(door);
  if (byte < 0) {
    // Nobody is left to answer: Enter is the answer that ends every prompt soonest.
    endSession(door, SessionEnd::kHangUp);
    return kEnter;
  }
  return static_cast<uint8_t>(byte);
}

bool keyWaiting(Door& door) {
  if (door.term.linkLost()) {
    endSession(door, SessionEnd::kHangUp);
    return false;
  }
  return door.term.byteWaiting();
}

void pausePrompt(Door& door) {
  if (door.session.sessionOver) return;
  setColour(door, 3);
  write(door, "[PAUSE]");
  setColour(door, 0);
  readKey(door);
  for (int i = 0; i < 7; ++i) write(door, kErase);
}

bool askYesNo(Door& door) {
  if (door.session.sessionOver) return false;
  setColour(door, 1);
  for (;;) {
    uint8_t key = upperKey(readKey(door));
    if (door.session.sessionOver) return false;
    if (key == 'Y') {
      writeLine(door, "Yes");
      return true;
    }
    if (key == 'N' || key == kEnter) {
      writeLine(door, "No");
      return false;
    }
  }
}

void readLine(Door& door, std::string& text, int maxLength, bool upper) {
  text.clear();
  if (door.session.sessionOver) return;
  // The idle limit runs from the start of the entry, not from the last key; only byte 1
  // restarts it.
  double idleStart = clockSeconds(door);
  std::string line;
  uint8_t key = 0;
  do {
    const int notices = door.noticesShown;
    key = readKey(door);
    // A warning line came while the caller was typing: the line so far is shown again below it.
    if (door.noticesShown != notices && !line.empty()) {
      const DoorAside aside(door);
      write(door, line);
    }
    if (key == kIdleReset) idleStart = clockSeconds(door);
    if (upper) key = upperKey(key);
    if (key >= 32 && key <= 126) {
      if (maxLength > 0 && line.size() < static_cast<size_t>(maxLength)) {
        line += static_cast<char>(key);
        write(door, std::string(1, static_cast<char>(key)));
      }
    } else if (key == kBackspace || key == kDelete) {
      if (!line.empty()) {
        write(door, kErase);
        line.pop_back();
      }
    } else if (key == kCtrlX) {
      while (!line.empty()) {
        line.pop_back();
        write(door, kErase);
      }
    }
    if (clockSeconds(door) - idleStart > kIdleLimitSeconds) endSession(door, SessionEnd::kIdle);
  } while (key != kEnter && key != kCtrlN && !door.session.sessionOver);
  text = line;
}

char readChoice(Door& door, std::string_view allowed) {
  uint8_t key = 0;
  do {
    key = upperKey(readKey(door));
  } while (allowed.find(static_cast<char>(key)) == std::string_view::npos &&
           !door.session.sessionOver);
  char result = static_cast<char>(key);
  if (door.session.sessionOver) {
    // Nobody is choosing any more. Quit, where it is on offer, ends the menu and the repair
    // passes alike; any other key would be an order the caller never gave, and one the repair
    // passes would be handed again and again.
    if (allowed.find('Q') != std::string_view::npos) {
      result = 'Q';
    } else {
      result = allowed.empty() ? static_cast<char>(kEnter) : allowed[0];
    }
  }
  writeLine(door, std::string(1, result));
  return result;
}

}  // namespace krm
