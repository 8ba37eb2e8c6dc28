// krm-sysop: the sysop's view of a game directory: standings, slots, settings, and a check.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "sysop/accounts_command.h"
#include "sysop/robots_cli.h"
#include "sysop/sysop_commands.h"

// Commands reach their code in two ways: those declared here are picked by the if chain after
// parsing, the registered ones run from the loop over runs. Both leave a CommandResult in r, and
// nothing is printed before the end, so the output and the exit code are decided in one place.
int main(int argc, char** argv) {
  using namespace krm::sysop;
  CLI::App app{
      "krm-sysop: standings, slots, settings and a check of a KRM game directory.\n"
      "Reads the game under its lock for a moment; only robots add and remove, free and maint\n"
      "write the state files, under the game lock as a visit does.",
      "krm-sysop"};
  // Exactly one top-level subcommand is needed; none at all is a parse error and ends in
  // kExitUsage below.
  app.require_subcommand(1);
  ReadOptions read;
  std::string dir = ".";
  app.add_option("-d,--dir", dir, "the game directory (default: the current one)")
      ->type_name("DIR");
  app.add_option("-w,--wait", read.waitSeconds,
                 "seconds to wait for a running visit to end (default 10)")
      ->check(CLI::Range(0.0, 86400.0))
      ->type_name("SECONDS");

  std::string format = "text";
  std::string output;
  CLI::App* scores = app.add_subcommand(
      "scores", "the standings of the commanders who have joined, ranked by score");
  scores->add_option("-f,--format", format, "text (plain ASCII), ansi (colours, CP437) or json")
      ->check(CLI::IsMember({"text", "ansi", "json"}))
      ->type_name("FORMAT");
  scores
      ->add_option("-o,--output", output,
                   "write to FILE (whole: a temporary file renamed over it) instead of the "
                   "standard output")
      ->type_name("FILE");

  CLI::App* list = app.add_subcommand("list", "the ten slots, free or held, in one line each");
  int slot = 0;
  CLI::App* show = app.add_subcommand("show", "one slot in full");
  show->add_option("SLOT", slot, "the slot, 1 to 10")->required()->check(CLI::Range(1, 10));
  CLI::App* check = app.add_subcommand(
      "check",
      "check the game directory: one line per finding, what is wrong and how to fix "
      "it; exit 1 when it found something");
  CLI::App* settings = app.add_subcommand("settings", "the 56 settings with names and values");
  // With fallthrough, a subcommand hands options it does not know to the app, so "scores -d DIR"
  // works like "-d DIR scores".
  for (CLI::App* sub : {scores, list, show, check, settings}) sub->fallthrough();
  const AccountsCli& accounts = addAccountsCommand(app);
  // Subcommands that register themselves and run from the loop below.
  const krm::SystemClock clock;
  // At this point read.dir is not yet set and the options still have their defaults, so a
  // registered command has to look at read when it runs, not while it registers.
  std::vector<SubcommandRun> runs = {
      addRobotsSubcommands(app, read),
      addFreeSubcommand(app, read),
      addMaintSubcommand(app, read, clock),
  };

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the error. Help comes back as 0, every other code becomes
    // kExitUsage.
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  read.dir = dir;

  CommandResult r;
  if (scores->parsed()) {
    // IsMember has already limited format to its three names, so the result is used without a
    // test; a name added there must be known to parseBulletinFormat too.
    r = scoresCommand(read, *parseBulletinFormat(format), output);
  } else if (list->parsed()) {
    r = listCommand(read);
  } else if (show->parsed()) {
    r = showCommand(read, slot);
  } else if (check->parsed()) {
    r = checkCommand(read);
  } else if (settings->parsed()) {
    r = settingsCommand(read);
  } else if (accounts.command->parsed()) {
    r = runAccountsCommand(accounts, read.dir);
  }
  // A run gives an empty optional when its subcommand was not chosen, which leaves r as it is.
  for (const SubcommandRun& run : runs) {
    if (std::optional<CommandResult> done = run()) r = *done;
  }
  std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  // A full disk or closed output may show only when the buffer is flushed. It turns a success into
  // kExitBusy, while a code that already reports a failure is kept.
  if (std::fflush(stdout) != 0 && r.exitCode == 0) return kExitBusy;
  return r.exitCode;
}
