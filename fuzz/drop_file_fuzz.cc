// The drop-file reader on any bytes, under each of the four names and under a name that says
// nothing (so the content decides).
//
// Whatever the bytes, it either reads values within their ranges or gives a one-line error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/drop_file.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krm;
  if (size == 0) return 0;
  static const char* const kNames[] = {"DOOR32.SYS", "door.sys", "DORINFO3.DEF", "chain.txt",
                                       "drop.dat"};
  const std::string_view name = kNames[data[0] % 5];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const DropResult r = readDropFile(name, bytes);
  if (!r.info) {
    fuzz::require(!r.error.empty(), "a refused file says why");
    fuzz::require(r.error.find_first_of("\r\n") == std::string::npos, "the error is one line");
    return 0;
  }
  const DropInfo& d = *r.info;
  fuzz::require(d.secondsLeft >= 0 && d.secondsLeft <= kMaxDropSeconds, "time within range");
  fuzz::require(d.alias.size() <= kMaxDropAlias, "alias cut");
  for (unsigned char c : d.alias) {
    fuzz::require(c > 32 && c != 127, "alias without control bytes or blanks");
  }
  fuzz::require(d.node >= 0 && d.node <= 65535, "node within range");
  fuzz::require(d.columns >= 0 && d.columns <= 255 && d.rows >= 0 && d.rows <= 255,
                "screen size within range");
  fuzz::require(d.account.has_value() || d.kind == DropKind::kDorInfo,
                "only DORINFOn.DEF lacks a user number");
  return 0;
}
