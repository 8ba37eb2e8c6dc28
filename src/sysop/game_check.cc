/*
 * Examines the bytes of a game's files, already read by the caller, and lists what would stop the
 * game, be misread by it or act oddly in play. checkGame runs the checks one after another, each
 * adding to one list of findings, so the order of calls is the order of the report. A finding says
 * where the trouble is, what it does and how to mend it. State files must pass the presence and
 * size check before their contents are decoded, since the decoding relies on full records. The
 * roster that is parsed on the way also serves the check of the login accounts.
 */
#include "sysop/game_check.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "base/whole_number.h"
#include "login/account_range.h"
#include "login/accounts.h"
#include "robots/roster.h"
#include "sim/systems.h"
#include "state/codecs.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "sysop/bulletin.h"
#include "sysop/standings.h"

namespace krm::sysop {

namespace {

constexpr size_t kSettingsLineMax = 255;  // what the game reads of a settings line
constexpr size_t kNameTypedMax = 20;      // what a commander can type
// Ctrl-Z, the DOS end-of-text mark. Both line scanners below stop at it, so whatever follows it is
// neither split into lines nor counted.
constexpr char kEndOfText = 26;
constexpr const char* kRestore = "restore it from a backup, or start a new game with krm-newgame";

using Findings = std::vector<Finding>;

std::string num(long long v) {
  return std::to_string(v);
}

std::string at(int x, int y) {
  return "(" + num(x) + ", " + num(y) + ")";
}

// A bounded, printable quotation of bytes from a file.
std::string quoted(std::string_view text) {
  // The cut comes before shownName, so the bound of 24 counts bytes of the file, however they are
  // shown.
  std::string shown = shownName(text.substr(0, 24), false);
  if (text.size() > 24) shown += "...";
  return "\"" + shown + "\"";
}

// ---- settings ------------------------------------------------------------------------------

// A range that the game can use, and what it makes of a value below or above it.
struct Limit {
  // first to last is an inclusive run of settings, so one row can cover neighbours that share a
  // rule. The values are line numbers of the settings file, which is how checkLimits compares
  // them.
  Setting first;
  Setting last;
  // Both ends are allowed values; a hi of kNone means there is no upper end.
  int lo;
  int hi;
  // These texts follow the colon in the finding. A side that no value can reach has an empty text.
  const char* below;
  const char* above;
};

// Stands in the hi column for "no upper limit"; checkLimits tests for it before comparing, and it
// changes the wording to "N or more".
constexpr int kNone = INT_MAX;
constexpr const char* kLow8 = "the game keeps its low 8 bits";
constexpr const char* kDamageKind =
    "the game takes its low 8 bits as a damage kind: 241-253 act as a wall collision, 254 as a "
    "mine, 255 destroys the base";

// Ten bases 76 km or more apart cannot fit the 179 x 178 km placement area at all.
constexpr int kBaseSpacingMax = 75;

// The order of rows counts, because checkLimits stops at the first row a value breaks. The start
// levels have two rows: 300 or -1 is caught by the 0 to 255 row, while 1 passes that one and is
// caught by the next, which asks for 2 or more. A row with INT_MIN as lo has no lower limit.
constexpr std::array<Limit, 17> kLimits = {{
    {Setting::minPlayers, Setting::minPlayers, 1, 10,
     "the game counts as started with no commander at all", "the game never starts"},
    {Setting::baseSpacing, Setting::baseSpacing, INT_MIN, kBaseSpacingMax, "",
     "ten bases cannot be placed that far apart, so krm-init refuses to start a game"},
    {Setting::muzzleSpeedFactor, Setting::muzzleSpeedFactor, 1, kNone,
     "shells land on or beside the tank that fires them", ""},
    {Setting::topSpeed, Setting::topSpeed, 1, 99, "no tank can be ordered to move",
     "the speed entry takes two digits, so it acts as 99"},
    {Setting::speedIncreaseMax, Setting::speedIncreaseMax, 1, kNone, "a tank can never speed up",
     ""},
    {Setting::speedDecreaseMax, Setting::speedDecreaseMax, 1, kNone, "a tank can never slow down",
     ""},
    {Setting::shellsMax, Setting::minesMax, 0, 255, "a resupply empties the store",
     "the store holds 8 bits: a reset gives the low 8 bits and resupply fills to 255"},
    {Setting::riscsMax, Setting::riscsMax, 0, kNone, "no rocket can be launched", ""},
    {Setting::shellsResupply, Setting::riscsResupply, 0, kNone, "a resupply takes stores away", ""},
    {Setting::gunHeatLimit, Setting::gunHeatLimit, 0, kNone, "the gun never fires", ""},
    {Setting::blastRadiusShell, Setting::blastRadiusShell, 1, kNone,
     "a shell harms only a tank on its own cell", ""},
    {Setting::blastRadiusMissile, Setting::blastRadiusMissile, 1, kNone,
     "a base missile harms only a tank on its own cell and destroys no base", ""},
    {Setting::shellDamage00, Setting::missileDamage90, 0, 240, kDamageKind, kDamageKind},
    {Setting::initCannon, Setting::initMineDropper, 0, 255, kLow8, kLow8},
    {Setting::initCannon, Setting::initMineDropper, 2, kNone,
     "every tank starts the game with this system out of action", ""},
    {Setting::baseRepairTenths, Setting::baseRepairTenths, 1, kNone,
     "a repair order at the base repairs nothing and uses up the day's order", ""},
    {Setting::maxCannon, Setting::maxMineDropper, 1, 255,
     "the status shows levels against a full level of 1 (1000% for level 10)",
     "repairs stop at 255, the top of a level"},
}};

std::string settingWhere(int k) {
  // k is both the line number and the number of the setting, counted from 1.
  return std::string(kSettingsFile) + " line " + num(k) + " (" + std::string(settingName(k)) + ")";
}

// The lines as the sysop wrote them: ended by CR LF, LF or CR, up to the end of the text.
std::vector<std::string> physicalLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  // Tells an unfinished last line from none: "5{" without a line end still counts as a line, but
  // text that ends in CR LF does not add an empty one.
  bool open = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kEndOfText) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line and
      // shift the number of each setting after it.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// The 1-based line of the first LF that does not follow a CR, and how many there are.
std::pair<int, int> bareLineFeeds(std::string_view bytes) {
  int first = 0;
  int count = 0;
  int line = 1;
  for (size_t i = 0; i < bytes.size() && bytes[i] != kEndOfText; ++i) {
    if (bytes[i] == '\n') {
      // The test for i == 0 keeps the look back at the previous byte inside the text.
      if (i == 0 || bytes[i - 1] != '\r') {
        if (count++ == 0) first = line;
      }
      ++line;
    } else if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) {
      // A CR alone ends a line too. One followed by LF is left to the LF branch, so the pair
      // counts once and the numbers agree with physicalLines.
      ++line;
    }
  }
  return {first, count};
}

