/*
 * Gives the sysop the league's side of the game: making keys, showing the standings, importing
 * packets, and the findings for the check. The work on keys, packets and standings is done by the
 * league layer; the code here picks the order of the steps and turns their problems into messages,
 * findings and exit codes. The commands are registered on the command line first and run later
 * through the returned function, which shares the parsed option values with them.
 */
#include "sysop/league_command.h"

#include <memory>

#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_config.h"
#include "league/league_store.h"
#include "league/league_view.h"
#include "sysop/bulletin.h"
#include "sysop/locked_game.h"

namespace krm::sysop {

namespace {

constexpr const char* kNoLeague = "no league.conf in the game directory: this game is in no league";

// league.conf's problems as krm-sysop reports them, one line each.
std::string configErrors(const league::LeagueSetup& setup) {
  std::string out;
  for (const league::ConfigProblem& p : setup.parsed.problems) {
    // Problems are formatted one at a time so that each gets its own "krm-sysop: " prefix.
    out += "krm-sysop: " + league::problemLines({p});
  }
  return out;
}

}  // namespace

std::vector<Finding> checkLeague(const std::filesystem::path& dir) {
  std::vector<Finding> out;
  const league::LeagueSetup setup = league::readLeagueConfig(dir);
  const std::string conf = league::kLeagueConfigFile;
  // Without league.conf, keys and directories are of no interest, so the only possible finding is
  // a configured bulletin that waits for a league. The early return keeps a game outside any
  // league free of findings about a missing key.
  if (!setup.present) {
    for (const BulletinTarget& t : readGameConfig(dir).targets) {
      if (t.content != BulletinContent::kLeague) continue;
      out.push_back({std::string(kConfigFile),
                     "names the league bulletin " + t.path +
                         ", but this game has no league.conf, so it is never written",
                     "join a league (league.conf) or remove the line"});
    }
    return out;
  }
  for (const league::ConfigProblem& p : setup.parsed.problems) {
    // A problem that belongs to no single line has a line number of 0 and is reported against the
    // file as a whole.
    out.push_back({p.line > 0 ? conf + " line " + std::to_string(p.line) : conf,
                   p.text + ", so the board sends and takes nothing",
                   "fix it as the comments of league.conf's documentation say "
                   "(krm-sysop league --help)"});
  }
  // Key and standings are looked at even when league.conf has problems, so one check shows
  // everything that has to be put right.
  const league::LoadedSecret secret = league::readSecretKey(dir);
  if (!secret.key) {
    out.push_back({league::kSecretKeyFile, secret.problem + ", so no packet is signed or sent",
                   "run krm-sysop league keygen, or chmod 600 league.key"});
  }
  const league::StoredStandings stored = league::readStandings(dir);
  if (!stored.problem.empty()) {
    out.push_back({league::kStandingsFile, stored.problem, "move it away"});
  }
  // The directories come from the parsed configuration, which is only relied on when it has no
  // problems; otherwise a follow-on finding could come from a value that was never read.
  if (setup.parsed.problems.empty()) {
    const league::LeagueConfig& c = setup.parsed.config;
    for (const auto& [key, path] : {std::pair{"inbound", c.inbound}, {"outbound", c.outbound}}) {
      std::error_code ec;
      // The error_code form does not throw: a path that is missing or cannot be reached counts as
      // no directory and gives a finding.
      if (!std::filesystem::is_directory(path, ec)) {
        out.push_back({conf, std::string(key) + " " + path.string() + " is not a directory",
                       "name the directory as binkd's configuration does"});
      }
    }
  }
  return out;
}

CommandResult leagueKeygenCommand(const ReadOptions& opts) {
  const league::KeyResult made = league::generateKeys(opts.dir);
  if (!made.problem.empty()) return failure(kExitFindings, made.problem);
  CommandResult r;
  // Standard output carries the public key alone, so it can be piped or copied. The explanation
  // goes to standard error although the command succeeded and the exit code stays 0.
  r.out = made.publicKey + "\n";
  const league::LeagueSetup setup = league::readLeagueConfig(opts.dir);
  // ADDRESS and BOARD stay as words to fill in when league.conf is missing or has problems; with a
  // usable one the line is complete.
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
    // The result is built directly because configErrors has already prefixed its lines; failure()
    // would add the prefix a second time.
    if (!setup.parsed.problems.empty()) return {kExitFindings, "", configErrors(setup)};
    league::StoredStandings stored = league::readStandings(opts.dir);
    if (!stored.problem.empty()) return failure(kExitFindings, stored.problem);
    // The league's name shown is the one in league.conf, whatever the stored standings carry. Only
    // the copy in memory changes.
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
  // Has to follow the import, since the bulletins show the standings it stored. When no packet was
  // taken they are left alone.
  if (report.taken > 0) refreshLeagueBulletins(opts.dir, now);
  return reportResult(report);
}

// Both streams can be filled at once: an import that took some packets and refused others reports
// both, and a single problem is enough for kExitFindings.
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
  // The parser writes into this string after the function has returned, so it cannot be a local
  // variable. The copy of the pointer in the returned function keeps it alive until the command
  // runs.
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
  // Pointers are captured by value, but read by reference, because its values are filled in after
  // registration; read must outlive the returned function.
  return [=, &read]() -> std::optional<CommandResult> {
    // league counts as parsed for "league keygen" and "league import" too, so those are tested
    // first and the standings are what remains.
    if (!league->parsed()) return std::nullopt;
    if (keygen->parsed()) return leagueKeygenCommand(read);
    if (import->parsed()) return leagueImportCommand(read, std::time(nullptr));
    return leagueShowCommand(read, *format);
  };
}

}  // namespace krm::sysop
