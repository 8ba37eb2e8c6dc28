/*
 * Carries out one listing or change of the login's accounts. addAccountsCommand ties the command
 * line to one static AccountsCli, whose action is set by the callback of the chosen subcommand;
 * runAccountsCommand then reads a password if the action needs one and hands everything to
 * accountsCommand. That checks the input, takes the accounts lock unless it only lists, reads
 * accounts and failures, changes them in memory, and writes them back before it logs the change.
 * Wrong input and an IoError come back as a CommandResult with an exit code.
 */
#include "sysop/accounts_command.h"

#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "base/io_error.h"
#include "login/account_range.h"
#include "login/account_store.h"
#include "login/password.h"
#include "state/visit_log.h"

namespace krm::sysop {

namespace {

using login::Account;

CommandResult failure(int code, const std::string& line) {
  CommandResult r;
  r.exitCode = code;
  r.err = "krm-sysop: " + line + "\n";
  return r;
}

// The sysop's lock is shown even when a timed one also runs. A timed lock has ended once now
// reaches lockedUntil: with lockedUntil 1000, now 999 is still locked and now 1000 is open.
std::string stateText(const Account& a, long long now) {
  if (a.lockedBySysop) return "locked";
  if (now < a.lockedUntil) {
    return "locked until " + localTimeStamp(static_cast<std::time_t>(a.lockedUntil));
  }
  return "open";
}

// The first line of standard input; asked for twice without echo at a terminal.
std::optional<std::string> readPassword() {
  // Piped input is read once; an empty first line is returned as it is and left to
  // passwordProblem, while no line at all gives nullopt.
  if (!::isatty(STDIN_FILENO)) {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    return line;
  }
  termios saved{};
  ::tcgetattr(STDIN_FILENO, &saved);
  termios quiet = saved;
  // TCSAFLUSH also throws away input typed before the prompt; the saved settings are put back
  // before either return below.
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::string first, second;
  // Prompts go to standard error to keep them out of standard output. The line feeds are printed
  // by hand because Enter is not echoed either.
  std::cerr << "Password: " << std::flush;
  const bool got = static_cast<bool>(std::getline(std::cin, first));
  std::cerr << "\nThe same again: " << std::flush;
  const bool again = got && static_cast<bool>(std::getline(std::cin, second));
  std::cerr << "\n";
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (!again || first != second) return std::nullopt;
  return first;
}

}  // namespace

AccountsCli& addAccountsCommand(CLI::App& app) {
  // Static because the callbacks and option bindings below refer to it later, when the command
  // line is parsed.
  static AccountsCli cli;
  cli.command = app.add_subcommand(
      "accounts",
      "the commanders who log in with krm-login: list, add, remove, lock, unlock, reset");
  cli.command->fallthrough();
  cli.command->require_subcommand(1);
  struct Action {
    const char* name;
    const char* help;
  };
  for (const Action& a : {Action{"list", "one line per commander"},
                          Action{"add", "a new commander; the password comes from standard input"},
                          Action{"remove", "remove a commander (the game's slot stays)"},
                          Action{"lock", "keep a commander from logging in"},
                          Action{"unlock", "let a commander log in again, after any lock"},
                          Action{"reset", "a new password from standard input"}}) {
    CLI::App* sub = cli.command->add_subcommand(a.name, a.help);
    sub->fallthrough();
    const std::string action = a.name;
    sub->callback([action] { cli.action = action; });
    if (action != "list") {
      sub->add_option("NAME", cli.name, "the commander's name (quote a name of several words)")
          ->required();
    }
    if (action == "add") {
      sub->add_option("-a,--account", cli.account,
                      "the account number (default: the lowest free one of the login's "
                      "accounts, login-accounts in krm.conf)")
          ->check(CLI::Range(login::kLowestAccount, login::kHighestAccount));
    }
  }
  return cli;
}

CommandResult runAccountsCommand(const AccountsCli& cli, const std::filesystem::path& dir) {
  std::string password;
  // The password is read before accountsCommand takes the lock, so nobody waits for the lock while
  // a sysop types.
  if (cli.action == "add" || cli.action == "reset") {
    std::optional<std::string> typed = readPassword();
    if (!typed) return failure(kExitUsage, "no password given (or the two differ)");
    password = *typed;
  }
  return accountsCommand(dir, cli.action, cli.name, cli.account, password,
                         static_cast<long long>(std::time(nullptr)));
}

CommandResult accountsCommand(const std::filesystem::path& dir, const std::string& action,
                              const std::string& name, long long account,
                              const std::string& password, long long now) {
  try {
    if (action == "add" || action == "reset") {
      if (const std::string p = login::passwordProblem(password); !p.empty()) {
        return failure(kExitUsage, p);
      }
    }
    if (action == "add") {
      if (const std::string p = login::nameProblem(name); !p.empty()) {
        return failure(kExitUsage, p);
      }
      if (account > login::kHighestLoginAccount) {
        return failure(kExitUsage,
                       "account " + std::to_string(account) + " is a computer commander's (" +
                           std::to_string(login::kHighestLoginAccount + 1) + " to 32767)");
      }
    }
    // Set only for a non-empty password; add and reset dereference it below, which relies on
    // passwordProblem refusing an empty one. Hashing comes before the lock to keep the time under
    // it short.
    std::optional<std::string> hash;
    if (!password.empty()) {
      hash = login::hashPassword(password);
      if (!hash) return failure(kExitBusy, "the password cannot be hashed (libsodium failed)");
    }
    // Changes hold the lock from the reading to the writing; a list reads a whole file.
    const std::optional<login::AccountsLock> lock =
        action == "list" ? std::nullopt
                         : login::AccountsLock::acquire(dir, login::kAccountsLockWait);
    if (action != "list" && !lock) {
      return failure(kExitBusy, "accounts.lck stays locked by another program");
    }
    login::AccountsRead read = login::readAccounts(dir);
    if (!read.error.empty()) return failure(kExitFindings, read.error);
    std::vector<Account>& list = read.accounts;
    login::FailuresRead failures = login::readFailures(dir);
    // List shows the failure counts, and remove, unlock and reset clear them; add and lock do
    // neither, so an unreadable failures file does not stop those two.
    const bool countsFailures = action != "add" && action != "lock";
    if (countsFailures && !failures.error.empty()) return failure(kExitFindings, failures.error);
    CommandResult r;
    if (action == "list") {
      for (const Account& a : list) {
        // Adds the account's own count to the one from the failures file: 2 and 3 show as "5
        // failed".
        r.out += std::to_string(a.number) + "\t" + a.name + "\t" + stateText(a, now) + "\t" +
                 std::to_string(a.failures + login::failuresOf(failures.records, a.name)) +
                 " failed\n";
      }
      if (list.empty()) r.out = "no commanders\n";
      return r;
    }
    Account* found = login::findAccount(list, name);
    LogCaller who;
    if (action == "add") {
      if (found != nullptr)
        return failure(kExitFindings, "a commander is already called " + found->name);
      long long number = account;
      // 0 means no number was given. Only then does the configured range matter; an explicit
      // number is not held against it here.
      if (number == 0) {
        const login::AccountRange range = login::readAccountRange(dir).range;
        const std::optional<long long> free = login::freeAccountNumber(list, range.low, range.high);
        if (!free) {
          return failure(kExitFindings, "every account number of the login's accounts " +
                                            login::rangeText(range) + " is taken");
        }
        number = *free;
      }
      for (const Account& a : list) {
        if (a.number == number) {
          return failure(kExitFindings,
                         "account " + std::to_string(number) + " belongs to " + a.name);
        }
      }
      list.push_back(Account{name, number, false, 0, 0, *hash});
      who = LogCaller{0, number, name};
      r.out = "added " + name + " as account " + std::to_string(number) + "\n";
    } else {
      if (found == nullptr) return failure(kExitFindings, "no commander is called " + name);
      // Copied now because found points into list: after the erase it would refer to the next
      // commander or to the end.
      who = LogCaller{0, found->number, found->name};
      r.out = action + ": " + found->name + "\n";
      if (countsFailures) login::forgetFailures(failures.records, found->name);
      if (action == "remove") {
        list.erase(list.begin() + (found - list.data()));
      } else if (action == "lock") {
        found->lockedBySysop = true;
      } else if (action == "unlock") {
        found->lockedBySysop = false;
        login::countSuccess(*found);
      } else if (action == "reset") {
        // Leaves lockedBySysop as it is; in this function only unlock clears that flag.
        found->hash = *hash;
        login::countSuccess(*found);
      }
    }
    // If the failures write throws after this one, the account change already stands, yet the
    // result is the error and no log line is written.
    login::writeAccounts(dir, list);
    if (countsFailures) login::writeFailures(dir, failures.records);
    VisitLog(dir).append(who, "krm-sysop accounts " + action);
    return r;
  } catch (const IoError& e) {
    CommandResult r;
    r.exitCode = kExitBusy;
    r.err = runTimeErrorReport("krm-sysop", e) + "\n";
    return r;
  }
}

}  // namespace krm::sysop