// The value of one line as the sysop meant it, or a finding when the game reads it as 0.
std::optional<long long> settingValue(const std::string& fullLine, int k, Findings& out) {
  // A "{" beyond the 255 characters the game reads is as good as absent, so the line is cut before
  // the search.
  const std::string line = fullLine.substr(0, kSettingsLineMax);
  const size_t brace = line.find('{');
  const std::string where = settingWhere(k);
  const char* write = "write the value directly before a \"{\"";
  if (brace == std::string::npos) {
    out.push_back({where, "has no \"{\", so the game reads 0", write});
    return std::nullopt;
  }
  const std::string_view text = std::string_view(line).substr(0, brace);
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    out.push_back({where, "has no value before the \"{\", so the game reads 0", write});
    return std::nullopt;
  }
  const NumberScan scan = scanWholeNumber(text);
  if (scan.ok) return scan.value;
  // Tries again without the trailing blanks, to tell a good number with a blank behind it from
  // text that is no number. For "12 {" the text is "12 " and the trimmed part "12". Text of tabs
  // alone has no last non-blank: npos + 1 wraps to 0 and an empty piece is scanned.
  const size_t end = text.find_last_not_of(" \t");
  if (scanWholeNumber(text.substr(0, end + 1)).ok) {
    out.push_back({where, "a blank stands between the value and the \"{\", so the game reads 0",
                   "remove the blank"});
  } else {
    out.push_back({where, quoted(text) + " is not a whole number, so the game reads 0",
                   "write digits (or $ and hexadecimal digits) directly before the \"{\""});
  }
  return std::nullopt;
}

