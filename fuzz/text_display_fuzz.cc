// A text screen of any bytes, at any screen width, with any keys typed during the display.
//
// The display must end (a width of 0 or 1 included) and never send a colour escape without
// colours on.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "door/session.h"
#include "door/text_display.h"
#include "fuzz_world.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krm;
  FuzzedDataProvider in(data, size);
  test::ScriptedTerminal term;
  test::FakeClock clock;
  Door door(term, clock);
  door.session.screenWidth = in.ConsumeIntegral<uint8_t>();
  door.session.ansiEnabled = in.ConsumeBool();
  term.hideWaitingKeys = in.ConsumeBool();
  term.type(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 64)));
  const std::string file = in.ConsumeRemainingBytesAsString();

  const std::filesystem::path path = fuzz::scratchDir() / "screen.tnk";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
  }
  showTextFile(door, path.string());

  const std::string& sent = term.output();
  if (!door.session.ansiEnabled) {
    // Every ESC on the line came from the file itself.
    size_t escInFile = 0;
    for (char c : file) escInFile += c == '\x1b';
    size_t escSent = 0;
    for (char c : sent) escSent += c == '\x1b';
    fuzz::require(escSent <= escInFile, "no colour escapes without colours");
  }
  return 0;
}
