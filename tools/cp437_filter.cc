#include "cp437_filter.h"

#include <iconv.h>

namespace krm {

namespace {

constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kDelete = 127;

// glibc knows the code page by both names; other C libraries may know only one.
constexpr const char* kCodePageNames[] = {"CP437", "IBM437"};

std::optional<std::string> convertOne(iconv_t cd, unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  size_t inLeft = sizeof in;
  char* outPtr = out;
  size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return std::nullopt;
  }
  return std::string(out, sizeof out - outLeft);
}

}  // namespace

std::optional<Cp437Table> makeCp437Table() {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  for (const char* name : kCodePageNames) {
    cd = iconv_open("UTF-8", name);
    if (cd != reinterpret_cast<iconv_t>(-1)) break;
  }
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

  Cp437Table table;
  bool complete = true;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (byte < 32 || byte == kDelete) {
      // Control bytes drive the terminal (CR, LF, backspace, the escapes of the colours);
      // a BBS terminal obeys them too, so they must not turn into pictures.
      table[b] = std::string(1, static_cast<char>(byte));
      continue;
    }
    std::optional<std::string> text = convertOne(cd, byte);
    if (!text) {
      complete = false;
      break;
    }
    table[b] = *text;
  }
  iconv_close(cd);
  if (!complete) return std::nullopt;
  table[kFormFeed] = std::string(kClearScreen);
  return table;
}

std::string toUtf8(const Cp437Table& table, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) out += table[static_cast<unsigned char>(c)];
  return out;
}

}  // namespace krm