void checkLimits(int k, long long value, Findings& out) {
  if (value < INT16_MIN || value > INT16_MAX) {
    // The game holds a setting in 16 bits and stops at the ends of that range: 40000 is read as
    // 32767. The return below means such a value gets this finding alone, even if 32767 breaks a
    // row of kLimits too.
    const long long kept = std::clamp<long long>(value, INT16_MIN, INT16_MAX);
    out.push_back({settingWhere(k),
                   num(value) + " is beyond -32768..32767, so the game reads " + num(kept),
                   "write a value within that range"});
    return;
  }
  for (const Limit& l : kLimits) {
    // A setting can match several rows or none; with none, any 16-bit value passes.
    if (k < static_cast<int>(l.first) || k > static_cast<int>(l.last)) continue;
    const bool low = value < l.lo;
    const bool high = l.hi != kNone && value > l.hi;
    if (!low && !high) continue;
    const std::string range =
        l.hi == kNone ? num(l.lo) + " or more" : num(l.lo) + " to " + num(l.hi);
    out.push_back({settingWhere(k),
                   num(value) + " is " + (low ? "below " : "above ") + range + ": " +
                       (low ? l.below : l.above),
                   "use " + range});
    return;  // one finding per line is enough
  }
}

void checkSettings(const FileBytes& f, Findings& out) {
  if (!f.present) {
    // An empty problem means the file is not there; otherwise it says why an existing file could
    // not be read. The other files are told apart in the same way.
    out.push_back({kSettingsFile,
                   f.problem.empty() ? "missing; the door and krm-init stop with error 2"
                                     : "cannot be read (" + f.problem + ")",
                   f.problem.empty()
                       ? "copy the shipped tankcfg.cfg (share/krm/tankcfg.cfg) into the game"
                       : "give the door's user read access to it"});
    return;
  }
  // Bare LFs do not end the check: physicalLines splits at them as well, so each value is still
  // judged on the line where the sysop sees it.
  const auto [firstBare, bare] = bareLineFeeds(f.bytes);
  if (bare > 0) {
    out.push_back({std::string(kSettingsFile) + " line " + num(firstBare),
                   "ends in LF alone (" + num(bare) + (bare == 1 ? " line does" : " lines do") +
                       "); the game ends a line only at CR, joins it with the next line and "
                       "reads the settings after it as 0",
                   "give every line CR LF line ends (unix2dos tankcfg.cfg)"});
  }
  const std::vector<std::string> lines = physicalLines(f.bytes);
  // Index 0 stays unused, so the index is the line number. An entry without a value is a line that
  // is missing or that settingValue has already reported.
  std::array<std::optional<long long>, kSettingCount + 1> values{};
  // Lines past the last setting are not looked at.
  for (int k = 1; k <= kSettingCount && static_cast<size_t>(k) <= lines.size(); ++k) {
    values[k] = settingValue(lines[k - 1], k, out);
    if (values[k]) checkLimits(k, *values[k], out);
  }
  for (const TankSystem& s : kTankSystems) {
    const int init = static_cast<int>(s.resetLevel);
    const int full = static_cast<int>(s.fullLevel);
    // Compares start and full level only when both fit the 8-bit ranges, since a level outside
    // them has had its own finding. A start level of 12 against a full level of 10 is reported, as
    // it shows 120%. One below 0 cannot exceed a full level of at least 1.
    if (values[init] && values[full] && *values[init] > *values[full] && *values[init] <= 255 &&
        *values[full] >= 1 && *values[full] <= 255) {
      out.push_back({settingWhere(init),
                     num(*values[init]) + " is above the full level " + num(*values[full]) +
                         " of line " + num(full) + ", so new tanks show more than 100%",
                     "use at most " + num(*values[full])});
    }
  }
  // Being short of lines guarantees that have + 1 is a real setting to name. With 54 lines the
  // text says that settings 55 to 56 read as 0.
  if (lines.size() < static_cast<size_t>(kSettingCount)) {
    const int have = static_cast<int>(lines.size());
    out.push_back({kSettingsFile,
                   "has " + num(have) + (have == 1 ? " line" : " lines") + ", so settings " +
                       num(have + 1) + " to 56 (" + std::string(settingName(have + 1)) +
                       " on) read as 0",
                   "add the missing lines from the shipped tankcfg.cfg"});
  }
}

// ---- state files ---------------------------------------------------------------------------

const char* whenNeeded(std::string_view name) {
  // Words for the two files that are needed at a particular moment; any other state file gets the
  // general sentence.
  if (name == std::string_view(kDateFile)) return "the door stops at the start of every visit";
  if (name == std::string_view(kStrikeListFile)) return "the strikes view (key *) stops the visit";
  return "the door stops every visit";
}

