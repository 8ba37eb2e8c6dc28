// The robots and maint subcommands of krm-sysop on its CLI11 command line. Each add function
// registers its subcommand and returns what runs it once the line is parsed (empty when the
// subcommand was not given), so that main dispatches all of them in one loop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "base/clock.h"
#include "sysop/free_slot.h"
#include "sysop/robots_commands.h"

namespace krm::sysop {

using SubcommandRun = std::function<std::optional<CommandResult>()>;

// Builds the robots command tree and returns one function that, after parsing, finds which
// subcommand was given and calls its command. The App pointers belong to app, and read is held by
// reference, so both must outlive the returned function.
inline SubcommandRun addRobotsSubcommands(CLI::App& app, const ReadOptions& read) {
  CLI::App* robots =
      app.add_subcommand("robots", "computer commanders: add, list, off, on, remove");
  // Exactly one of the five must follow, so a bare "robots" is a parse error.
  robots->require_subcommand(1);
  robots->fallthrough();
  // Options are bound to these objects now but filled when the line is parsed, after this function
  // has returned. The returned lambda shares their ownership, so the caller must keep it until the
  // parse is done.
  auto count = std::make_shared<int>(1);
  auto level = std::make_shared<std::string>("normal");
  auto slot = std::make_shared<int>(0);
  CLI::App* add =
      robots->add_subcommand("add", "seat N computer commanders in the lowest free slots");
  add->add_option("N", *count, "how many, 1 to 10")->required()->check(CLI::Range(1, 10));
  add->add_option("-l,--level", *level, "easy or normal (default normal)")
      ->check(CLI::IsMember({"easy", "normal"}))
      ->type_name("LEVEL");
  CLI::App* list = robots->add_subcommand("list", "the ten slots, computer commanders marked");
  CLI::App* off = robots->add_subcommand("off", "stop a computer commander; its tank stays, idle");
  // off, on and remove can share one slot value because just one of them can be parsed.
  off->add_option("SLOT", *slot, "the slot, 1 to 10")->required()->check(CLI::Range(1, 10));
  CLI::App* on = robots->add_subcommand("on", "let a computer commander take its turns again");
  on->add_option("SLOT", *slot, "the slot, 1 to 10")->required()->check(CLI::Range(1, 10));
  CLI::App* remove = robots->add_subcommand(
      "remove", "take a computer commander out of robots.cfg and free its slot");
  remove->add_option("SLOT", *slot, "the slot, 1 to 10")->required()->check(CLI::Range(1, 10));
  // Options unknown to a subcommand go up to its parent. With the same call on robots they climb
  // two steps, so options of app may stand after "robots add 3".
  for (CLI::App* sub : {add, list, off, on, remove}) sub->fallthrough();
  return [=, &read]() -> std::optional<CommandResult> {
    // parseLevel's result is used unchecked: IsMember above must admit only names that parseLevel
    // knows.
    if (add->parsed()) return robotsAddCommand(read, *count, *parseLevel(*level));
    if (list->parsed()) return robotsListCommand(read);
    if (off->parsed()) return robotsSwitchCommand(read, *slot, false);
    if (on->parsed()) return robotsSwitchCommand(read, *slot, true);
    if (remove->parsed()) return robotsRemoveCommand(read, *slot);
    return std::nullopt;
  };
}

inline SubcommandRun addFreeSubcommand(CLI::App& app, const ReadOptions& read) {
  CLI::App* free = app.add_subcommand(
      "free",
      "free a caller's slot: the commander leaves the game and the slot gets a new tank and "
      "base for the next caller; refused while a visit is in the game");
  auto slot = std::make_shared<int>(0);
  free->add_option("SLOT", *slot, "the slot, 1 to 10")->required()->check(CLI::Range(1, 10));
  free->fallthrough();
  return [=, &read]() -> std::optional<CommandResult> {
    // Past this test the slot is 1 to 10: required() and the range check rule out the initial 0.
    if (!free->parsed()) return std::nullopt;
    return freeCommand(read, *slot);
  };
}

// Holds clock as well as read by reference. maintCommand's time argument is left to its default,
// so it is taken when the command runs, not when it is registered.
inline SubcommandRun addMaintSubcommand(CLI::App& app, const ReadOptions& read,
                                        const Clock& clock) {
  CLI::App* maint = app.add_subcommand(
      "maint",
      "the nightly maintenance under the game lock: the callers not seen for the days of "
      "free-after-days in krm.conf freed, the daily turn if due, the computer commanders' "
      "turns, the save, and the bulletins (written also when today's turn has run)");
  maint->fallthrough();
  return [=, &read, &clock]() -> std::optional<CommandResult> {
    if (!maint->parsed()) return std::nullopt;
    return maintCommand(read, clock);
  };
}

}  // namespace krm::sysop
