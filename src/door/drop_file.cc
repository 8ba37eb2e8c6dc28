/*
 * Turns the bytes of a BBS drop file into one record about the caller: account, name, time left,
 * screen and node. The file name decides the layout, and the content is looked at only when the
 * name is not a known one. A Reader splits the bytes into lines counted from 1, and one routine
 * per layout picks its values by line number. A bad value does not stop that routine; the Reader
 * keeps the first error, and readDropFile then returns the error without the record. The lines are
 * views into the bytes passed in, which must stay alive while the Reader is used.
 */
#include "door/drop_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text_lines.h"
#include "door/format.h"

namespace krm {

namespace {

constexpr size_t kMostLines = 256;  // more than any layout has; the rest is not looked at

// Changes only the ASCII letters and does not depend on the locale; every other byte passes
// through as it is.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Lines split at LF, CR LF or a lone CR; nothing after a Ctrl-Z. A last line without a line
// end counts. Unlike the game's own text files (base/text_lines.h, lines end at CR), the drop
// files of the Linux packages often end their lines with LF alone.
std::vector<std::string_view> splitLines(std::string_view bytes) {
  size_t end = bytes.find(kEndOfText);
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The limit on lines bounds the work and memory that a huge or wrong file can cost.
  while (start < bytes.size() && lines.size() < kMostLines) {
    size_t stop = bytes.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, stop - start));
    start = stop + 1;
    // CR LF must count as one line end, while empty lines must be kept, because values are found
    // by line number: "a", CR LF, CR LF, "b" gives three lines, the second one empty.
    if (bytes[stop] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

// The name as the door shows it: control bytes dropped, runs of blanks turned into one "_",
// no "_" at either end, cut to kMaxDropAlias.
std::string cleanName(std::string_view raw) {
  std::string out;
  bool blank = false;
  for (unsigned char c : raw) {
    if (c < 32 || c == 127) continue;
    if (c == ' ') {
      blank = true;
      continue;
    }
    // A blank is only noted and is written when the next visible character comes. Blanks at the
    // front find the output still empty and blanks at the end are never written, so "  Red   Fox "
    // becomes "Red_Fox".
    if (blank && !out.empty()) out += '_';
    blank = false;
    out += static_cast<char>(c);
  }
  if (out.size() > kMaxDropAlias) out.resize(kMaxDropAlias);
  return out;
}

// Gives the layout routines their lines by number and collects what goes wrong. A line that does
// not exist reads as empty, so optional lines need no check of their own, while need() sets the
// shortest file a layout accepts.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : lines_(splitLines(bytes)) {}

  size_t count() const { return lines_.size(); }
  bool has(size_t n) const { return n >= 1 && n <= lines_.size(); }
  std::string_view line(size_t n) const {
    return has(n) ? trim(lines_[n - 1]) : std::string_view();
  }

  // Sets the error when the file has fewer than n lines.
  bool need(size_t n) {
    if (count() >= n) return true;
    fail(std::string("has ") + std::to_string(count()) + " line" + (count() == 1 ? "" : "s") +
         ", needs at least " + std::to_string(n));
    return false;
  }

  std::optional<long long> whole(size_t n, const char* what) {
    std::optional<long long> v = parseWholeNumber(line(n), NumberForm::kDecimal);
    if (!v) fail(lineText(n, what) + " is not a whole number");
    return v;
  }
  std::optional<double> real(size_t n, const char* what) {
    std::optional<double> v = parseReal(line(n));
    // A NaN has to be stopped here, because it compares false with both limits and would pass
    // through the clamp in saneSeconds unchanged.
    if (!v || !std::isfinite(*v)) {
      fail(lineText(n, what) + " is not a number");
      return std::nullopt;
    }
    return v;
  }
  // A whole number that may be missing or blank; 0 then. Garbage is an error.
  std::optional<long long> optionalWhole(size_t n, const char* what) {
    if (line(n).empty()) return 0;
    return whole(n, what);
  }

  void fail(std::string text) {
    // The first error stays; later ones do not replace it.
    if (error_.empty()) error_ = std::move(text);
  }
  const std::string& error() const { return error_; }

 private:
  std::string lineText(size_t n, const char* what) const {
    return "line " + std::to_string(n) + " (" + what + ")";
  }
  std::vector<std::string_view> lines_;
  std::string error_;
};

// Negative times become 0 and very long ones are cut to kMaxDropSeconds.
double saneSeconds(double s) {
  return std::clamp(s, 0.0, kMaxDropSeconds);
}

// A value out of range becomes 0 and not the nearest limit: 300 rows with a limit of 255 give 0.
int saneCount(long long v, int most) {
  return v < 0 || v > most ? 0 : static_cast<int>(v);
}

void readDoor32(Reader& r, DropInfo& d) {
  if (!r.need(10)) return;
  d.account = r.whole(5, "user number");
  d.alias = cleanName(r.line(7));
  if (d.alias.empty()) d.alias = cleanName(r.line(6));
  std::optional<double> time = r.real(9, "minutes left");
  // WWIV puts the seconds left on this line.
  const bool seconds = lower(r.line(4)).starts_with("wwiv");
  if (time) d.secondsLeft = saneSeconds(seconds ? *time : *time * 60);
  std::optional<long long> emulation = r.whole(10, "emulation");
  if (emulation) d.ansi = *emulation == 1 || *emulation == 3 || *emulation == 4;
  if (std::optional<long long> node = r.optionalWhole(11, "node")) d.node = saneCount(*node, 65535);
}

void readDoorSys(Reader& r, DropInfo& d) {
  if (!r.need(26)) return;
  d.account = r.whole(26, "user number");
  d.alias = cleanName(r.line(36));
  if (d.alias.empty()) d.alias = cleanName(r.line(10));
  // Line 18 holds at most 32767 seconds; when the minutes of line 19 say more, they win.
  std::optional<double> seconds = r.real(18, "seconds left");
  std::optional<double> minutes = r.real(19, "minutes left");
  if (seconds && minutes) {
    // A caller with 600 minutes has 32767 on the seconds line and gets 600 * 60 = 36000. Below
    // that mark the seconds count alone, as they are finer than whole minutes.
    d.secondsLeft = saneSeconds(*seconds >= 32767 ? std::max(*seconds, *minutes * 60) : *seconds);
  }
  d.ansi = upperCase(r.line(20)) == "GR";
  if (std::optional<long long> node = r.optionalWhole(4, "node")) d.node = saneCount(*node, 65535);
  if (std::optional<long long> rows = r.optionalWhole(21, "page length"))
    d.rows = saneCount(*rows, 255);
}

// The node in the name DORINFOn.DEF: 1-9, then A-Z for 10-35; 0 (unknown) for anything else.
int dorInfoNode(std::string_view fileName) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string name = lower(fileName.substr(fileName.find_last_of('/') + 1));
  // A length of 12 leaves exactly one character between "dorinfo" and ".def", which is the one at
  // index 7.
  if (name.size() != 12 || !name.starts_with("dorinfo") || !name.ends_with(".def")) return 0;
  char n = name[7];
  if (n >= '1' && n <= '9') return n - '0';
  // The name is in lower case by now; 'b' gives 11.
  if (n >= 'a' && n <= 'z') return n - 'a' + 10;
  return 0;
}

// No account is read from this layout, so that field keeps its default. The node comes from the
// file name, and is 0 when the file was recognised by its content under some other name.
void readDorInfo(Reader& r, DropInfo& d, std::string_view fileName) {
  if (!r.need(12)) return;
  std::string first(r.line(7));
  std::string last(r.line(8));
  // First and last name stand on separate lines; the blank put between them becomes the "_" of the
  // alias.
  d.alias = cleanName(last.empty() ? first : first + " " + last);
  // Any mark other than "0" or a blank line counts as ANSI.
  d.ansi = r.line(10) != "0" && !r.line(10).empty();
  if (std::optional<double> minutes = r.real(12, "minutes left"))
    d.secondsLeft = saneSeconds(*minutes * 60);
  d.node = dorInfoNode(fileName);
}

void readChainTxt(Reader& r, DropInfo& d) {
  if (!r.need(16)) return;
  d.account = r.whole(1, "user number");
  d.alias = cleanName(r.line(2));
  if (d.alias.empty()) d.alias = cleanName(r.line(3));
  if (std::optional<long long> cols = r.optionalWhole(9, "columns"))
    d.columns = saneCount(*cols, 255);
  if (std::optional<long long> rows = r.optionalWhole(10, "rows")) d.rows = saneCount(*rows, 255);
  d.ansi = r.line(14) == "1";
  // This line already holds seconds, so it is not multiplied by 60.
  if (std::optional<double> seconds = r.real(16, "seconds left"))
    d.secondsLeft = saneSeconds(*seconds);
}

// Accepts "COM", at least one digit and an optional colon, with nothing after it: "COM1:" and
// "com0" pass, "COM" and "COM1:x" do not.
bool isComLine(std::string_view s) {
  std::string l = lower(trim(s));
  if (!l.starts_with("com") || l.size() < 4) return false;
  size_t i = 3;
  while (i < l.size() && l[i] >= '0' && l[i] <= '9') ++i;
  return i > 3 && (i == l.size() || (i + 1 == l.size() && l[i] == ':'));
}

// The port lines are tried first, then the number of lines tells the two numeric layouts apart. A
// file that starts with "1" is taken as DOOR32.SYS with 10 to 13 lines and as CHAIN.TXT with 16 or
// more; with 14 or 15 it stays unknown.
std::optional<DropKind> kindFromContent(std::string_view bytes) {
  std::vector<std::string_view> lines = splitLines(bytes);
  auto at = [&](size_t n) { return n <= lines.size() ? trim(lines[n - 1]) : std::string_view(); };
  if (isComLine(at(1))) return DropKind::kDoorSys;
  if (isComLine(at(4)) && upperCase(at(5)).find("BAUD") != std::string::npos)
    return DropKind::kDorInfo;
  const std::string_view first = at(1);
  if ((first == "0" || first == "1" || first == "2") && lines.size() >= 10 && lines.size() <= 13) {
    return DropKind::kDoor32;
  }
  if (lines.size() >= 16 && parseWholeNumber(first, NumberForm::kDecimal))
    return DropKind::kChainTxt;
  return std::nullopt;
}

}  // namespace

