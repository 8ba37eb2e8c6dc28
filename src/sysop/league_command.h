// krm-sysop league: the league of league.conf (league/league_config.h).
//
//   league [--format text|json]   the league's standings: every board's commanders ranked
//                                 together, the computer commanders apart, the boards by total
//   league keygen                 this board's key pair, league.key and league.pub
//   league import                 the packets and member lists in binkd's inbound
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "base/clock.h"
#include "league/exchange.h"
#include "sysop/game_check.h"
#include "sysop/robots_cli.h"
#include "sysop/sysop_commands.h"

namespace krm::sysop {

CommandResult leagueKeygenCommand(const ReadOptions& opts);
CommandResult leagueShowCommand(const ReadOptions& opts, const std::string& format);
CommandResult leagueImportCommand(const ReadOptions& opts, std::time_t now);

// The league's part of krm-sysop check: league.conf, this board's keys, league.json, binkd's
// directories, and league bulletins in a game without a league. Nothing without league.conf
// and without league bulletins.
std::vector<Finding> checkLeague(const std::filesystem::path& dir);

// The report's lines: what was done on standard output, problems on standard error (exit 1).
CommandResult reportResult(const league::LeagueReport& report);

SubcommandRun addLeagueSubcommands(CLI::App& app, const ReadOptions& read);

}  // namespace krm::sysop
