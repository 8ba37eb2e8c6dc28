#include "door/output.h"

#include <array>

namespace krm {

namespace {

constexpr size_t kMaxWrite = 160;  // the longest text one write hands on

}  // namespace

void write(Door& door, std::string_view text) {
  if (door.session.sessionOver) return;
  std::string_view cut = text.substr(0, kMaxWrite);
  if (cut.empty()) return;
  bool sent = false;
  // A single byte, as a text screen writes them, needs no search for a line end.
  if (!door.session.ansiEnabled ||
      (cut.size() == 1 ? cut.front() != '\n' : cut.find('\n') == std::string_view::npos)) {
    // Most writes are a byte of a text screen: nothing to add, nothing to copy.
    sent = door.term.send(cut);
  } else {
    // Every line starts in colour 0 on an ANSI screen, so its escape goes in front of each LF.
    const std::string reset = colourCode(door, 0);
    std::string bytes;
    bytes.reserve(cut.size() + 2 * reset.size());
    size_t from = 0;
    for (size_t lf = cut.find('\n'); lf != std::string_view::npos; lf = cut.find('\n', from)) {
      bytes.append(cut.substr(from, lf - from));
      bytes += reset;
      bytes += '\n';
      from = lf + 1;
    }
    bytes.append(cut.substr(from));
    sent = door.term.send(bytes);
  }
  // A caller who hung up ends the visit, not the program: the game still saves on its way out.
  if (!sent) endSession(door, SessionEnd::kHangUp);
}

void writeLine(Door& door, std::string_view text) {
  std::string line(text.substr(0, kMaxWrite));
  line += "\r\n";
  write(door, line);
}

void newLine(Door& door) {
  write(door, "\r\n");
}

std::string colourCode(const Door& door, int n) {
  if (!door.session.ansiEnabled) return {};
  return ansiColourCode(n);
}

std::string ansiColourCode(int n) {
  // The door's eight colours are asked for at every colour code of a screen.
  static constexpr std::array<std::string_view, 8> kCodes = {"\x1b[31m", "\x1b[32m", "\x1b[33m",
                                                             "\x1b[34m", "\x1b[35m", "\x1b[36m",
                                                             "\x1b[37m", "\x1b[38m"};
  if (n >= 0 && n < static_cast<int>(kCodes.size()))
    return std::string(kCodes[static_cast<size_t>(n)]);
  return "\x1b[" + std::to_string(static_cast<long long>(n) + 31) + "m";
}

void setColour(Door& door, int n) {
  if (!door.session.ansiEnabled) return;
  write(door, colourCode(door, n));
}

void clearScreen(Door& door) {
  write(door, "\f");
}

}  // namespace krm
