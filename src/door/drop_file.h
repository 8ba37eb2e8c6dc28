// Drop files: what a BBS package writes about the caller before it starts a door.
//
// Four layouts are read; lines may end in LF, CR LF or CR, and a Ctrl-Z ends the file.
// Line numbers below are 1-based.
//
//   DOOR32.SYS    (11 lines) 5 user number, 6 real name, 7 alias, 9 minutes left (WWIV writes
//                 seconds: line 4 starts with "WWIV"), 10 emulation (0 ASCII, 1 ANSI, 2 Avatar,
//                 3 RIP, 4 MaxGfx), 11 node.
//   DOOR.SYS      (52 lines, the old form 31) 4 node, 10 full name, 18 seconds left (at most
//                 32767), 19 minutes left, 20 GR (graphics) / NG / 7E, 21 rows, 26 user number,
//                 36 alias (missing from the old form).
//   DORINFOn.DEF  (12 or 13 lines) 7/8 first and last name, 10 graphics (0 plain, anything else
//                 ANSI), 12 minutes left. No user number; n in the name is the node (1-9, then
//                 A-Z for 10-35).
//   CHAIN.TXT     (WWIV, 30 or more lines) 1 user number, 2 alias, 3 real name, 9 columns,
//                 10 rows, 14 ANSI 1/0, 16 seconds left ("%8ld.00"). No node.
//
// The reader is a pure function of the file's name and bytes; it never fails on any input but
// returns an error text instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krm {

enum class DropKind { kDoor32, kDoorSys, kDorInfo, kChainTxt };

struct DropInfo {
  DropKind kind = DropKind::kDoor32;
  std::optional<long long> account;  // the file's user number (DORINFOn.DEF has none)
  std::string alias;                 // printable bytes only, blanks turned into "_"
  double secondsLeft = 0;            // 0 .. kMaxDropSeconds
  bool ansi = false;
  int node = 0;     // 0 when the file does not say
  int columns = 0;  // 0 when the file does not say
  int rows = 0;     // 0 when the file does not say
};

// A time left above this is taken as this: no BBS hands a door more than a day.
constexpr double kMaxDropSeconds = 86400;
// Longer aliases are cut; the door keeps 25 characters of a name.
constexpr size_t kMaxDropAlias = 25;

struct DropResult {
  std::optional<DropInfo> info;
  std::string error;  // one line, set when info is empty
};

// The kind from the file name (the last path component, any case), or none.
std::optional<DropKind> dropKindFromName(std::string_view fileName);
// Reads a drop file; the kind comes from the name, else from the content.
DropResult readDropFile(std::string_view fileName, std::string_view bytes);

const char* dropKindName(DropKind kind);

}  // namespace krm
