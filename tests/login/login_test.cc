/*
 * Runs scripted callers through the whole login and checks what each one saw, what was logged and
 * what was left on disk. Each test builds a Fixture, whose temporary game directory carries
 * accounts, failure records and settings from one login to the next. Its login overloads wrap a
 * caller in a link and hand it to runLogin. Time comes from two separate sources: seconds waited
 * by the caller drive the idle limit and the deadline, while the Fixture's now drives name locks
 * and the hourly bound on registrations. Tests move now by hand between logins.
 */
#include "login/login.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "login/account_store.h"
#include "login/failures.h"
#include "login/password.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/timed_caller.h"

namespace krm::login {
namespace {

// A caller who types a script; a wait with no key left moves the fake clock on by the time
// waited. When hangUp is set, the end of the script is a hang-up instead.
class Caller final : public Terminal {
 public:
  explicit Caller(std::string keys) : keys_(keys.begin(), keys.end()) {}
  bool send(std::string_view bytes) override {
    output.append(bytes);
    return true;
  }
  // A blocking read passes a wait so long that an exhausted script ends in a hang-up, even with
  // hangUp off; otherwise a blocking reader would get kNoByteYet.
  int readByte() override { return readByteWithin(1e9); }
  int readByteWithin(double s) override {
    if (keys_.empty()) {
      if (hangUp || s >= 1e9) return -1;
      // Only waits on an empty script cost time; scripted keys arrive at once. A test of idleness
      // therefore reads the exact time waited from here.
      seconds += s;
      return kNoByteYet;
    }
    const char c = keys_.front();
    keys_.pop_front();
    // Without the cast a byte such as 0xff could turn into -1 where char is signed, and look like
    // a hang-up.
    return static_cast<unsigned char>(c);
  }
  bool byteWaiting() override { return !keys_.empty(); }
  bool linkLost() const override { return false; }

  std::string output;
  double seconds = 0;
  bool hangUp = true;

 private:
  std::deque<char> keys_;
};

// Holds the game directory and the outside world of a login: the time, the pauses asked for and
// the password checks made for unknown names. Pauses and counts add up over the logins of one
// test, so compare them before the next login adds more.
struct Fixture {
  test::GameDir dir;
  long long now = 1'000'000;
  std::vector<double> pauses;
  int nobodyChecks = 0;
  std::vector<std::string> logLines;

  // Reads the whole list, appends and writes it back, so accounts added earlier stay. It does not
  // look for a duplicate name or number.
  void add(const std::string& name, long long number, const std::string& password) {
    AccountsRead r = readAccounts(dir.path());
    r.accounts.push_back(Account{name, number, false, 0, 0, *hashPassword(password)});
    writeAccounts(dir.path(), r.accounts);
  }

  LoginResult login(Caller& caller, bool registration = false, double idle = 300) {
    // The clock is a lambda that reads the caller again at each call, so runLogin sees time pass
    // as the caller waits. The overload for TimedCaller differs only in the field it reads.
    return loginOn(
        caller, [&] { return caller.seconds; }, registration, idle);
  }
  LoginResult login(test::TimedCaller& caller, bool registration = false, double idle = 300) {
    return loginOn(
        caller, [&] { return caller.waited; }, registration, idle);
  }
  LoginResult loginOn(Terminal& caller, std::function<double()> seconds, bool registration,
                      double idle) {
    // A pause is recorded but moves neither clock, so slowed answers do not count towards the idle
    // time a test expects. nobodyChecks grows only when matchesNobody returns false, so a count of
    // 1 shows that the check ran and that it refused.
    LoginLink link{caller, std::move(seconds), [&] { return now; },
                   [&](double s) { pauses.push_back(s); },
                   [&](std::string_view p) { nobodyChecks += !matchesNobody(p); }};
    LoginOptions options;
    options.dir = dir.path();
    options.registration = registration;
    options.idleLimitSeconds = idle;
    // Log lines get a fixed time, and the tests search for the text after it, so nothing depends
    // on the real clock.
    VisitLog log(dir.path(), [] { return std::time_t{0}; });
    return runLogin(link, options, log);
  }

