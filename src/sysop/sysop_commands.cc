/*
 * Turns each subcommand of krm-sysop into one pass: read the game's files as a snapshot, decode
 * them where the command needs the world, and render text. Failures come back as a filled
 * CommandResult, so a command returns that result as soon as a helper yields nothing. Scores, list
 * and show go through readWorld and need files that decode. Check and settings stop at the raw
 * files, so check can still report on a game that would not load.
 */
#include "sysop/sysop_commands.h"

#include <optional>

#include "base/io_error.h"
#include "sysop/bulletin.h"
#include "sysop/game_check.h"
#include "sysop/game_files.h"
#include "sysop/owner_check.h"
#include "sysop/robots_commands.h"
#include "sysop/roster.h"

namespace krm::sysop {

namespace {

// Nothing goes to standard output on a failure, so redirected output never holds an error text.
CommandResult failure(int code, const std::string& message) {
  return {code, "", "krm-sysop: " + message + "\n"};
}

// Reads the game's files, or says why it could not.
std::optional<GameFiles> readFiles(const ReadOptions& read, CommandResult& why) {
  try {
    std::optional<GameFiles> files = readGameFilesLocked(read.dir, read.waitSeconds);
    // An empty result means the wait ran out, while an IoError means the reading failed; both give
    // the same exit code, and why is filled only in these two cases.
    if (!files) {
      why = failure(kExitBusy, "a visit is running in " + read.dir.string() +
                                   "; try again when it has ended (or wait longer with --wait)");
    }
    return files;
  } catch (const IoError& e) {
    why = failure(kExitBusy, e.what());
    return std::nullopt;
  }
}

// The world from the files, or the reason a visit could not load it.
std::optional<GameState> readWorld(const ReadOptions& read, CommandResult& why,
                                   Settings* settings = nullptr) {
  const std::optional<GameFiles> files = readFiles(read, why);
  if (!files) return std::nullopt;
  GameState state;
  const std::string problem = decodeGame(*files, state);
  // decodeGame reports success as an empty string; after a problem the partly filled state is
  // dropped.
  if (!problem.empty()) {
    why = failure(kExitFindings,
                  read.dir.string() + ": " + problem + " (krm-sysop check tells more)");
    return std::nullopt;
  }
  // Set only once the world has decoded, so a caller's settings stay as they were after a failure.
  if (settings != nullptr) *settings = decodeSettings(*files);
  return state;
}

}  // namespace

CommandResult scoresCommand(const ReadOptions& read, BulletinFormat format,
                            const std::string& outputPath) {
  CommandResult r;
  const std::optional<GameState> state = readWorld(read, r);
  if (!state) return r;
  const std::string text = renderStandings(*state, format);
  if (outputPath.empty()) return {0, text, ""};
  try {
    writeFileAtomically(outputPath, text);
  } catch (const IoError& e) {
    return failure(kExitBusy, e.what());
  }
  return {};
}

CommandResult listCommand(const ReadOptions& read) {
  CommandResult r;
  const std::optional<GameState> state = readWorld(read, r);
  if (!state) return r;
  return {0, markRobots(renderSlotList(*state), readRosterForView(read.dir), *state), ""};
}

CommandResult showCommand(const ReadOptions& read, int slot) {
  // Checked before any file is read, so a wrong slot is a usage error even while a visit holds the
  // game.
  if (slot < 1 || slot > kPlayerSlots) {
    return failure(kExitUsage, "there is no slot " + std::to_string(slot) + "; slots are 1 to 10");
  }
  CommandResult r;
  Settings settings;
  const std::optional<GameState> state = readWorld(read, r, &settings);
  if (!state) return r;
  return {0, renderSlot(*state, settings, slot), ""};
}

CommandResult checkCommand(const ReadOptions& read) {
  CommandResult r;
  const std::optional<GameFiles> files = readFiles(read, r);
  if (!files) return r;
  std::vector<Finding> findings = checkGame(*files);
  try {
    // Ownership findings follow those of the game files. If reading the ownership fails, the
    // findings gathered so far are dropped and only the error is returned.
    for (Finding& f : checkOwnership(readOwnership(read.dir))) findings.push_back(std::move(f));
  } catch (const IoError& e) {
    return failure(kExitBusy, e.what());
  }
  for (const Finding& f : findings) r.out += findingLine(f) + "\n";
  r.exitCode = findings.empty() ? 0 : kExitFindings;
  return r;
}

CommandResult settingsCommand(const ReadOptions& read) {
  CommandResult r;
  const std::optional<GameFiles> files = readFiles(read, r);
  if (!files) return r;
  // Tested before decoding, so that an absent file is reported instead of shown as settings.
  if (!files->settings.present) {
    return failure(kExitFindings,
                   read.dir.string() + ": " + kSettingsFile + " is missing or unreadable");
  }
  return {0, renderSettings(decodeSettings(*files)), ""};
}

}  // namespace krm::sysop
