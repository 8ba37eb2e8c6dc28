#include "sysop/league_command.h"

#include <memory>

#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_config.h"
#include "league/league_store.h"
#include "league/league_view.h"
#include "sysop/locked_game.h"

namespace krm::sysop {

namespace {

constexpr const char* kNoLeague = "no league.conf in the game directory: this game is in no league";

// league.conf's problems as krm-sysop reports them, one line each.
std::string configErrors(const league::LeagueSetup& setup) {
  std::string out;
  for (const league::ConfigProblem& p : setup.parsed.problems) {
    out += "krm-sysop: " + league::problemLines({p});
  }
  return out;
}

}  // namespace

CommandResult leagueKeygenCommand(const ReadOptions& opts) {
  const league::KeyResult made = league::generateKeys(opts.dir);
  if (!made.problem.empty()) return failure(kExitFindings, made.problem);
  CommandResult r;
  r.out = made.publicKey + "\n";
  const league::LeagueSetup setup = league::readLeagueConfig(opts.dir);
  std::string line = "member = ADDRESS " + made.publicKey + " BOARD";
  if (setup.present && setup.parsed.problems.empty()) {
    line = "member = " + league::formatAddress(setup.parsed.config.address) + " " + made.publicKey +
           " " + setup.parsed.config.board;
  }
  r.err = "krm-sysop: wrote " + std::string(league::kSecretKeyFile) + " (secret, mode 600) and " +
          league::kPublicKeyFile + "; the hub's league.conf lists this board as: " + line + "\n";
  return r;
}

CommandResult leagueShowCommand(const ReadOptions& opts, const std::string& format) {
  return guarded([&]() -> CommandResult {
    const league::LeagueSetup setup = league::readLeagueConfig(opts.dir);
    if (!setup.present) return failure(kExitFindings, kNoLeague);
    if (!setup.parsed.problems.empty()) return {kExitFindings, "", configErrors(setup)};
    league::StoredStandings stored = league::readStandings(opts.dir);
    if (!stored.problem.empty()) return failure(kExitFindings, stored.problem);
    stored.standings.league = setup.parsed.config.league;
    return {0,
            league::renderLeague(stored.standings, format == "json" ? league::LeagueFormat::kJson
                                                                    : league::LeagueFormat::kText),
            ""};
  });
}

CommandResult leagueImportCommand(const ReadOptions& opts, std::time_t now) {
  const league::LeagueReport report =
      league::importInbound(opts.dir, now, "krm-sysop league import");
  if (!report.configured) return failure(kExitFindings, kNoLeague);
  return reportResult(report);
}

CommandResult reportResult(const league::LeagueReport& report) {
  CommandResult r;
  for (const std::string& line : report.said) r.out += line + "\n";
  for (const std::string& line : report.problems) r.err += "krm-sysop: " + line + "\n";
  if (!report.problems.empty()) r.exitCode = kExitFindings;
  return r;
}

SubcommandRun addLeagueSubcommands(CLI::App& app, const ReadOptions& read) {
  CLI::App* league = app.add_subcommand(
      "league",
      "the league of league.conf: without a subcommand its standings (every board's commanders "
      "ranked together, computer commanders apart, the boards by their total score)");
  league->fallthrough();
  auto format = std::make_shared<std::string>("text");
  league->add_option("-f,--format", *format, "text or json")
      ->check(CLI::IsMember({"text", "json"}))
      ->type_name("FORMAT");
  CLI::App* keygen = league->add_subcommand(
      "keygen",
      "make this board's key pair: league.key (secret, mode 600, never replaced) and "
      "league.pub; prints the public key as a member line of league.conf takes it");
  CLI::App* import = league->add_subcommand(
      "import",
      "take the standings packets and member lists in binkd's inbound; refused ones go to "
      "league/bad/ with a line in krm.log (maint does this too)");
  for (CLI::App* sub : {keygen, import}) sub->fallthrough();
  return [=, &read]() -> std::optional<CommandResult> {
    if (!league->parsed()) return std::nullopt;
    if (keygen->parsed()) return leagueKeygenCommand(read);
    if (import->parsed()) return leagueImportCommand(read, std::time(nullptr));
    return leagueShowCommand(read, *format);
  };
}

}  // namespace krm::sysop
