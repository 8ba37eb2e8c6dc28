// The subcommands of krm-sysop as functions: each reads the game directory under the shared
// game lock, never writes a state file, and returns its output and exit code.
//
// Exit codes: 0 done (check: nothing found); 1 check found something, or the game's files
// cannot give what was asked (the reason names the file; check says more); 2 a wrong command
// line; 3 a visit held the game for longer than the wait, or an input/output error.
#pragma once

#include <filesystem>
#include <string>

#include "sysop/standings.h"

namespace krm::sysop {

constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBusy = 3;

struct CommandResult {
  int exitCode = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error, one line per problem
};

struct ReadOptions {
  std::filesystem::path dir = ".";
  double waitSeconds = 10;  // how long to wait for a running visit
};

// Standings; with a non-empty output path they go there, atomically, instead of to out.
CommandResult scoresCommand(const ReadOptions& read, BulletinFormat format,
                            const std::string& outputPath);
CommandResult listCommand(const ReadOptions& read);
CommandResult showCommand(const ReadOptions& read, int slot);
CommandResult checkCommand(const ReadOptions& read);
CommandResult settingsCommand(const ReadOptions& read);

}  // namespace krm::sysop