  // Gives an empty string while no log exists, so a failed search shows up as a failed
  // expectation.
  std::string log() const { return dir.exists("krm.log") ? dir.read("krm.log") : ""; }
  Account account(const std::string& name) const {
    // The name must exist, because the result is dereferenced unchecked. The copy is made within
    // the same statement, while the temporary list is still alive.
    return *findAccount(readAccounts(dir.path()).accounts, name);
  }
  // The failure record of a name from callers of no known address.
  FailureRecord failures(const std::string& name) const {
    for (const FailureRecord& r : readFailures(dir.path()).records) {
      if (sameName(r.name, name) && r.from == kNoAddress) return r;
    }
    // A name without a record yields a default one, so a test cannot tell a removed record from
    // one reset to default values.
    return FailureRecord{};
  }
};

TEST(Login, TheRightPasswordAdmitsTheCommanderWithTheirAccount) {
  Fixture f;
  f.add("Wire Runner", 7, "secret99");
  f.add("Rex", 8, "other-pw");
  // The name is typed in another case than the stored one; the result, the greeting and the log
  // must all show the stored spelling.
  Caller caller("wire RUNNER\rsecret99\r");
  const LoginResult r = f.login(caller);
  EXPECT_TRUE(r.admitted);
  EXPECT_EQ(r.name, "Wire Runner");
  EXPECT_EQ(r.account, 7);
  EXPECT_NE(caller.output.find("Password > ********\r\n"), std::string::npos);
  EXPECT_EQ(caller.output.find("secret99"), std::string::npos);
  EXPECT_NE(caller.output.find("Welcome, commander Wire Runner."), std::string::npos);
  EXPECT_NE(f.log().find("account 7 \"Wire Runner\": login\n"), std::string::npos);
  EXPECT_TRUE(f.pauses.empty());
}

TEST(Login, WrongPasswordsAreRefusedSlowedCountedAndLockTheName) {
  Fixture f;
  f.add("Rex", 8, "secret99");
  Caller first("rex\rguess1\rrex\rguess2\rrex\rguess3\r");
  EXPECT_FALSE(f.login(first).admitted);
  EXPECT_NE(first.output.find("Wrong name or password."), std::string::npos);
  EXPECT_NE(first.output.find("Too many tries; goodbye."), std::string::npos);
  // Each wrong answer in one login waits 2 seconds longer than the one before.
  EXPECT_EQ(f.pauses, (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(f.failures("Rex").failures, 3);

  // A right answer in between starts the count again.
  Caller good("rex\rsecret99\r");
  EXPECT_TRUE(f.login(good).admitted);
  EXPECT_EQ(f.failures("Rex").failures, 0);

  Caller more("rex\ra-guess\rrex\rb-guess\rrex\rc-guess\r");
  EXPECT_FALSE(f.login(more).admitted);
  // With three failures from the caller before, d-guess is the fourth and e-guess the fifth. The
  // right password in the third try must then already be refused.
  Caller last("rex\rd-guess\rrex\re-guess\rrex\rsecret99\r");
  EXPECT_FALSE(f.login(last).admitted);  // the fifth failure locks the name at once
  EXPECT_EQ(f.failures("Rex").until, f.now + kLockSeconds);
  EXPECT_EQ(last.output.find("Welcome"), std::string::npos);
  const std::string log = f.log();
  EXPECT_NE(log.find("\"Rex\": login failed: wrong password\n"), std::string::npos);
  EXPECT_NE(log.find("\"Rex\": name locked for 15 minutes after 5 failed logins in a row\n"),
            std::string::npos);

  // Meanwhile even the right password gets the answer of a wrong one, as for any name.
  Caller locked("rex\rsecret99\r");
  EXPECT_FALSE(f.login(locked).admitted);
  EXPECT_NE(locked.output.find("Password > ********\r\nWrong name or password.\r\n"),
            std::string::npos);
  EXPECT_EQ(locked.output.find("locked"), std::string::npos);
  EXPECT_NE(f.log().find("\"Rex\": login refused: the name is locked\n"), std::string::npos);

  // Moves now to exactly the second stored in until, which fixes the boundary: the lock is over at
  // that second, not after it.
  f.now += kLockSeconds;
  Caller later("rex\rsecret99\r");
  EXPECT_TRUE(f.login(later).admitted);
}

TEST(Login, UnknownNamesLookLikeWrongPasswordsAndRegisterOnlyWhenAllowed) {
  Fixture f;
  Caller stranger("Nobody\rsecret99\r");
  EXPECT_FALSE(f.login(stranger).admitted);
  EXPECT_NE(stranger.output.find("Password > ********\r\nWrong name or password."),
            std::string::npos);
  EXPECT_FALSE(f.dir.exists(kAccountsFile));
  EXPECT_EQ(f.nobodyChecks, 1);  // the time of a check is spent all the same
  EXPECT_EQ(f.pauses, (std::vector<double>{2}));
  EXPECT_NE(f.log().find("account 0 \"Nobody\": login failed: no such commander\n"),
            std::string::npos);

  // Each entry meets one rule: short has 5 characters of the 6 needed, secret99 and secret98
  // differ, and the last pair agrees. The mismatch sends the caller back to choose again, hence
  // two more entries.
  Caller newcomer("Wire Runner\ry\rshort\rsecret99\rsecret98\rsecret99\rsecret99\r");
  const LoginResult r = f.login(newcomer, true);
  EXPECT_TRUE(r.admitted);
  EXPECT_EQ(r.account, kDefaultLoginAccounts.low);  // the first of the login's own numbers
  EXPECT_NE(newcomer.output.find("No commander is called Wire Runner. Register the name? (Y/N) >"),
            std::string::npos);
  EXPECT_NE(newcomer.output.find("A password has 6 characters at least."), std::string::npos);
  EXPECT_NE(newcomer.output.find("The two passwords differ."), std::string::npos);
  EXPECT_EQ(f.account("wire runner").number, 20000);
  EXPECT_NE(f.log().find("account 20000 \"Wire Runner\": registered\n"), std::string::npos);
  const std::string stored = f.dir.read(kAccountsFile);
  // The file must hold an Argon2id hash string and not the password itself.
  EXPECT_EQ(stored.find("secret99"), std::string::npos);
  EXPECT_NE(stored.find("$argon2id$"), std::string::npos);

  // A name taken in another case logs in instead of registering.
  Caller again("WIRE RUNNER\rsecret99\r");
  // The script holds one password and no answer to a question, so only an ordinary login can admit
  // this caller.
  EXPECT_EQ(f.login(again, true).account, 20000);
  Caller second("Rex\rY\rrex-pass\rrex-pass\r");
  EXPECT_EQ(f.login(second, true).account, 20001);
}

TEST(Login, BadNamesHangUpsIdlenessAndADamagedFileAdmitNobodyAndChangeNothing) {
  Fixture f;
  f.add("Rex", 8, "secret99");
  const std::string before = f.dir.read(kAccountsFile);

  // The escape sequence and the control byte are dropped: the second name is Rex, and the
  // caller hangs up at its password prompt.
  Caller longName(std::string(200, 'x') + "\r\x1b[31mRe\x01x\r");
  EXPECT_FALSE(f.login(longName).admitted);
  EXPECT_NE(longName.output.find("A name has 20 characters at most."), std::string::npos);
  EXPECT_NE(longName.output.find(std::string(kNameEntryLimit, 'x') + "\r\n"), std::string::npos);
  EXPECT_EQ(longName.output.find(std::string(kNameEntryLimit + 1, 'x')), std::string::npos);
  EXPECT_EQ(longName.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(longName.output.find('\x01'), std::string::npos);
  EXPECT_NE(longName.output.find("Commander name > Rex\r\nPassword > "), std::string::npos);

  Caller gone("rex\rsecr");  // the line drops at the password prompt
  EXPECT_FALSE(f.login(gone).admitted);

  Caller idle("rex\r");
  // With hangUp off the caller stays on the line in silence, so the idle limit has to end the
  // login, after a warning that shows the prompt again.
  idle.hangUp = false;
  EXPECT_FALSE(f.login(idle, false, 300).admitted);
  EXPECT_NE(
      idle.output.find("Are you still there? Press a key, or the line closes.\r\nPassword > "),
      std::string::npos);
  EXPECT_NE(idle.output.find("No key for 5 minutes: goodbye."), std::string::npos);
  EXPECT_DOUBLE_EQ(idle.seconds, 300);
  // Failed logins must not rewrite the accounts; their counts are kept in the separate failure
  // records.
  EXPECT_EQ(f.dir.read(kAccountsFile), before);

  f.dir.write(kAccountsFile, before + "junk\n");
  Caller damaged("rex\rsecret99\r");
  EXPECT_FALSE(f.login(damaged).admitted);
  EXPECT_NE(damaged.output.find("The commanders' file cannot be read; please tell the sysop."),
            std::string::npos);
  EXPECT_EQ(f.dir.read(kAccountsFile), before + "junk\n");
  EXPECT_NE(f.log().find("login failed: accounts.krm line 3: has 1 fields, not 6"),
            std::string::npos);
}

// Accounts at every number from first to last, as a full file holds them.
void fillAccounts(const test::GameDir& dir, long long first, long long last) {
  std::vector<Account> list;
  // One hash serves every account, because Argon2 is slow by design and the list can run to tens
  // of thousands.
  const std::string hash = *hashPassword("filler-pw");
  for (long long n = first; n <= last; ++n) {
    list.push_back(Account{"Filler " + std::to_string(n), n, false, 0, 0, hash});
  }
  writeAccounts(dir.path(), list);
}

TEST(Login, RegistrationHandsOutOnlyNumbersOfTheLoginsOwnRange) {
  Fixture f;
  // Only the y answers the question; es and its Enter go on to the password prompt, where two
  // characters are too few. The two full entries then register the name.
  Caller first("Wire Runner\ryes\rsecret99\rsecret99\r");
  EXPECT_EQ(f.login(first, true).account, kDefaultLoginAccounts.low);

  // The sysop's range: its numbers in order, then none is left.
  f.dir.write("krm.conf", "# login\nlogin-accounts = 500-501\n");
  for (const char* name : {"Kilo", "Lima"}) {
    Caller caller(std::string(name) + "\ryes\rsecret99\rsecret99\r");
    EXPECT_EQ(f.login(caller, true).account, std::string(name) == "Kilo" ? 500 : 501);
  }
  Caller late("Mike\ryes\rsecret99\rsecret99\r");
  EXPECT_FALSE(f.login(late, true).admitted);
  EXPECT_NE(late.output.find("No account number is left; please tell the sysop."),
            std::string::npos);
}

TEST(Login, RegistrationNeverHandsOutAComputerCommandersAccount) {
  Fixture f;
  // Leaves 32758 as the lowest free number. A search for simply the next free one would hand it
  // out, so the refusal shows that the login's range ends before it.
  fillAccounts(f.dir, 1, 32757);
  Caller caller("Newcomer\ryes\rsecret99\rsecret99\r");
  const LoginResult r = f.login(caller, true);
  EXPECT_FALSE(r.admitted) << r.account;
  EXPECT_NE(caller.output.find("No account number is left; please tell the sysop."),
            std::string::npos);
  // The tabs make the search match a whole field, not digits inside another value.
  EXPECT_EQ(f.dir.read(kAccountsFile).find("\t32758\t"), std::string::npos);
}

TEST(Login, TheRegistrationQuestionTakesOneKeyAsTheDoorsQuestionsDo) {
  struct Case {
    const char* keys;  // after the unknown name
    bool registers;
    const char* shown;
  };
  // In order: a key right after y already belongs to the password; an Enter sent along with Y is
  // swallowed and is not an empty password; x and ? are ignored until N; a bare Enter means No,
  // and Rex is then read as a name.
  const Case cases[] = {
      {"ysecret99\rsecret99\r", true, "Register the name? (Y/N) > Yes\r\n"},
      {"Y\r\nsecret99\rsecret99\r", true, "Register the name? (Y/N) > Yes\r\nChoose"},
      {"x?Nsecret99\r", false, "Register the name? (Y/N) > No\r\nCommander name > "},
      {"\rRex\r", false, "Register the name? (Y/N) > No\r\nCommander name > Rex\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Fixture f;
    Caller caller(std::string("Wire Runner\r") + c.keys);
    EXPECT_EQ(f.login(caller, true).admitted, c.registers) << caller.output;
    EXPECT_NE(caller.output.find(c.shown), std::string::npos) << caller.output;
    EXPECT_EQ(f.dir.exists(kAccountsFile), c.registers);
  }
}

TEST(Login, BytesTheEntryDropsDoNotKeepTheLoginOpen) {
  struct Case {
    const char* what;
    std::string typed;  // at once
    std::string drip;   // then one byte a minute, a hundred times over
  };
  // The NUL drip is built with a count because a plain literal would end at the NUL and be empty.
  // The case of the full entry first types up to the limit, so each further y is dropped.
  const Case cases[] = {
      {"NUL bytes", "rex\r", std::string(1, '\0')},
      {"a control byte", "rex\r", "\x01"},
      {"an arrow key", "rex\r", "\x1b[A"},
      {"a byte above ASCII", "rex\r", "\xff"},
      {"keys beyond the entry's limit", std::string(kNameEntryLimit, 'x'), "y"},
      {"Backspace on an empty entry", "", "\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.add("Rex", 20008, "secret99");
    test::FakeClock clock;
    test::TimedCaller caller(clock);
    for (char k : c.typed) caller.key(k, 0);
    for (int i = 0; i < 100; ++i) {
      // Spreads a drip over one minute: the three bytes of the arrow key come 20 seconds apart,
      // and must still be taken as one dropped sequence.
      for (char k : c.drip) caller.key(k, 60.0 / static_cast<double>(c.drip.size()));
    }
    EXPECT_FALSE(f.login(caller).admitted);
    // The wording matters, as it tells the idle limit from the deadline on the whole login.
    EXPECT_NE(caller.output.find("No key for 5 minutes: goodbye."), std::string::npos);
    EXPECT_DOUBLE_EQ(caller.waited, 300);
  }
}

TEST(Login, TheWholeLoginHasADeadlineHoweverTheCallerTypes) {
  Fixture f;
  f.add("Rex", 20008, "secret99");
  test::FakeClock clock;
  test::TimedCaller caller(clock);
  // A key the entry takes every minute, for hours: a letter, then Backspace.
  for (int i = 0; i < 100; ++i) {
    // Gaps of 60 seconds stay well under the idle limit of 300, and the Backspace keeps the entry
    // from filling up, so only the deadline can end this login.
    caller.key('a', 60);
    caller.key('\b', 60);
  }
  EXPECT_FALSE(f.login(caller).admitted);
  EXPECT_NE(caller.output.find("\r\nThe login has taken 5 minutes: goodbye."), std::string::npos)
      << caller.output;
  EXPECT_DOUBLE_EQ(caller.waited, kLoginDeadlineSeconds);
}

TEST(Login, RegistrationsOfTheWholeGameAreBoundedPerHour) {
  Fixture f;
  for (int i = 0; i < kRegistrationsPerHour; ++i) {
    Caller caller("Filler " + std::to_string(i) + "\ryes\rsecret99\rsecret99\r");
    // Stops at the first failure, since the bound below is only met if every registration
    // succeeded.
    ASSERT_TRUE(f.login(caller, true).admitted) << i;
    f.now += 60;
  }
  // The registrations lie 60 seconds apart, so the first is now 60 times kRegistrationsPerHour
  // seconds old. The constant must stay below 60 for all of them to fall within the last hour
  // here.
  Caller refused("Latecomer\ryes\rsecret99\rsecret99\r");
  EXPECT_FALSE(f.login(refused, true).admitted);
  EXPECT_NE(refused.output.find("Too many new commanders lately; please try again later."),
            std::string::npos)
      << refused.output;
  // The refusal comes before the caller is asked to choose a password.
  EXPECT_EQ(refused.output.find("Choose a password"), std::string::npos);
  EXPECT_NE(
      f.log().find("\"Latecomer\": registration refused: " + std::to_string(kRegistrationsPerHour) +
                   " registrations in the last hour\n"),
      std::string::npos);
  EXPECT_EQ(findAccount(readAccounts(f.dir.path()).accounts, "Latecomer"), nullptr);

  // An hour after the first, one more may come.
  f.now += 3600 - 60 * (kRegistrationsPerHour - 1);
  Caller later("Latecomer\ryes\rsecret99\rsecret99\r");
  EXPECT_TRUE(f.login(later, true).admitted) << later.output;
}

}  // namespace
}  // namespace krm::login