// Presence and size; true when the contents can be checked.
bool checkFilePresence(const FileBytes& f, Findings& out) {
  if (!f.present) {
    if (!f.problem.empty()) {
      out.push_back({f.name, "cannot be read (" + f.problem + ")",
                     "make it a regular file that the door's user can read and write"});
    } else if (f.name == std::string_view(kResultFile)) {
      out.push_back({f.name,
                     "missing; callers see \"File not found.\" in place of the day's results",
                     "create it empty (the next daily turn writes it)"});
    } else {
      out.push_back(
          {f.name, std::string("missing; ") + whenNeeded(f.name) + " with error 2", kRestore});
    }
    return false;
  }
  const size_t want = fixedFileSize(f.name);
  // A size of 0 means that the file has no fixed length, so there is nothing to compare.
  if (want == 0) return true;
  // Both sizes must reach the full length: f.size is the file's own, f.bytes what is held of it.
  // The checks index into f.bytes without further tests, so a short one has to stop here.
  if (f.size < want || f.bytes.size() < want) {
    out.push_back({f.name,
                   num(static_cast<long long>(std::min<uint64_t>(f.size, f.bytes.size()))) +
                       " bytes, shorter than the " + num(want) + " its records need; " +
                       whenNeeded(f.name) + " with error 100",
                   kRestore});
    return false;
  }
  // Extra bytes are reported but do not prevent the check, because the records at the front are
  // complete.
  if (f.size > want) {
    out.push_back(
        {f.name,
         num(static_cast<long long>(f.size)) + " bytes, longer than the " + num(want) +
             " of its records; the game reads only the first " + num(want),
         "make sure it belongs to this game; the next save of it writes " + num(want) + " bytes"});
  }
  return true;
}

const uint8_t* raw(const FileBytes& f) {
  // Unsigned bytes keep codes above 127 from turning negative. The pointer carries no length and
  // is good only while f keeps its bytes; callers depend on checkFilePresence having accepted the
  // size.
  return reinterpret_cast<const uint8_t*>(f.bytes.data());
}

bool offArena(int x, int y) {
  return !insideArena(x, y);
}

// Codes that no program ever writes into the arena.
bool impossibleCode(uint8_t code) {
  // 30 passes, 31 and 127 do not, and 128 passes again.
  return code == 0 || (code > 30 && code < 128);
}

void checkPlayers(const FileBytes& f, Findings& out) {
  GameState g;
  decodePlayersFile(f.bytes, g);
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const PlayerRecord& p = g.players[k];
    const std::string where = "players.tnk slot " + num(k);
    if (p.accountId < 0) {
      out.push_back({where,
                     "holds the account " + num(p.accountId) +
                         ", which no caller has: the slot is neither free nor held",
                     kRestore});
    }
    // Compares with the lower slots and stops at the first match, so an account in slots 2, 5 and
    // 7 gives findings for 5 and 7, both naming 2. Free slots share the account 0, which is why
    // the loop runs only for positive numbers.
    for (int j = 1; j < k && p.accountId > 0; ++j) {
      if (g.players[j].accountId == p.accountId) {
        out.push_back({where,
                       "holds the account " + num(p.accountId) + " of slot " + num(j) +
                           " too; that caller always gets slot " + num(j) +
                           " and this one is never played",
                       kRestore});
        break;
      }
    }
    // An x of 0 means that no tank stands on the map, so y is not judged then. The base below is
    // treated alike.
    if (p.tankX != 0 && offArena(p.tankX, p.tankY)) {
      out.push_back({where, "its tank stands off the arena at " + at(p.tankX, p.tankY), kRestore});
    }
    if (p.baseX != 0 && offArena(p.baseX, p.baseY)) {
      out.push_back({where, "its base stands off the arena at " + at(p.baseX, p.baseY), kRestore});
    }
    // This byte matters only with a tank on the map, hence the same test of x.
    if (p.tankX != 0 && impossibleCode(p.groundUnderTank)) {
      out.push_back({where,
                     "the ground under its tank has the map code " + num(p.groundUnderTank) +
                         ", which cannot occur; the tank leaves it behind when it moves",
                     kRestore});
    }
    if (p.heading < 0 || p.heading > 359 || p.turretRotation < 0 || p.turretRotation > 359) {
      out.push_back({where,
                     "course " + num(p.heading) + " or turret rotation " + num(p.turretRotation) +
                         " lies outside 0..359",
                     kRestore});
    }
  }
}

