// The check of a game directory: a table of broken directories, each with the line it must
// give, a clean one, and proof that checking writes nothing.
#include "sysop/game_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "state/codecs.h"
#include "sysop/sysop_commands.h"
#include "sysop_game.h"

namespace krm::sysop {
namespace {

using test::GameDir;
using test::SysopGame;

// Every file of a directory with its bytes.
std::map<std::string, std::string> snapshot(const GameDir& dir) {
  // The map sorts by file name, so two snapshots compare equal whatever order the directory was
  // listed in. Only the top level is listed.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    // Some cases put a directory where a file belongs; it is noted by a fixed text because it has
    // no bytes to read.
    files[name] = e.is_regular_file() ? dir.read(name) : "<not a file>";
  }
  return files;
}

// Replaces the text of line k, counted from 1, and keeps its CR LF. For k = 5 the loop passes four
// line ends, so start is the first character of the fifth line. The text must have at least k
// lines that end in CR LF, since the searches are not checked.
std::string withLine(std::string settings, int k, const std::string& text) {
  size_t start = 0;
  for (int i = 1; i < k; ++i) start = settings.find("\r\n", start) + 2;
  const size_t end = settings.find("\r\n", start);
  return settings.replace(start, end - start, text);
}

void editSettingsLine(const GameDir& dir, int k, const std::string& text) {
  dir.write("tankcfg.cfg", withLine(dir.read("tankcfg.cfg"), k, text));
}

// Overwrites one byte and keeps the file's length, so the size checks stay quiet and only the
// content is wrong. The offset counts from 0 and must lie inside the file. In map.tnk the cells
// lie column by column, 200 to a column: offset 200 * 9 + 19 is the cell (10, 20).
void editByte(const GameDir& dir, const std::string& name, size_t offset, uint8_t value) {
  std::string bytes = dir.read(name);
  bytes[offset] = static_cast<char>(value);
  dir.write(name, bytes);
}

// A slot held by the account of a computer commander, as krm-sysop robots add leaves it.
void holdAccount(const GameDir& dir, int slot, int account) {
  // A player record has 39 bytes, and 10 of them make the 390 of the file. Slots count from 1 and
  // the account is the record's first two bytes, low byte first: account 32760 is 0x7FF8, so slot
  // 3 gets 0xF8 at offset 78 and 0x7F at offset 79.
  editByte(dir, "players.tnk", 39 * (slot - 1), static_cast<uint8_t>(account & 0xFF));
  editByte(dir, "players.tnk", 39 * (slot - 1) + 1, static_cast<uint8_t>(account >> 8));
}

// One text in the written form of an argon2id hash serves every account line here, because the
// check is not given a password to compare with it.
constexpr const char* kHash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";

// Builds a whole line of six fields with tabs between them. Cases that need a broken line cut this
// one or write their own.
std::string accountLine(const std::string& name, int account) {
  return name + "\t" + std::to_string(account) + "\topen\t0\t0\t" + kHash + "\n";
}

// The mode is set after the write, so it does not depend on the umask of the process running the
// tests.
void writeAccounts(const GameDir& dir, const std::string& bytes, std::filesystem::perms mode) {
  dir.write("accounts.krm", bytes);
  std::filesystem::permissions(dir / "accounts.krm", mode);
}

// Mode 0600 is what the check asks for, so cases about the content do not also raise the finding
// about the mode.
void writeAccounts(const GameDir& dir, const std::string& bytes) {
  writeAccounts(dir, bytes,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// One row of the table: what names the case in a failure message, damage spoils a whole game that
// has just been written, and line is the text of the finding up to its line end. A new kind of
// finding needs only a new row.
struct BrokenCase {
  const char* what;
  std::function<void(const GameDir&)> damage;
  const char* line;
};

// The table is built at the first call and lives until the program ends, so the reference and the
// pointers into it stay valid. The damage functions capture nothing and work only on the directory
// they are given, so the rows do not depend on their order.
const std::vector<BrokenCase>& brokenCases() {
  static const std::vector<BrokenCase> cases = {
      {"missing players file", [](const GameDir& d) { std::filesystem::remove(d / "players.tnk"); },
       "players.tnk: missing; the door stops every visit with error 2; restore it from a "
       "backup, or start a new game with krm-newgame"},
      {"players file one byte short",
       [](const GameDir& d) { d.write("players.tnk", d.read("players.tnk").substr(0, 389)); },
       "players.tnk: 389 bytes, shorter than the 390 its records need; the door stops every "
       "visit with error 100; restore it from a backup, or start a new game with krm-newgame"},
      {"map file too long", [](const GameDir& d) { d.write("map.tnk", d.read("map.tnk") + "x"); },
       "map.tnk: 40001 bytes, longer than the 40000 of its records; the game reads only the "
       "first 40000; make sure it belongs to this game; the next save of it writes 40000 bytes"},
      {"missing settings", [](const GameDir& d) { std::filesystem::remove(d / "tankcfg.cfg"); },
       "tankcfg.cfg: missing; the door and krm-init stop with error 2; copy the shipped "
       "tankcfg.cfg (share/krm/tankcfg.cfg) into the game"},
      {"settings with LF line ends",
       [](const GameDir& d) {
         std::string s = d.read("tankcfg.cfg");
         // Erasing the CR moves the LF to the position at, and the search goes on from there. Each
         // pass removes one pair, so the loop ends when no CR LF is left.
         for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at)) {
           s.erase(at, 1);
         }
         d.write("tankcfg.cfg", s);
       },
       "tankcfg.cfg line 1: ends in LF alone (56 lines do); the game ends a line only at CR, "
       "joins it with the next line and reads the settings after it as 0; give every line CR LF "
       "line ends (unix2dos tankcfg.cfg)"},
      {"a setting that is no number",
       [](const GameDir& d) { editSettingsLine(d, 5, "6O{topSpeed}"); },
       "tankcfg.cfg line 5 (topSpeed): \"6O\" is not a whole number, so the game reads 0; "
       "write digits (or $ and hexadecimal digits) directly before the \"{\""},
      {"a blank before the brace", [](const GameDir& d) { editSettingsLine(d, 6, "10 {x}"); },
       "tankcfg.cfg line 6 (speedIncreaseMax): a blank stands between the value and the "
       "\"{\", so the game reads 0; remove the blank"},
      {"a line without a brace", [](const GameDir& d) { editSettingsLine(d, 7, "15"); },
       "tankcfg.cfg line 7 (speedDecreaseMax): has no \"{\", so the game reads 0; write the "
       "value directly before a \"{\""},
      {"no commander needed", [](const GameDir& d) { editSettingsLine(d, 2, "0{minPlayers}"); },
       "tankcfg.cfg line 2 (minPlayers): 0 is below 1 to 10: the game counts as started with "
       "no commander at all; use 1 to 10"},
      {"a damage kind beyond 240", [](const GameDir& d) { editSettingsLine(d, 18, "300{x}"); },
       "tankcfg.cfg line 18 (shellDamage00): 300 is above 0 to 240: the game takes its low 8 "
       "bits as a damage kind: 241-253 act as a wall collision, 254 as a mine, 255 destroys the "
       "base; use 0 to 240"},
      {"a value beyond 16 bits", [](const GameDir& d) { editSettingsLine(d, 4, "70000{x}"); },
       "tankcfg.cfg line 4 (muzzleSpeedFactor): 70000 is beyond -32768..32767, so the game "
       "reads 32767; write a value within that range"},
      {"a reset level above the full level",
       [](const GameDir& d) { editSettingsLine(d, 40, "12{initRadar}"); },
       "tankcfg.cfg line 40 (initRadar): 12 is above the full level 10 of line 50, so new tanks "
       "show more than 100%; use at most 10"},
      {"bases too far apart", [](const GameDir& d) { editSettingsLine(d, 3, "90{x}"); },
       "tankcfg.cfg line 3 (baseSpacing): 90 is above -2147483648 to 75: ten bases cannot be "
       "placed that far apart, so krm-init refuses to start a game; use -2147483648 to 75"},
      {"settings cut short",
       [](const GameDir& d) {
         const std::string s = d.read("tankcfg.cfg");
         size_t at = 0;
         for (int i = 0; i < 50; ++i) at = s.find("\r\n", at) + 2;
         d.write("tankcfg.cfg", s.substr(0, at));
       },
       "tankcfg.cfg: has 50 lines, so settings 51 to 56 (maxTracking on) read as 0; add the "
       "missing lines from the shipped tankcfg.cfg"},
      {"a map code that cannot occur",
       [](const GameDir& d) { editByte(d, "map.tnk", 200 * 9 + 19, 77); },
       "map.tnk: 1 cell holds a code that cannot occur (the first: 77 at (10, 20)); codes are "
       "1-30 and 176-178; restore it from a backup, or start a new game with krm-newgame"},
      {"a tank off the arena",
       [](const GameDir& d) { editByte(d, "players.tnk", 39 * 2 + 8, 201); },
       "players.tnk slot 3: its tank stands off the arena at (201, 51); restore it from a "
       "backup, or start a new game with krm-newgame"},
      {"a base off the arena", [](const GameDir& d) { editByte(d, "players.tnk", 39 * 3 + 7, 0); },
       "players.tnk slot 4: its base stands off the arena at (60, 0); restore it from a backup, "
       "or start a new game with krm-newgame"},
      {"two slots of one account",
       [](const GameDir& d) {
         // 0xEA and 0x03 are 1002 with the low byte first, the account slot 2 already has. Slot 9
         // starts at offset 39 * 8 = 312.
         editByte(d, "players.tnk", 39 * 8, 0xEA);
         editByte(d, "players.tnk", 39 * 8 + 1, 0x03);
       },
       "players.tnk slot 9: holds the account 1002 of slot 2 too; that caller always gets slot "
       "2 and this one is never played; restore it from a backup, or start a new game with "
       "krm-newgame"},
      {"a strike off the arena",
       [](const GameDir& d) {
         // Strike records have 10 bytes, so 10 * 3 is the start of the fourth. The landing point
         // is in the bytes 1 and 2: x = 250 lies beyond the 200 columns of the arena, while y = 9
         // is a valid row.
         editByte(d, "shell.tnk", 10 * 3, 2);
         editByte(d, "shell.tnk", 10 * 3 + 1, 250);
         editByte(d, "shell.tnk", 10 * 3 + 2, 9);
         editByte(d, "shell.tnk", 10 * 3 + 9, 1);
       },
       "shell.tnk strike 4: lands off the arena at (250, 9); restore it from a backup, or start "
       "a new game with krm-newgame"},
      {"a message for nobody", [](const GameDir& d) { editByte(d, "message.tnk", 83 * 6, 14); },
       "message.tnk message 7: is for player 14, who cannot exist, so it is never delivered and "
       "keeps its slot; restore it from a backup, or start a new game with krm-newgame"},
      {"names with LF line ends", [](const GameDir& d) { d.write("names.tnk", "\nBRAVO\n"); },
       "names.tnk line 1: ends in LF alone; the game ends a line only at CR, so it takes the "
       "names after it for part of this one; give every line CR LF line ends (unix2dos "
       "names.tnk)"},
      {"a name with a control byte",
       [](const GameDir& d) { d.write("names.tnk", "\r\nBR\x07VO\r\n"); },
       "names.tnk line 2: holds bytes that no caller can type, and that reach every caller; "
       "retype the name with letters, digits and punctuation"},
      {"no day of the month", [](const GameDir& d) { d.write("date.tnk", encodeDateFile(40)); },
       "date.tnk: holds the day 40, which is no day of the month; the next visit runs a daily "
       "turn; nothing is lost; write the day of the last turn if that turn must not run"},
      {"a strike point off the arena",
       [](const GameDir& d) { editByte(d, "result2.tnk", 2 * 5 + 1, 222); },
       "result2.tnk strike 6: lies off the arena at (0, 222), which the strikes view shows as "
       "is; set it to 0, 0; the next daily turn rewrites the file"},
      {"no results log", [](const GameDir& d) { std::filesystem::remove(d / "result.tnk"); },
       "result.tnk: missing; callers see \"File not found.\" in place of the day's results; "
       "create it empty (the next daily turn writes it)"},
      {"a save that never happened",
       [](const GameDir& d) {
         // The list of files still has its temporary name and no closing "end", so the save does
         // not count as made. The half-written players.tnk.new must be reported as part of that
         // save, not checked as the players file.
         d.write("players.tnk.new", "half");
         d.write("commit.tnk.tmp", "KRM commit\nplayers.tnk\n");
       },
       "commit.tnk.tmp: a save was interrupted before it happened; the next visit drops its new "
       "files and keeps the state as it was"},
      {"a complete save not yet finished: its new files are checked",
       [](const GameDir& d) {
         // With commit.tnk under its final name and closed by "end", the save counts as made. The
         // check must therefore look at the 100 bytes of players.tnk.new, although the old
         // players.tnk is still whole at 390 bytes.
         d.write("players.tnk.new", d.read("players.tnk").substr(0, 100));
         d.write("commit.tnk", "KRM commit\nplayers.tnk\nend\n");
       },
       "players.tnk: 100 bytes, shorter than the 390 its records need; the door stops every "
       "visit with error 100; restore it from a backup, or start a new game with krm-newgame"},
      {"a roster line that does not read",
       [](const GameDir& d) { d.write("robots.cfg", "# robots\n12 easy on\n"); },
       "robots.cfg: line 2 is not understood: \"12 easy on\", so no computer commander plays by "
       "it; write SLOT LEVEL on|off: each slot 1 to 10 once, the level easy or normal"},
      {"a roster line of an unknown level",
       [](const GameDir& d) {
         // The slot holds the right account, so the unknown level is the only thing wrong with the
         // roster line.
         holdAccount(d, 3, 32760);
         d.write("robots.cfg", "3 hard on\r\n");
       },
       "robots.cfg: line 1 is not understood: \"3 hard on\", so no computer commander plays by "
       "it; write SLOT LEVEL on|off: each slot 1 to 10 once, the level easy or normal"},
      {"a roster line with a control byte",
       [](const GameDir& d) { d.write("robots.cfg", "3 no\rrmal on\n"); },
       "robots.cfg: line 1 is not understood: \"3 no?rmal on\", so no computer commander plays "
       "by it; write SLOT LEVEL on|off: each slot 1 to 10 once, the level easy or normal"},
      {"a computer commander whose slot is free",
       [](const GameDir& d) { d.write("robots.cfg", "4 normal on\n"); },
       "robots.cfg slot 4: players.tnk slot 4 is free, not held by 32761, so this computer "
       "commander does not play; remove its line (krm-sysop robots add seats a new one in a free "
       "slot)"},
      {"a computer commander whose slot a caller holds",
       [](const GameDir& d) { d.write("robots.cfg", "5 easy off\n"); },
       "robots.cfg slot 5: players.tnk slot 5 is held by the account 1005, not by 32762, so "
       "this computer commander does not play; remove its line (krm-sysop robots add seats a new "
       "one in a free slot)"},
      {"a computer commander's account in a slot the roster does not list",
       [](const GameDir& d) {
         // A computer commander's account is 32757 plus its slot, so 3 goes with 32760 and 4 with
         // 32761. Both slots are held properly, but the roster names only slot 3, which leaves
         // slot 4 without its line.
         holdAccount(d, 3, 32760);
         holdAccount(d, 4, 32761);
         d.write("robots.cfg", "3 normal on\n");
       },
       "players.tnk slot 4: holds the account 32761 of the computer commander of slot 4, which "
       "robots.cfg does not list, so its tank stays idle; add the line \"4 normal on\" to "
       "robots.cfg, or restore players.tnk from a backup"},
      {"an accounts file without its header",
       [](const GameDir& d) { writeAccounts(d, "# krm accounts 2\n"); },
       "accounts.krm line 1: is not the header \"# krm accounts 1\", so krm-login reads none of "
       "the file and lets no commander in; mend or remove that line, or restore the file from a "
       "backup"},
      {"an accounts line that does not read",
       [](const GameDir& d) {
         writeAccounts(
             d, "# krm accounts 1\n" + accountLine("Wire Runner", 1) + "Kilo\t2\topen\t0\t0\n");
       },
       "accounts.krm line 3: has 5 fields, not 6, so krm-login reads none of the file and lets "
       "no commander in; mend or remove that line, or restore the file from a backup"},
      {"an accounts file cut inside a line",
       [](const GameDir& d) {
         // The first nine characters are the name, a tab, the 2, a tab and "op". The absent line
         // end is reported, not the number of fields, since it shows that the file was cut.
         writeAccounts(d, "# krm accounts 1\n" + accountLine("Kilo", 2).substr(0, 9));
       },
       "accounts.krm line 2: the last line has no line end, so krm-login reads none of the file "
       "and lets no commander in; mend or remove that line, or restore the file from a backup"},
      {"one name twice, in other letters",
       [](const GameDir& d) {
         // The account numbers differ, so only the name clashes; names are compared without regard
         // to letter case. The finding points at the later of the two lines, 4, and spells the
         // name as that line does.
         writeAccounts(d, "# krm accounts 1\n" + accountLine("Wire Runner", 1) +
                              accountLine("Kilo", 2) + accountLine("WIRE runner", 3));
       },
       "accounts.krm line 4: repeats the name WIRE runner, so krm-login reads none of the file "
       "and lets no commander in; mend or remove that line, or restore the file from a backup"},
      {"one account number twice",
       [](const GameDir& d) {
         // Here the names differ and the number 7 is shared, the counterpart of the case above.
         writeAccounts(
             d, "# krm accounts 1\n" + accountLine("Wire Runner", 7) + accountLine("Kilo", 7));
       },
       "accounts.krm line 3: repeats the account number 7, so krm-login reads none of the file "
       "and lets no commander in; mend or remove that line, or restore the file from a backup"},
      {"an accounts file others can read",
       [](const GameDir& d) {
         using std::filesystem::perms;
         // Read and write for the owner make 0600; read for the group and for others add 0040 and
         // 0004, which gives the 0644 of the finding.
         writeAccounts(
             d, "# krm accounts 1\n" + accountLine("Kilo", 2),
             perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
       },
       "accounts.krm: has the mode 0644, so others than its owner can get at the password "
       "hashes; chmod 600 accounts.krm"},
      {"an accounts file its group can write",
       [](const GameDir& d) {
         using std::filesystem::perms;
         // The mode is reported even though this file holds a header and no hash yet. Write
         // permission for the group alone, 0020, is enough to make it 0620.
         writeAccounts(d, "# krm accounts 1\n",
                       perms::owner_read | perms::owner_write | perms::group_write);
       },
       "accounts.krm: has the mode 0620, so others than its owner can get at the password "
       "hashes; chmod 600 accounts.krm"},
      {"an account of a computer commander",
       [](const GameDir& d) {
         // The computer commander is seated and listed as it should be, so the roster gives no
         // finding of its own. The clash is Lima's account number, which is the one that belongs
         // to slot 3.
         holdAccount(d, 3, 32760);
         d.write("robots.cfg", "3 normal on\n");
         writeAccounts(d,
                       "# krm accounts 1\n" + accountLine("Kilo", 2) + accountLine("Lima", 32760));
       },
       "accounts.krm line 3: Lima has the account 32760 of the computer commander of slot 3, so "
       "the door turns Lima away; krm-sysop accounts remove the name, then add it again with "
       "another --account"},
      {"a login account outside the login's range",
       [](const GameDir& d) {
         // Without a krm.conf line the login's range is 20000 to 32757. Kilo's 20002 lies inside
         // it and gives no such finding; Lima's 1005 lies below it.
         writeAccounts(
             d, "# krm accounts 1\n" + accountLine("Kilo", 20002) + accountLine("Lima", 1005));
       },
       "accounts.krm line 3: Lima has the account 1005, outside the login's accounts "
       "20000..32757, so a BBS caller with user number 1005 plays as Lima; set login-accounts "
       "in krm.conf to a range that holds every account and no BBS user number, or remove the "
       "name (krm-sysop accounts remove) and add it again"},
      {"a login account outside the sysop's range",
       [](const GameDir& d) {
         // The same 20002 that fits the default range falls outside once krm.conf moves the range
         // to 30000-30100, so the check must go by the configured range.
         d.write("krm.conf", "login-accounts = 30000-30100\n");
         writeAccounts(d, "# krm accounts 1\n" + accountLine("Kilo", 20002));
       },
       "accounts.krm line 2: Kilo has the account 20002, outside the login's accounts "
       "30000..30100, so a BBS caller with user number 20002 plays as Kilo; set login-accounts "
       "in krm.conf to a range that holds every account and no BBS user number, or remove the "
       "name (krm-sysop accounts remove) and add it again"},
      {"a slot held by a BBS caller in the login's range",
       [](const GameDir& d) {
         // The account 20004 is inside the login's range, but the only name in the accounts file
         // has 20002. The slot must then belong to a BBS caller whose number runs into that range.
         holdAccount(d, 4, 20004);
         writeAccounts(d, "# krm accounts 1\n" + accountLine("Kilo", 20002));
       },
       "players.tnk slot 4: holds the account 20004 of the login's accounts 20000..32757, which "
       "no name of accounts.krm has, so the door now turns that BBS caller away and the next "
       "registration may take the tank; set login-accounts in krm.conf above the BBS's highest "
       "user number"},
      {"a login range into the computer commanders' accounts",
       [](const GameDir& d) { d.write("krm.conf", "login-accounts = 1-32767\n"); },
       "krm.conf line 1: login-accounts reaches the computer commanders' accounts 32758..32767, "
       "so the game keeps the login's accounts 20000..32757; write login-accounts = LOW-HIGH, "
       "with 1 <= LOW <= HIGH <= 32757"},
      {"a login range that does not read",
       [](const GameDir& d) { d.write("krm.conf", "bulletin-text = a\nlogin-accounts = 500\n"); },
       "krm.conf line 2: login-accounts is not of the form LOW-HIGH, so the game keeps the "
       "login's accounts 20000..32757; write login-accounts = LOW-HIGH, with 1 <= LOW <= HIGH <= "
       "32757"},
      {"a roster that is no file",
       [](const GameDir& d) { std::filesystem::create_directory(d / "robots.cfg"); },
       "robots.cfg: cannot be read (not a regular file); make it a regular file that the door's "
       "user can read, or remove it"},
      {"an accounts file that is no file",
       [](const GameDir& d) { std::filesystem::create_directory(d / "accounts.krm"); },
       "accounts.krm: cannot be read (not a regular file), so krm-login lets no commander in; "
       "make it a regular file of mode 600 that the login's user can read"},
      {"an unknown configuration key",
       [](const GameDir& d) { d.write("krm.conf", "# x\nbulletin = a\n"); },
       "krm.conf line 2: has the unknown key \"bulletin\", so the door skips it; write "
       "bulletin-text, bulletin-ansi or bulletin-json = FILE"},
      {"a configuration key with a control byte",
       [](const GameDir& d) { d.write("krm.conf", "bul\rx = a\n"); },
       "krm.conf line 1: has the unknown key \"bul?x\", so the door skips it; write "
       "bulletin-text, bulletin-ansi or bulletin-json = FILE"},
  };
  return cases;
}

TEST(GameCheck, CleanGameHasNoFindingAndExitsZero) {
  // Without computer commanders and accounts, and with them.
  for (const bool extras : {false, true}) {
    // Names the half of the test that failed, since both run the same expectations.
    SCOPED_TRACE(extras ? "robots.cfg and accounts.krm" : "neither robots.cfg nor accounts.krm");
    SysopGame g;
    g.write();
    // Mixes LF and CR LF line ends, both of which are accepted here. The range written out is the
    // default one, so it changes nothing for the accounts below.
    g.dir.write("krm.conf",
                "# bulletins\nbulletin-text = scores.asc\r\nlogin-accounts = 20000-32757\n");
    if (extras) {
      // A computer commander in its slot, one switched off, and the login's commanders in the
      // login's range, one at its top.
      holdAccount(g.dir, 3, 32760);
      // The commander of slot 10 is switched off in the roster, yet its slot must still hold its
      // account, 32757 + 10 = 32767, for the game to pass.
      holdAccount(g.dir, 10, 32767);
      g.dir.write("robots.cfg",
                  "# KRM computer commanders: SLOT LEVEL on|off\n3 normal on\n\n10 easy off\r\n");
      // 32757 is the last account open to the login; one more would be the computer commander's of
      // slot 1.
      writeAccounts(g.dir, "# krm accounts 1\n" + accountLine("Wire Runner", 21002) +
                               accountLine("Kilo", 32757));
    }
    const CommandResult r = checkCommand({g.dir.path(), 1});
    // A clean game prints nothing at all, not even a closing message, so a script can go by the
    // output as well as by the exit code.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 0);
  }
}

TEST(GameCheck, EachBrokenDirectoryGivesItsLineAndExitsOne) {
  for (const BrokenCase& c : brokenCases()) {
    SCOPED_TRACE(c.what);
    // Each case gets a newly written game, so the damage of one case cannot show up in the
    // findings of the next.
    SysopGame g;
    g.write();
    c.damage(g.dir);
    // Taken after the damage and before the check, so that the comparison below shows only what
    // the check itself did.
    const auto before = snapshot(g.dir);
    const CommandResult r = checkCommand({g.dir.path(), 1});
    EXPECT_EQ(r.exitCode, 1);
    // Searches for the line instead of comparing the whole output, because one kind of damage may
    // lead to more than one finding. The added line end makes sure that the finding stops where
    // the expected text does.
    EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << r.out;
    // One finding per line, each with a fix after the "; ".
    size_t lines = 0;
    for (char ch : r.out) lines += ch == '\n' ? 1 : 0;
    EXPECT_GE(lines, 1u);
    // Checking wrote nothing: no lock file, no finished or dropped save.
    EXPECT_EQ(snapshot(g.dir), before);
  }
}

TEST(GameCheck, AnyBytesInTheSettingsGiveFindingsNotACrash) {
  SysopGame g;
  g.write();
  std::string garbage;
  // 7919 is odd, so any 256 neighbouring values of i give each byte value once: 0, 239, 222 and so
  // on. The 5000 bytes hold NUL, CR, LF and braces in a fixed order, so a failure can be repeated.
  // The largest product is about 39.6 million and fits an int.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  g.dir.write("tankcfg.cfg", garbage);
  const CommandResult r = checkCommand({g.dir.path(), 1});
  EXPECT_EQ(r.exitCode, 1);
  // Walks the output line by line; end is set in the body before the step uses it. The ASSERT
  // leaves the test when a last line has no line end, and without it end + 1 would wrap to 0 and
  // the loop would start over.
  for (size_t at = 0, end; at < r.out.size(); at = end + 1) {
    end = r.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    // Even for garbage, each finding must name its place before a colon and a blank.
    EXPECT_NE(r.out.substr(at, end - at).find(": "), std::string::npos);
  }
}

TEST(GameCheck, ADirectoryOfOtherThingsIsReportedNotFollowed) {
  SysopGame g;
  g.write();
  // The file has to go first, because a directory cannot be created under a name that a file still
  // holds.
  std::filesystem::remove(g.dir / "map.tnk");
  std::filesystem::create_directory(g.dir / "map.tnk");
  const CommandResult r = checkCommand({g.dir.path(), 1});
  EXPECT_EQ(r.exitCode, 1);
  // Only the start of the line is compared; the advice that follows is left open here.
  EXPECT_NE(r.out.find("map.tnk: cannot be read (not a regular file); make it a regular file"),
            std::string::npos)
      << r.out;
}

TEST(GameCheck, AMissingGameDirectoryIsAnErrorNotAFinding) {
  const CommandResult r = checkCommand({"/nonexistent/krm-game", 0});
  // Not 1, which stands for findings: a caller of the command can tell a broken game from a
  // directory that could not be checked.
  EXPECT_EQ(r.exitCode, kExitBusy);
  // The reason goes to the error text, apart from the findings in out, and carries the system's
  // own words for the failed open.
  EXPECT_NE(r.err.find("krm-sysop: open /nonexistent/krm-game: No such file or directory"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace krm::sysop
