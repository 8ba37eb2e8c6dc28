/*
 * Checks the counting of failed logins by name and address together, so that a lock on one address
 * leaves the others free. addressKey first reduces what a server reports to a key, and the
 * counting functions work on a plain vector of records under that key, with the time passed in by
 * the caller. Records age out, and the list has a fixed greatest length. The last tests cover the
 * text form of the records and the file that keeps them.
 */
#include "login/failures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "login/account_store.h"
#include "login/accounts.h"
#include "support/game_dir.h"

namespace krm::login {
namespace {

TEST(FailureAddresses, EachServersFormGivesOneKey) {
  struct Case {
    std::string remote;
    std::string key;
  };
  // An IPv4 address inside an IPv6 one gives the plain IPv4 key, so both spellings share a count.
  // IPv6 is cut to its first four groups, in lower case and without brackets, so all hosts of a
  // /64 network count as one. Whatever is not a bare address, such as one with a port, a host name
  // or overlong text, falls under the common key kNoAddress.
  const Case cases[] = {
      {"198.51.100.7", "198.51.100.7"},
      {"::ffff:198.51.100.7", "198.51.100.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"[2001:db8:1:2:ffff::1]", "2001:db8:1:2::/64"},
      {"2001:DB8:1:2::9", "2001:db8:1:2::/64"},
      {"", kNoAddress},
      {"198.51.100.7:4242", kNoAddress},
      {"localhost", kNoAddress},
      {"198.51.100.7\tx", kNoAddress},
      {std::string(300, '1'), kNoAddress},
  };
  for (const Case& c : cases) EXPECT_EQ(addressKey(c.remote), c.key) << c.remote;
}

// Follows one name and address through count, lock, expiry and forgetting, with another address
// and another name as controls that must stay free.
TEST(FailureCounts, AStrangersFailuresLockOnlyTheirOwnAddress) {
  std::vector<FailureRecord> r;
  const long long now = 1'000'000;
  // Counts one failure fewer than the limit. The next one is given as REX, which shows that
  // spellings differing in case share one record.
  for (int i = 1; i < kFailuresBeforeLock; ++i) {
    EXPECT_FALSE(countFailureFrom(r, "Rex", "198.51.100.7", now));
  }
  EXPECT_FALSE(failuresBar(r, "rex", "198.51.100.7", now));
  EXPECT_TRUE(countFailureFrom(r, "REX", "198.51.100.7", now));
  EXPECT_TRUE(failuresBar(r, "Rex", "198.51.100.7", now + kLockSeconds - 1));
  // The lock is over in the very second it names, as the line above shows it still holding one
  // second earlier.
  EXPECT_FALSE(failuresBar(r, "Rex", "198.51.100.7", now + kLockSeconds));
  EXPECT_FALSE(failuresBar(r, "Rex", "203.0.113.20", now));
  EXPECT_FALSE(failuresBar(r, "Max", "198.51.100.7", now));
  EXPECT_EQ(failuresOf(r, "rex"), kFailuresBeforeLock);

  // A good login from there meanwhile keeps the lock; once it is over, the count starts again.
  forgetFailuresFrom(r, "Rex", "198.51.100.7", now + 1);
  EXPECT_TRUE(failuresBar(r, "Rex", "198.51.100.7", now + 1));
  // The same call as before, but the lock has just ended, so this time the record goes and the
  // count is back at 0.
  forgetFailuresFrom(r, "Rex", "198.51.100.7", now + kLockSeconds);
  EXPECT_EQ(failuresOf(r, "Rex"), 0);

  // The sysop's unlock forgets every address.
  countFailureFrom(r, "Rex", "198.51.100.7", now);
  countFailureFrom(r, "Rex", kNoAddress, now);
  countFailureFrom(r, "Max", kNoAddress, now);
  // Rex has two records by now, one for an address and one without. Both go, while Max's record
  // under the same kNoAddress stays.
  forgetFailures(r, "rex");
  EXPECT_EQ(failuresOf(r, "Rex"), 0);
  EXPECT_EQ(failuresOf(r, "Max"), 1);
}

TEST(FailureCounts, OldRecordsAreForgottenAndTheListStaysBounded) {
  std::vector<FailureRecord> r;
  const long long now = 1'000'000;
  countFailureFrom(r, "Old", kNoAddress, now);
  countFailureFrom(r, "New", kNoAddress, now + kFailureMemorySeconds - 1);
  // Counting a failure also clears out old records. At this moment Old is exactly
  // kFailureMemorySeconds old and goes; New is one second old and stays.
  countFailureFrom(r, "Other", kNoAddress, now + kFailureMemorySeconds);
  EXPECT_EQ(failuresOf(r, "Old"), 0);
  EXPECT_EQ(failuresOf(r, "New"), 1);

  // Full: the oldest record that holds no lock goes first, a lock stays.
  r.clear();
  // These failures share one record, so this loop adds a single locked entry and the next one
  // fills the list up to its limit.
  for (int i = 0; i < kFailuresBeforeLock; ++i) countFailureFrom(r, "Locked", kNoAddress, now);
  for (size_t i = 1; i < kMostFailureRecords; ++i) {
    countFailureFrom(r, "Name" + std::to_string(i), kNoAddress, now);
  }
  ASSERT_EQ(r.size(), kMostFailureRecords);
  // One record has to make room. Locked is first in the list but its lock holds, and the others
  // all have the same time, so the earliest of them, Name1, is dropped.
  countFailureFrom(r, "Newcomer", kNoAddress, now + 1);
  EXPECT_EQ(r.size(), kMostFailureRecords);
  EXPECT_TRUE(failuresBar(r, "Locked", kNoAddress, now + 1));
  EXPECT_EQ(failuresOf(r, "Name1"), 0);
  EXPECT_EQ(failuresOf(r, "Name2"), 1);
  EXPECT_EQ(failuresOf(r, "Newcomer"), 1);
}

TEST(FailuresFile, RoundTripsAndRefusesDamageWithItsLine) {
  // The fields are name, address key, failures, end of the lock and time of the last failure. A
  // lock time of 0 stands where no lock was set.
  const std::vector<FailureRecord> records = {{"rex", "198.51.100.7", 5, 1900, 1000},
                                              {"wire runner", kNoAddress, 1, 0, 1000},
                                              {"max", "2001:db8:1:2::/64", 2, 0, 7}};
  // Records are written in the order of the list, not sorted, and a missing address becomes a
  // single dash.
  const std::string bytes = renderFailures(records);
  EXPECT_EQ(bytes, std::string(kFailuresHeader) +
                       "\nrex\t198.51.100.7\t5\t1900\t1000\nwire runner\t-\t1\t0\t1000\n"
                       "max\t2001:db8:1:2::/64\t2\t0\t7\n");
  const FailuresParse back = parseFailures(bytes);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(renderFailures(back.records), bytes);

  const std::string head = std::string(kFailuresHeader) + "\n";
  struct Case {
    std::string bytes;
    std::string error;
  };
  // The file must hold what the program itself would write. A capital in a name is damage, and so
  // is a network key with host bits, like ::5/64, because neither would match a later lookup. A
  // count of 0 is refused too, since a record exists only after a failure.
  const Case cases[] = {
      {"", "line 1: is missing (the file is empty)"},
      {"# krm accounts 1\n", "line 1: is not the header \"# krm failures 1\""},
      {head + "rex\t-\t1\t0\t0", "line 2: the last line has no line end"},
      {head + "rex\t-\t1\t0\n", "line 2: has 4 fields, not 5"},
      {head + "Rex\t-\t1\t0\t0\n", "line 2: holds no valid name in lower case"},
      {head + "r\x1bx\t-\t1\t0\t0\n", "line 2: holds no valid name in lower case"},
      {head + "rex\tsomewhere\t1\t0\t0\n", "line 2: holds no address"},
      {head + "rex\t2001:db8:1:2::5/64\t1\t0\t0\n", "line 2: holds no address"},
      {head + "rex\t-\t0\t0\t0\n", "line 2: holds no count of failures"},
      {head + "rex\t-\t1\tsoon\t0\n", "line 2: holds no lock time"},
      {head + "rex\t-\t1\t0\t-5\n", "line 2: holds no time of the last failure"},
  };
  for (const Case& c : cases) {
    const FailuresParse p = parseFailures(c.bytes);
    EXPECT_EQ(p.error, c.error) << c.bytes;
    // As with the accounts, one bad line leaves no records at all.
    EXPECT_TRUE(p.records.empty());
  }
}

TEST(FailuresFile, StoredBesideTheAccountsWithTheirMode) {
  test::GameDir dir;
  // Before the first failure there is no file, and that reads as an empty list without an error.
  EXPECT_EQ(readFailures(dir.path()).error, "");
  EXPECT_TRUE(readFailures(dir.path()).records.empty());
  writeFailures(dir.path(), {{"rex", kNoAddress, 1, 0, 5}});
  ASSERT_EQ(readFailures(dir.path()).records.size(), 1u);
  // Masking with perms::all keeps just the nine permission bits; owner read and write make 0600.
  EXPECT_EQ(
      std::filesystem::status(dir / kFailuresFile).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Overwrites the good file, so the error below comes from the content, with the file's name put
  // in front.
  dir.write(kFailuresFile, "junk\n");
  EXPECT_EQ(readFailures(dir.path()).error,
            "failures.krm line 1: is not the header \"# krm failures 1\"");
}

}  // namespace
}  // namespace krm::login