void checkStrikes(const FileBytes& f, Findings& out) {
  GameState g;
  decodeShellFile(f.bytes, g);
  for (int k = 1; k <= kStrikeSlots; ++k) {
    const ShellRecord& s = g.strikes[k];
    // Owner 0 marks an unused strike, whose other fields mean nothing. Of a used one just the
    // first fault is reported, in the order owner, kind, place.
    if (s.owner == 0) continue;
    const std::string where = "shell.tnk strike " + num(k);
    if (s.owner > kPlayerSlots) {
      out.push_back({where, "belongs to player " + num(s.owner) + ", who cannot exist", kRestore});
    } else if (s.kind < kStrikeShell || s.kind > kStrikeDestruct) {
      out.push_back({where, "has the kind " + num(s.kind) + ", which is no strike", kRestore});
    } else if (offArena(s.x, s.y)) {
      out.push_back({where, "lands off the arena at " + at(s.x, s.y), kRestore});
    }
  }
}

void checkMessages(const FileBytes& f, Findings& out) {
  const uint8_t* b = raw(f);
  for (int k = 1; k <= kMessageSlots; ++k) {
    // Records lie end to end from message 1 at offset 0. Byte 0 is the recipient, byte 1 the
    // sender and byte 2 the length of the text.
    const uint8_t* m = b + kMessageRecordSize * (k - 1);
    // A recipient of 0 marks a free message slot.
    if (m[0] == 0) continue;
    const std::string where = "message.tnk message " + num(k);
    if (m[0] > kPlayerSlots) {
      out.push_back({where,
                     "is for player " + num(m[0]) +
                         ", who cannot exist, so it is never delivered and keeps its slot",
                     kRestore});
    } else if (m[1] == 0 || m[1] > kPlayerSlots) {
      out.push_back({where, "comes from player " + num(m[1]) + ", who cannot exist", kRestore});
    } else if (m[2] > kMessageTextMax) {
      out.push_back(
          {where, "has a text length of " + num(m[2]) + ", above 80; the game shows 80", kRestore});
    }
  }
}

void checkMap(const FileBytes& f, Findings& out) {
  const uint8_t* b = raw(f);
  long count = 0;
  int firstX = 0;
  int firstY = 0;
  uint8_t firstCode = 0;
  for (int x = 1; x <= kArenaSize; ++x) {
    for (int y = 1; y <= kArenaSize; ++y) {
      // The map is stored by x first: (1, 1) is byte 0, (1, 2) is byte 1 and (2, 1) is byte
      // kArenaSize.
      const uint8_t code = b[kArenaSize * (x - 1) + (y - 1)];
      if (!impossibleCode(code)) continue;
      // A damaged map may hold thousands of bad cells, so they are counted and make one finding.
      // The cell it names has the lowest x, and among those the lowest y.
      if (count++ == 0) {
        firstX = x;
        firstY = y;
        firstCode = code;
      }
    }
  }
  if (count > 0) {
    out.push_back({kMapFile,
                   num(count) + (count == 1 ? " cell holds" : " cells hold") +
                       " a code that cannot occur (the first: " + num(firstCode) + " at " +
                       at(firstX, firstY) + "); codes are 1-30 and 176-178",
                   kRestore});
  }
}

void checkDate(const FileBytes& f, Findings& out) {
  const int16_t day = decodeDateFile(f.bytes);
  // The file holds a day without a month, so 31 passes at any time of the year.
  if (day < 1 || day > 31) {
    out.push_back({kDateFile,
                   "holds the day " + num(day) +
                       ", which is no day of the month; the next visit runs a daily turn",
                   "nothing is lost; write the day of the last turn if that turn must not run"});
  }
}

void checkStrikeList(const FileBytes& f, Findings& out) {
  const uint8_t* b = raw(f);
  for (int k = 1; k <= kStrikeSlots; ++k) {
    // Two bytes for each strike, x and then y: strike 3 is in bytes 4 and 5.
    const int x = b[2 * (k - 1)];
    const int y = b[2 * (k - 1) + 1];
    // The pair 0, 0 is an empty entry; if just one of the two is 0 the place is still checked.
    if ((x != 0 || y != 0) && offArena(x, y)) {
      out.push_back({"result2.tnk strike " + num(k),
                     "lies off the arena at " + at(x, y) + ", which the strikes view shows as is",
                     "set it to 0, 0; the next daily turn rewrites the file"});
    }
  }
}

