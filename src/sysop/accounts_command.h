// krm-sysop accounts: the commanders of accounts.krm, who log in with krm-login.
//
//   accounts list                      one line per commander
//   accounts add NAME [--account N]    a new commander; the password comes from standard input
//   accounts remove NAME
//   accounts lock NAME | unlock NAME   the sysop's lock; unlock also ends a lock after failures
//   accounts reset NAME                a new password from standard input; failures forgotten
// unlock, reset and remove forget the name's failures from every address (failures.krm).
// A password on standard input is its first line; at a terminal it is asked for twice
// without echo. Exit codes as the other subcommands (sysop_commands.h).
#pragma once

#include <filesystem>
#include <string>

#include "sysop/sysop_commands.h"

namespace CLI {
class App;
}

namespace krm::sysop {

struct AccountsCli {
  CLI::App* command = nullptr;
  std::string action;
  std::string name;
  long long account = 0;
};

// Adds the subcommand to app; the object lives as long as the program.
AccountsCli& addAccountsCommand(CLI::App& app);
CommandResult runAccountsCommand(const AccountsCli& cli, const std::filesystem::path& dir);

// The same on explicit arguments, for tests: password is what standard input would give.
CommandResult accountsCommand(const std::filesystem::path& dir, const std::string& action,
                              const std::string& name, long long account,
                              const std::string& password, long long now);

}  // namespace krm::sysop
