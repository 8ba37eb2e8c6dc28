/*
 * Checks the accounts of a login from the rules up to the disk. Names and passwords are judged
 * first, then the text form of the account list, which parseAccounts and renderAccounts must carry
 * both ways without change. On the list work the counting of failures and the search for names and
 * free numbers. The store tests write that text into a directory of their own and read it back,
 * with its mode, a link in its place and the lock between writers. Password hashing is tested on
 * its own with real Argon2id runs.
 */
#include "login/accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "login/account_store.h"
#include "login/password.h"
#include "support/game_dir.h"

namespace krm::login {
namespace {

// Has the form the parser asks of a hash. The tests only carry it through files; none checks a
// password against it.
const std::string kHash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo";

// The problem functions return an empty text for good input and a reason otherwise, so the checks
// look only at whether the text is empty.
TEST(AccountNames, OneToThreeWordsOfSafeCharacters) {
  struct Case {
    std::string name;
    bool ok;
  };
  // Twenty characters pass and 21 do not. Doubled or leading blanks are refused, as are control
  // characters, punctuation such as a semicolon, and bytes beyond ASCII.
  const Case cases[] = {
      {"Rex", true},
      {"Wire Runner", true},
      {"a-b c_d e9", true},
      {"", false},
      {"one two three four", false},
      {"two  blanks", false},
      {" lead", false},
      {"tab\there", false},
      {"esc\x1b[31m", false},
      {"semi;colon", false},
      {"caf\xc3\xa9", false},
      {std::string(20, 'x'), true},
      {std::string(21, 'x'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameProblem(c.name).empty(), c.ok) << c.name;
  }
  // nameProblem refuses outer blanks, so typed input has to be trimmed before it is judged.
  EXPECT_EQ(trimmedName("  Wire Runner "), "Wire Runner");
  EXPECT_TRUE(sameName("wIRE rUNNER", "Wire Runner"));
  EXPECT_FALSE(sameName("Wire Runner", "Wire Runne"));
  // Six characters pass, five are too few and 65 too many. A tab is refused even where the length
  // is fine.
  EXPECT_FALSE(passwordProblem("secret").size());
  EXPECT_TRUE(passwordProblem("short").size());
  EXPECT_TRUE(passwordProblem(std::string(65, 'p')).size());
  EXPECT_TRUE(passwordProblem("tab\tinside").size());
}

TEST(AccountsFile, RoundTripsAndFindsFreeNumbers) {
  std::vector<Account> list = {{"Rex", 1, false, 2, 0, kHash},
                               {"Wire Runner", 3, true, 0, 99, kHash}};
  // One account makes one line of six fields parted by tabs: name, number, state, failures, end of
  // the lock, hash.
  const std::string bytes = renderAccounts(list);
  EXPECT_EQ(bytes, std::string(kAccountsHeader) + "\nRex\t1\topen\t2\t0\t" + kHash +
                       "\nWire Runner\t3\tlocked\t0\t99\t" + kHash + "\n");
  const AccountsParse back = parseAccounts(bytes);
  ASSERT_EQ(back.error, "");
  ASSERT_EQ(back.accounts.size(), 2u);
  EXPECT_EQ(back.accounts[1].name, "Wire Runner");
  EXPECT_TRUE(back.accounts[1].lockedBySysop);
  EXPECT_EQ(back.accounts[1].lockedUntil, 99);
  // Rendering what was parsed must give the same bytes, which also covers the fields not compared
  // one by one above.
  EXPECT_EQ(renderAccounts(back.accounts), bytes);
  // Numbers 1 and 3 are taken and both limits belong to the range: 1 to 9 gives 2, 3 to 4 gives 4,
  // and 3 to 3 has nothing left.
  EXPECT_EQ(freeAccountNumber(list, 1, 9), 2);
  EXPECT_EQ(freeAccountNumber(list, 3, 4), 4);
  EXPECT_EQ(freeAccountNumber(list, 3, 3), std::nullopt);
  // The result points into the list itself, so it is good only until the vector is changed in a
  // way that moves its elements.
  EXPECT_EQ(findAccount(list, "wire runner"), &list[1]);
  EXPECT_EQ(findAccount(list, "nobody"), nullptr);
}

TEST(AccountsFile, ADamagedFileIsRefusedWholeWithItsLine) {
  const std::string head = std::string(kAccountsHeader) + "\n";
  const std::string good = "Rex\t1\topen\t0\t0\t" + kHash + "\n";
  struct Case {
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"", "line 1: is missing (the file is empty)"},
      {"# other 1\n", "line 1: is not the header \"# krm accounts 1\""},
      {head + good + "Rex\t1\topen\t0\t0", "line 3: the last line has no line end"},
      {head + "Rex\t1\topen\t0\t0\n", "line 2: has 5 fields, not 6"},
      {head + good + "REX\t2\topen\t0\t0\t" + kHash + "\n", "line 3: repeats the name REX"},
      {head + good + "Max\t1\topen\t0\t0\t" + kHash + "\n", "line 3: repeats the account number 1"},
      {head + "Rex\t0\topen\t0\t0\t" + kHash + "\n",
       "line 2: holds no account number from 1 to 32767"},
      {head + "Rex\t$10\topen\t0\t0\t" + kHash + "\n",
       "line 2: holds no account number from 1 to 32767"},
      {head + "Rex\t32768\topen\t0\t0\t" + kHash + "\n",
       "line 2: holds no account number from 1 to 32767"},
      {head + "Rex\t1\tshut\t0\t0\t" + kHash + "\n",
       "line 2: holds a state other than open or locked"},
      {head + "Rex\t1\topen\t-1\t0\t" + kHash + "\n", "line 2: holds no count of failures"},
      {head + "Rex\t1\topen\t0\tsoon\t" + kHash + "\n", "line 2: holds no lock time"},
      {head + "Rex\t1\topen\t0\t0\tpassword\n", "line 2: holds no Argon2id hash"},
      {head + "Rex\x1b\t1\topen\t0\t0\t" + kHash + "\n", "line 2: holds no valid name"},
      {head + "\n", "line 2: has 1 fields, not 6"},
  };
  for (const Case& c : cases) {
    const AccountsParse p = parseAccounts(c.bytes);
    EXPECT_EQ(p.error, c.error);
    // Nothing is handed out even where a good account came before the damaged line, so a caller
    // cannot carry on with half a list.
    EXPECT_TRUE(p.accounts.empty());
  }
}

TEST(AccountsFile, FailuresLockANameForAWhile) {
  Account a{"Rex", 1, false, 0, 0, kHash};
  // Starts at 1 and so counts one failure fewer than the limit; the next call is the one that
  // locks and returns true.
  for (int i = 1; i < kFailuresBeforeLock; ++i) EXPECT_FALSE(countFailure(a, 1000));
  EXPECT_FALSE(loginBarred(a, 1000));
  EXPECT_TRUE(countFailure(a, 1000));
  EXPECT_TRUE(loginBarred(a, 1000 + kLockSeconds - 1));
  // The lock ends exactly at its time: barred one second before, free in that second.
  EXPECT_FALSE(loginBarred(a, 1000 + kLockSeconds));
  countSuccess(a);
  EXPECT_EQ(a.failures, 0);
  // The sysop's lock has no end and depends on neither the count, just set to 0, nor the time.
  a.lockedBySysop = true;
  EXPECT_TRUE(loginBarred(a, 0));
}

TEST(AccountStore, WritesMode600WholeAndRefusesLinksAndDamage) {
  test::GameDir dir;
  AccountsRead none = readAccounts(dir.path());
  // A missing file is no error, which sets a game without accounts apart from one whose file is
  // damaged.
  EXPECT_FALSE(none.present);
  EXPECT_EQ(none.error, "");
  ::umask(022);
  writeAccounts(dir.path(), {{"Rex", 1, false, 0, 0, kHash}});
  struct stat st {};
  ASSERT_EQ(::stat((dir / kAccountsFile).c_str(), &st), 0);
  // Under the umask 022 set above, a file created with the usual mode 0666 would end up as 0644,
  // so 0600 must come from the store itself.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  AccountsRead r = readAccounts(dir.path());
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.accounts.size(), 1u);