void checkNames(const FileBytes& f, Findings& out) {
  const auto [firstBare, bare] = bareLineFeeds(f.bytes);
  if (bare > 0) {
    out.push_back({"names.tnk line " + num(firstBare),
                   "ends in LF alone; the game ends a line only at CR, so it takes the names "
                   "after it for part of this one",
                   "give every line CR LF line ends (unix2dos names.tnk)"});
    // With a bare LF the lines no longer match the slots as the game sees them, so judging single
    // names would mislead until the line ends are mended.
    return;
  }
  const std::vector<std::string> names = splitTextLines(f.bytes, 255);
  for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kPlayerSlots); ++i) {
    const std::string where = "names.tnk line " + num(static_cast<long long>(i) + 1);
    // shownName changes what cannot be shown, so a name that comes back different holds such
    // bytes. The length is looked at only when the name passes this test.
    if (shownName(names[i], false) != names[i]) {
      out.push_back({where, "holds bytes that no caller can type, and that reach every caller",
                     "retype the name with letters, digits and punctuation"});
    } else if (names[i].size() > kNameTypedMax) {
      out.push_back({where,
                     "holds a name of " + num(static_cast<long long>(names[i].size())) +
                         " characters, longer than the 20 a commander can type",
                     "shorten it to 20 characters"});
    }
  }
}

void checkSave(const SaveLeftovers& save, Findings& out) {
  // A complete marker means that the save counts as done, and its new files have taken the place
  // of the old ones in what is checked. A marker that exists but is not complete counts for
  // nothing.
  if (save.markerComplete) {
    out.push_back({kCommitMarker,
                   "a save was interrupted after it had happened; its new files are checked "
                   "here in place of the old ones",
                   "nothing is lost: the next visit (or krm-init) finishes the save"});
  } else if (save.marker) {
    out.push_back({kCommitMarker, "a save marker that is not whole or not ours",
                   "the next visit removes it and keeps the state files as they are"});
  }
  if (save.markerTemp) {
    out.push_back({kCommitMarkerTemp, "a save was interrupted before it happened",
                   "the next visit drops its new files and keeps the state as it was"});
  }
  // With a complete marker the new files are part of a valid save. Without one they are leftovers,
  // and each is named in a finding of its own.
  if (!save.markerComplete) {
    for (const std::string& name : save.newFiles) {
      out.push_back({name, "left by a save that never happened",
                     "the next visit removes it and keeps the state as it was"});
    }
  }
}

void checkConfig(const FileBytes& f, Findings& out) {
  if (!f.present) {
    // krm.conf is optional: a missing one is no finding, an unreadable one is.
    if (!f.problem.empty()) {
      out.push_back({kConfigFile, "cannot be read (" + f.problem + ")",
                     "make it a regular file that the door's user can read, or remove it"});
    }
    return;
  }
  // Two readers go over the same bytes, one for the bulletin lines and one for the login's account
  // range, and each reports its own problems.
  for (const ConfigProblem& p : parseBulletinConfig(f.bytes).problems) {
    out.push_back({std::string(kConfigFile) + " line " + num(p.line),
                   p.text + ", so the door skips it",
                   "write bulletin-text, bulletin-ansi or bulletin-json = FILE"});
  }
  const login::AccountRangeSetting range = login::parseAccountRange(f.bytes);
  if (range.problemLine != 0) {
    out.push_back(
        {std::string(kConfigFile) + " line " + num(range.problemLine),
         std::string(login::kLoginAccountsKey) + " " + range.problem +
             ", so the game keeps the login's accounts " + login::rangeText(range.range),
         std::string("write ") + login::kLoginAccountsKey +
             " = LOW-HIGH, with 1 <= LOW <= HIGH <= " + num(login::kHighestLoginAccount)});
  }
}

// ---- computer commanders and accounts ------------------------------------------------------

// A reader's own words about a line, printable and bounded: the line may hold any bytes.
std::string shownProblem(std::string_view text) {
  // A larger bound than in quoted, because this is a sentence of a reader with part of the line in
  // it.
  constexpr size_t kMost = 100;
  std::string shown = shownName(text.substr(0, kMost), false);
  if (text.size() > kMost) shown += "...";
  return shown;
}

// The slots of players.tnk when it can be read whole; empty otherwise (its own finding says
// why).
std::optional<GameState> playersOf(const GameFiles& files) {
  const FileBytes& f = files.file(kPlayersFile);
  // Silent on purpose: checkFilePresence has already reported a missing or short file. Callers
  // leave out their comparison with the slots when they get no state.
  if (!f.present || f.bytes.size() < kPlayersFileSize) return std::nullopt;
  GameState g;
  decodePlayersFile(f.bytes, g);
  return g;
}

// The slot whose computer commander has this account number; 0 for any other number.
int robotSlotOf(long long account) {
  // The account is kRobotAccountBase plus the slot, so base + 3 gives 3. The base itself, a
  // caller's lower number or anything past the last slot gives 0.
  const long long slot = account - kRobotAccountBase;
  return slot >= 1 && slot <= kPlayerSlots ? static_cast<int>(slot) : 0;
}