const char* dropKindName(DropKind kind) {
  switch (kind) {
    case DropKind::kDoor32:
      return "DOOR32.SYS";
    case DropKind::kDoorSys:
      return "DOOR.SYS";
    case DropKind::kDorInfo:
      return "DORINFOn.DEF";
    case DropKind::kChainTxt:
      return "CHAIN.TXT";
  }
  return "drop file";
}

// Looks only at the part after the last slash and ignores case.
std::optional<DropKind> dropKindFromName(std::string_view fileName) {
  std::string name = lower(fileName.substr(fileName.find_last_of('/') + 1));
  if (name == "door32.sys") return DropKind::kDoor32;
  if (name == "door.sys") return DropKind::kDoorSys;
  if (name == "chain.txt") return DropKind::kChainTxt;
  if (name.size() == 12 && name.starts_with("dorinfo") && name.ends_with(".def")) {
    return DropKind::kDorInfo;
  }
  return std::nullopt;
}

DropResult readDropFile(std::string_view fileName, std::string_view bytes) {
  DropResult result;
  std::optional<DropKind> kind = dropKindFromName(fileName);
  // A known name settles the layout even when the content looks like another one.
  if (!kind) kind = kindFromContent(bytes);
  if (!kind) {
    result.error = "is none of DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or CHAIN.TXT";
    return result;
  }
  DropInfo d;
  d.kind = *kind;
  Reader r(bytes);
  switch (*kind) {
    case DropKind::kDoor32:
      readDoor32(r, d);
      break;
    case DropKind::kDoorSys:
      readDoorSys(r, d);
      break;
    case DropKind::kDorInfo:
      readDorInfo(r, d, fileName);
      break;
    case DropKind::kChainTxt:
      readChainTxt(r, d);
      break;
  }
  // The record may be partly filled at this point and is dropped. The layout's name goes in front
  // of the error, as in "DOOR.SYS has 3 lines, needs at least 26".
  if (!r.error().empty()) {
    result.error = std::string(dropKindName(*kind)) + " " + r.error();
    return result;
  }
  result.info = d;
  return result;
}

}  // namespace krm