  // The reader puts the file's name before the parser's message.
  dir.write(kAccountsFile, std::string(kAccountsHeader) + "\nRex\t1\n");
  EXPECT_EQ(readAccounts(dir.path()).error, "accounts.krm line 2: has 2 fields, not 6");

  dir.write("elsewhere", renderAccounts({{"Rex", 1, false, 0, 0, kHash}}));
  std::filesystem::remove(dir / kAccountsFile);
  // The link leads to a valid list, so a refusal can only be due to the link. The old file had to
  // go first, since create_symlink fails on an existing name.
  std::filesystem::create_symlink(dir / "elsewhere", dir / kAccountsFile);
  r = readAccounts(dir.path());
  // Present together with an error tells the caller that something is there, so it must not be
  // treated as a game without accounts.
  EXPECT_TRUE(r.present);
  EXPECT_NE(r.error, "");
  EXPECT_TRUE(r.accounts.empty());
}

TEST(PasswordHash, Argon2idThatVerifiesOnlyItsPassword) {
  const std::optional<std::string> hash = hashPassword("secret99");
  ASSERT_TRUE(hash);
  // The cost settings are part of the stored text: 65536 KiB of memory, two passes, one lane.
  // Changing them breaks this check, while older hashes carry their own.
  EXPECT_TRUE(hash->starts_with("$argon2id$v=19$m=65536,t=2,p=1$"));
  EXPECT_EQ(hash->find("secret99"), std::string::npos);
  EXPECT_NE(*hashPassword("secret99"), *hash);  // salted
  EXPECT_TRUE(passwordMatches(*hash, "secret99"));
  EXPECT_FALSE(passwordMatches(*hash, "secret98"));
  EXPECT_FALSE(passwordMatches(*hash, ""));
  // Text that is no hash simply matches nothing; the caller needs no check of its own beforehand.
  EXPECT_FALSE(passwordMatches("$argon2id$garbage", "secret99"));
  EXPECT_FALSE(passwordMatches(std::string(200, 'x'), "secret99"));
  // The stand-in of matchesNobody is a real hash (of a password never asked for), so its
  // check takes the full time; yet it admits nobody, not even with that password.
  EXPECT_TRUE(
      passwordMatches("$argon2id$v=19$m=65536,t=2,p=1$2asDTaG8SUIkqnjrpqUiJQ$"
                      "eRddEcLINH9YOGO3Vm1pZox2hzFxt24//GUoJxYZnfk",
                      "krm-no-such-commander"));
  EXPECT_FALSE(matchesNobody("krm-no-such-commander"));
}

// Both holders are in the same process, so the lock has to belong to each acquire. A POSIX fcntl
// record lock belongs to the process and would let the second one through.
TEST(AccountStore, TheLockKeepsASecondHolderOut) {
  test::GameDir dir;
  std::optional<AccountsLock> first = AccountsLock::acquire(dir.path(), 0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(AccountsLock::acquire(dir.path(), 0.1));
  // Destroying the object is what releases the lock, so the next acquire succeeds without waiting.
  first.reset();
  EXPECT_TRUE(AccountsLock::acquire(dir.path(), 0));
}

}  // namespace
}  // namespace krm::login