// robots.cfg as the daily turn reads it, against the slots that hold its accounts.
RobotRoster checkRoster(const GameFiles& files, Findings& out) {
  const FileBytes& f = files.roster;
  if (!f.present) {
    if (!f.problem.empty()) {
      out.push_back({kRobotsFile, "cannot be read (" + f.problem + ")",
                     "make it a regular file that the door's user can read, or remove it"});
    }
    // Without a readable robots.cfg the accounts are checked against an empty roster.
    return {};
  }
  const RobotRoster roster = parseRoster(f.bytes);
  for (const std::string& p : roster.problems) {
    out.push_back({kRobotsFile, shownProblem(p) + ", so no computer commander plays by it",
                   "write SLOT LEVEL on|off: each slot 1 to 10 once, the level easy or normal"});
  }
  const std::optional<GameState> g = playersOf(files);
  // The roster still goes back to the caller, since the check of the accounts needs it even when
  // the slots cannot be read.
  if (!g) return roster;
  // Compares in two directions. This loop takes the listed commanders and looks for their seats;
  // the second takes the slots and looks for computer commanders that no line lists.
  for (const RobotEntry& e : roster.entries) {
    if (seated(*g, e)) continue;
    const int16_t held = g->players[e.slot].accountId;
    // The first half of a sentence that ends in "by" and the expected account: "is free, not held
    // by" or "is held by the account 1005, not by".
    const std::string holder =
        held == 0 ? "is free, not held" : "is held by the account " + num(held) + ", not";
    out.push_back({std::string(kRobotsFile) + " slot " + num(e.slot),
                   "players.tnk slot " + num(e.slot) + " " + holder + " by " +
                       num(robotAccount(e.slot)) + ", so this computer commander does not play",
                   "remove its line (krm-sysop robots add seats a new one in a free slot)"});
  }
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const int16_t held = g->players[k].accountId;
    // The commander's own slot comes from its account number and may differ from k, the slot that
    // holds it; the finding names both.
    const int slot = robotSlotOf(held);
    if (slot == 0 || isRobotAccount(roster, held)) continue;
    out.push_back({"players.tnk slot " + num(k),
                   "holds the account " + num(held) + " of the computer commander of slot " +
                       num(slot) + ", which robots.cfg does not list, so its tank stays idle",
                   "add the line \"" + num(slot) +
                       " normal on\" to robots.cfg, or restore players.tnk from a backup"});
  }
  return roster;
}

// The login's accounts against the BBS's user numbers: an account outside the login's range is
// a number a BBS may hand the door, and a slot held by a number of the range that no account
// has was taken by a BBS caller (or its account was removed).
void checkAccountRange(const GameFiles& files, const std::vector<login::Account>& accounts,
                       Findings& out) {
  using namespace login;
  const AccountRange range = parseAccountRange(files.config.bytes).range;
  const std::string rangeName = "the login's accounts " + rangeText(range);
  for (size_t i = 0; i < accounts.size(); ++i) {
    const Account& a = accounts[i];
    if (range.holds(a.number)) continue;
    out.push_back({std::string(kAccountsFile) + " line " + num(static_cast<long long>(i) + 2),
                   a.name + " has the account " + num(a.number) + ", outside " + rangeName +
                       ", so a BBS caller with user number " + num(a.number) + " plays as " +
                       a.name,
                   std::string("set ") + kLoginAccountsKey +
                       " in krm.conf to a range that holds every account and no BBS user "
                       "number, or remove the name (krm-sysop accounts remove) and add it "
                       "again"});
  }
  const std::optional<GameState> g = playersOf(files);
  if (!g) return;
  for (int k = 1; k <= kPlayerSlots; ++k) {
    const int16_t held = g->players[k].accountId;
    // Free slots and numbers outside the range are no concern of this check: the login does not
    // hand those out.
    if (held <= 0 || !range.holds(held)) continue;
    if (std::any_of(accounts.begin(), accounts.end(),
                    [&](const Account& a) { return a.number == held; })) {
      continue;
    }
    out.push_back({"players.tnk slot " + num(k),
                   "holds the account " + num(held) + " of " + rangeName +
                       ", which no name of accounts.krm has, so the door now turns that BBS "
                       "caller away and the next registration may take the tank",
                   std::string("set ") + kLoginAccountsKey +
                       " in krm.conf above the BBS's highest user number"});
  }
}

