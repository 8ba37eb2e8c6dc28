// krm-sysop accounts, run as the sysop runs it: the program, a password on standard input.
#include <gtest/gtest.h>

#include <string>

#include "login/account_store.h"
#include "login/password.h"
#include "support/game_dir.h"
#include "support/shell_run.h"

namespace krm::sysop {
namespace {

using test::runShell;
using test::shellQuoted;

// Drives the accounts commands of the krm-sysop program through a shell and compares exit code,
// output and the accounts file with what a sysop should see. Each test owns a temporary game
// directory; run passes it with -d and feeds input as the password's standard input, while get
// reads the file back through the login's own reader. The steps of a test build on each other
// through that one file, so their order matters. get dereferences its result unchecked, so the
// name must exist; letter case does not matter.
struct Accounts {
  test::GameDir dir;
  test::ShellRun run(const std::string& args, const std::string& input = "") {
    return runShell(std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(dir.path().string()) +
                        " accounts " + args,
                    input);
  }
  login::Account get(const std::string& name) {
    return *login::findAccount(login::readAccounts(dir.path()).accounts, name);
  }
};

TEST(SysopAccounts, AddListLockUnlockResetRemove) {
  Accounts a;
  // The arguments are shell text, so a name with a space needs its own quotes.
  test::ShellRun r = a.run("add 'Wire Runner'", "secret99\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "added Wire Runner as account 20000\n");  // the login's first
  r = a.run("add Rex --account 40", "rex-pass\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(login::passwordMatches(a.get("rex").hash, "rex-pass"));

  r = a.run("lock rex");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "lock: Rex\n");
  r = a.run("list");
  // The list follows the order of adding, not the account numbers: 20000 stands before 40.
  EXPECT_EQ(r.out, "20000\tWire Runner\topen\t0 failed\n40\tRex\tlocked\t0 failed\n");

  // Unlock ends the sysop's lock and one after failures alike.
  login::AccountsRead read = login::readAccounts(a.dir.path());
  // Rex was added second, so index 1 is Rex. The failures and the timed lock go straight into the
  // file, on top of the sysop's lock set above.
  read.accounts[1].failures = 5;
  // A time thousands of years ahead, so the lock cannot have run out by itself before unlock
  // clears it.
  read.accounts[1].lockedUntil = 99999999999LL;
  login::writeAccounts(a.dir.path(), read.accounts);
  ASSERT_EQ(a.run("unlock REX").exitCode, 0);
  EXPECT_FALSE(a.get("Rex").lockedBySysop);
  EXPECT_EQ(a.get("Rex").failures, 0);
  EXPECT_EQ(a.get("Rex").lockedUntil, 0);

  ASSERT_EQ(a.run("reset 'wire runner'", "new-secret\n").exitCode, 0);
  EXPECT_TRUE(login::passwordMatches(a.get("Wire Runner").hash, "new-secret"));
  EXPECT_FALSE(login::passwordMatches(a.get("Wire Runner").hash, "secret99"));

  ASSERT_EQ(a.run("remove 'Wire Runner'").exitCode, 0);
  EXPECT_EQ(a.run("list").out, "40\tRex\topen\t0 failed\n");
  const std::string log = a.dir.read("krm.log");
  EXPECT_NE(log.find("account 40 \"Rex\": krm-sysop accounts lock\n"), std::string::npos);
  EXPECT_NE(log.find("account 20000 \"Wire Runner\": krm-sysop accounts remove\n"),
            std::string::npos);
}

TEST(SysopAccounts, RefusalsSayWhyAndLeaveTheFileAsItWas) {
  Accounts a;
  // Rex takes the first free account, 20000, which the second case below then asks for.
  ASSERT_EQ(a.run("add Rex", "rex-pass\n").exitCode, 0);
  const std::string before = a.dir.read(login::kAccountsFile);
  struct Case {
    std::string args, input;
    int code;
    std::string err;
  };
  // Exit code 1 means the accounts themselves stand against the command, 2 that the command line
  // or the password is at fault. The input "another1" is long enough, so those cases fail for the
  // reason named; "short" has 5 characters, one too few.
  const Case cases[] = {
      {"add REX", "another1\n", 1, "krm-sysop: a commander is already called Rex\n"},
      {"add Max --account 20000", "another1\n", 1, "krm-sysop: account 20000 belongs to Rex\n"},
      {"add 'Bad;Name'", "another1\n", 2,
       "krm-sysop: A name has letters, digits, '-' and '_' only.\n"},
      {"add Max", "", 2, "krm-sysop: no password given (or the two differ)\n"},
      {"add Max", "short\n", 2, "krm-sysop: A password has 6 characters at least.\n"},
      {"lock Nobody", "", 1, "krm-sysop: no commander is called Nobody\n"},
      {"add Max --account 32758", "another1\n", 2,
       "krm-sysop: account 32758 is a computer commander's (32758 to 32767)\n"},
  };
  for (const Case& c : cases) {
    const test::ShellRun r = a.run(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.code) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(a.dir.read(login::kAccountsFile), before) << c.args;
  }
  EXPECT_EQ(a.run("frobnicate").exitCode, 2);

  a.dir.write(login::kAccountsFile, before + "junk\n");
  const test::ShellRun r = a.run("add Max", "another1\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "krm-sysop: accounts.krm line 3: has 1 fields, not 6\n");
  EXPECT_EQ(a.dir.read(login::kAccountsFile), before + "junk\n");
}

}  // namespace
}  // namespace krm::sysop
