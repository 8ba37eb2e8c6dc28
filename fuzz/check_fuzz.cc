// The sysop tool on any game directory: the check, and every view of a game that loads.
//
// A running game's files, edited and cut as fuzz_world does, with any file missing, the
// settings, krm.conf, robots.cfg and accounts.krm (of any mode) replaced by any bytes, and any
// leftovers of an interrupted save. The
// check must give well-formed lines, one per finding, and every view of a game that loads
// must hold its promises: JSON that parses and ranks by score, bulletins within 80 columns.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_world.h"
#include "login/accounts.h"
#include "robots/roster.h"
#include "state/state_files.h"
#include "sysop/game_check.h"
#include "sysop/game_files.h"
#include "sysop/roster.h"
#include "sysop/standings.h"

namespace {

using namespace krm;
using namespace krm::sysop;

sysop::FileBytes fileOf(const std::string& name, bool present, const std::string& bytes,
                        size_t limit) {
  sysop::FileBytes f;
  f.name = name;
  f.present = present;
  if (!present) return f;
  f.size = bytes.size();
  f.bytes = bytes.substr(0, limit);
  return f;
}

void checkLines(const std::string& text, size_t width, const char* what) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    fuzz::require(end != std::string::npos, what);
    fuzz::require(end - start <= width, what);
    start = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::WorldImages w = fuzz::templateWorld();
  fuzz::applyEdits(in, w, 24, true);
  const auto missing = in.ConsumeIntegral<uint16_t>();  // bit k: state file k, 8 settings
  const auto leftovers = in.ConsumeIntegral<uint8_t>();
  const bool ownSettings = in.ConsumeBool();
  std::string settings = fuzz::settingsText(w);
  if (ownSettings) settings = in.ConsumeRandomLengthString(8192);
  const std::string config = in.ConsumeRandomLengthString(512);
  const std::string longer = in.ConsumeRandomLengthString(64);  // appended to one file
  const auto longerFile = in.ConsumeIntegralInRange<int>(0, 8);
  const auto extras = in.ConsumeIntegral<uint8_t>();  // robots.cfg, accounts.krm, its header
  const auto accountsMode = in.ConsumeIntegral<uint16_t>() & 07777u;
  const std::string roster = in.ConsumeRandomLengthString(1024);
  std::string accounts = in.ConsumeRandomLengthString(4096);
  if (extras & 4) accounts = std::string(login::kAccountsHeader) + "\n" + accounts;

  const std::string images[8] = {w.players, w.shell, w.message, w.map,
                                 w.names,   w.date,  w.result,  w.result2};
  GameFiles files;
  for (int k = 0; k < 8; ++k) {
    const std::string name = kStateFileNames[k];
    const std::string bytes = images[k] + (k == longerFile ? longer : "");
    files.state[k] = fileOf(name, (missing & (1u << k)) == 0, bytes, readLimitOf(name));
  }
  files.settings = fileOf(kSettingsFile, (missing & 0x100) == 0, settings, kTextReadLimit);
  files.config = fileOf(kConfigFile, (missing & 0x200) == 0, config, kTextReadLimit);
  files.roster = fileOf(kRobotsFile, (extras & 1) != 0, roster, kTextReadLimit);
  files.accounts =
      fileOf(login::kAccountsFile, (extras & 2) != 0, accounts, login::kMostAccountsBytes);
  files.accounts.mode = accountsMode;
  files.save.marker = leftovers & 1;
  files.save.markerComplete = files.save.marker && (leftovers & 2);
  files.save.markerTemp = leftovers & 4;
  if (leftovers & 8) files.save.newFiles.push_back("players.tnk.new");

  for (const Finding& f : checkGame(files)) {
    const std::string line = findingLine(f);
    fuzz::require(!f.where.empty() && !f.problem.empty() && !f.fix.empty(),
                  "a finding says where, what and how");
    fuzz::require(line.find_first_of("\r\n") == std::string::npos, "a finding is one line");
  }

  GameState state;
  if (!decodeGame(files, state).empty()) return 0;
  checkLines(renderStandings(state, BulletinFormat::kText), 80, "text bulletin lines");
  const std::string ansi = renderStandings(state, BulletinFormat::kAnsi);
  fuzz::require(ansi.size() > 0, "an ANSI bulletin");
  const auto doc = nlohmann::json::parse(renderStandings(state, BulletinFormat::kJson));
  const auto& list = doc["standings"];
  for (size_t i = 1; i < list.size(); ++i) {
    fuzz::require(list[i - 1]["score"] >= list[i]["score"], "ranked by score");
    fuzz::require(list[i - 1]["rank"] <= list[i]["rank"], "ranks rise");
  }
  const Settings s = decodeSettings(files);
  size_t shown = renderSlotList(state).size() + renderSettings(s).size();
  for (int slot = 1; slot <= kPlayerSlots; ++slot) shown += renderSlot(state, s, slot).size();
  fuzz::require(shown > 0, "the views show something");
  return 0;
}