void checkAccounts(const GameFiles& files, const RobotRoster& roster, Findings& out) {
  using namespace login;
  const FileBytes& f = files.accounts;
  if (!f.present && f.problem.empty()) {
    // Without an accounts file the range is still compared with the slots. The list is empty, so
    // each slot that holds a number of the range is reported.
    checkAccountRange(files, {}, out);
    return;
  }
  if (!f.present) {
    if (!f.problem.empty()) {
      out.push_back({kAccountsFile,
                     "cannot be read (" + f.problem + "), so krm-login lets no commander in",
                     "make it a regular file of mode 600 that the login's user can read"});
    }
    return;
  }
  // 077 picks the bits of group and others: 0600 passes, while 0640 leaves 040 and is reported.
  // The check then goes on, as the contents can be judged whatever the mode.
  if ((f.mode & 077) != 0) {
    char mode[16];
    // 07777 drops the file type and keeps the permission bits, at most four octal digits, which
    // fit the buffer with room to spare.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(f.mode & 07777));
    out.push_back({kAccountsFile,
                   std::string("has the mode ") + mode +
                       ", so others than its owner can get at the password hashes",
                   std::string("chmod 600 ") + kAccountsFile});
  }
  // A file above this size is not parsed here, as krm-login does not read it either.
  if (f.size > kMostAccountsBytes) {
    out.push_back({kAccountsFile,
                   num(static_cast<long long>(f.size)) + " bytes, more than the " +
                       num(static_cast<long long>(kMostAccountsBytes)) +
                       " krm-login reads, so it lets no commander in",
                   "restore it from a backup"});
    return;
  }
  const AccountsParse parse = parseAccounts(f.bytes);
  if (!parse.error.empty()) {
    // The reader's error is "line N: what is wrong"; the line goes to WHERE.
    const size_t colon = parse.error.find(": ");
    const bool named = colon != std::string::npos;
    out.push_back({std::string(kAccountsFile) + (named ? " " + parse.error.substr(0, colon) : ""),
                   shownProblem(named ? parse.error.substr(colon + 2) : parse.error) +
                       ", so krm-login reads none of the file and lets no commander in",
                   "mend or remove that line, or restore the file from a backup"});
    // One bad line spoils the whole file for the login, so there are no accounts left to compare.
    return;
  }
  for (size_t i = 0; i < parse.accounts.size(); ++i) {
    const Account& a = parse.accounts[i];
    // A listed computer commander and a login name may not share a number: the door refuses the
    // person who logs in with it.
    if (!isRobotAccount(roster, static_cast<int16_t>(a.number))) continue;
    out.push_back({std::string(kAccountsFile) + " line " + num(static_cast<long long>(i) + 2),
                   a.name + " has the account " + num(a.number) +
                       " of the computer commander of slot " + num(robotSlotOf(a.number)) +
                       ", so the door turns " + a.name + " away",
                   "krm-sysop accounts remove the name, then add it again with another "
                   "--account"});
  }
  checkAccountRange(files, parse.accounts, out);
}

}  // namespace

std::string findingLine(const Finding& f) {
  // The three parts join into one line, so a finding's texts carry no full stop of their own.
  return f.where + ": " + f.problem + "; " + f.fix;
}

std::vector<Finding> checkGame(const GameFiles& files) {
  Findings out;
  // Comes first because it tells whether the later findings speak of the old files or of the new
  // ones of an interrupted save.
  checkSave(files.save, out);
  checkSettings(files.settings, out);
  for (const FileBytes& f : files.state) {
    // This gate protects the decoders below. A file that fails has its finding and is skipped, and
    // the loop goes on with the others.
    if (!checkFilePresence(f, out)) continue;
    // Each content check is chosen by file name. A state file without a line here, such as the
    // results file, is checked for presence and size only.
    if (f.name == std::string_view(kPlayersFile)) checkPlayers(f, out);
    if (f.name == std::string_view(kShellFile)) checkStrikes(f, out);
    if (f.name == std::string_view(kMessageFile)) checkMessages(f, out);
    if (f.name == std::string_view(kMapFile)) checkMap(f, out);
    if (f.name == std::string_view(kNamesFile)) checkNames(f, out);
    if (f.name == std::string_view(kDateFile)) checkDate(f, out);
    if (f.name == std::string_view(kStrikeListFile)) checkStrikeList(f, out);
  }
  checkConfig(files.config, out);
  // The inner call finishes before checkAccounts starts, so findings about robots.cfg stand ahead
  // of those about the accounts.
  checkAccounts(files, checkRoster(files, out), out);
  return out;
}

}  // namespace krm::sysop
