#include "login/login.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "base/io_error.h"
#include "door/key_wait.h"
#include "login/account_store.h"
#include "login/failures.h"
#include "login/line_input.h"
#include "login/password.h"
#include "login/registrations.h"

namespace krm::login {

namespace {

// Answers an unknown name and a wrong password in the same words, so the text does not tell one
// from the other.
constexpr const char* kRefused = "Wrong name or password.";

struct Login {
  LoginLink& link;
  const LoginOptions& options;
  VisitLog& log;
  LineInput input;
  int wrongAnswers = 0;  // of this connection
  double started = 0;    // link.seconds() when the login began
  AccountRange range = kDefaultLoginAccounts;
  std::string address;  // the key of the caller's address (failures.h)

  void say(const std::string& line) { link.term.send(line + "\r\n"); }

  void record(const std::string& name, long long account, const std::string& event) {
    log.append(LogCaller{0, account, name}, event);
  }

  std::string minutesText(double seconds) {
    if (seconds < 59.5) {
      const long long s = std::llround(seconds);
      return std::to_string(s) + (s == 1 ? " second" : " seconds");
    }
    const long long m = std::llround(seconds / 60);
    return std::to_string(m) + (m == 1 ? " minute" : " minutes");
  }

  // The idle clock of one prompt: it runs from the last key that the prompt took.
  struct Wait {
    double lastKey = 0;
    bool warned = false;
  };
  void keyTaken(Wait& w) {
    w.lastKey = link.seconds();
    w.warned = false;
  }

  // The caller's next byte at a prompt; -1 when the caller is gone, idle too long or the
  // login's time is up. redraw shows the prompt again after the idle warning.
  int nextByte(Wait& w, const std::function<void()>& redraw) {
    const double idle = options.idleLimitSeconds;
    const double warnAt = idle - idleWarningLead(idle);
    const double deadline = options.deadlineSeconds;
    for (;;) {
      const double now = link.seconds();
      const double waited = now - w.lastKey;
      if (idle > 0 && waited >= idle) {
        say("\r\nNo key for " + minutesText(idle) + ": goodbye.");
        return -1;
      }
      if (deadline > 0 && now - started >= deadline) {
        say("\r\nThe login has taken " + minutesText(deadline) + ": goodbye.");
        return -1;
      }
      if (idle > 0 && !w.warned && waited >= warnAt) {
        w.warned = true;
        say("\r\nAre you still there? Press a key, or the line closes.");
        redraw();
      }
      double due = -1;  // no limit: wait for ever
      if (idle > 0) due = (w.warned ? idle : warnAt) - waited;
      if (deadline > 0) {
        const double left = deadline - (now - started);
        due = due < 0 ? left : std::min(due, left);
      }
      const int byte =
          due < 0 ? link.term.readByte() : link.term.readByteWithin(std::max(0.0, due));
      if (byte != Terminal::kNoByteYet) return byte;
    }
  }

  // One entry after a prompt; empty when the caller is gone, idle too long or out of time.
  std::optional<std::string> entry(const std::string& prompt, size_t limit, bool masked) {
    if (!link.term.send(prompt)) return std::nullopt;
    input.start(limit, masked);
    Wait w{link.seconds()};
    while (!input.done()) {
      const int byte = nextByte(w, [&] {
        link.term.send(prompt + (masked ? std::string(input.text().size(), '*') : input.text()));
      });
      if (byte < 0) return std::nullopt;
      const std::string echo = input.feed(static_cast<uint8_t>(byte));
      if (input.taken()) keyTaken(w);
      if (!echo.empty() && !link.term.send(echo)) return std::nullopt;
    }
    return input.text();
  }

  // A yes or no in one key, as the door's questions take it: Y, or N or Enter; other keys are
  // not taken. Empty when the caller is gone, idle too long or out of time.
  std::optional<bool> yesNo(const std::string& prompt) {
    if (!link.term.send(prompt)) return std::nullopt;
    Wait w{link.seconds()};
    for (;;) {
      const int byte = nextByte(w, [&] { link.term.send(prompt); });
      if (byte < 0) return std::nullopt;
      const bool yes = byte == 'y' || byte == 'Y';
      if (!yes && byte != 'n' && byte != 'N' && byte != '\r' && byte != '\n') continue;
      // An Enter sent with the key belongs to it, not to the next entry.
      input.dropLineEnd();
      if (!link.term.send(yes ? "Yes\r\n" : "No\r\n")) return std::nullopt;
      return yes;
    }
  }

  void slowDown() {
    ++wrongAnswers;
    // The count spans all attempts of the connection: the pauses are 2, 4 and 6 seconds. The cap
    // of 8 would be met at a fourth wrong answer, which three tries do not reach.
    link.pause(std::min(kMostPause, kFailurePause * wrongAnswers));
  }

  // The accounts as they are now; empty (after telling the caller) when they cannot be read.
  std::optional<std::vector<Account>> accounts(const std::string& name) {
    AccountsRead r = readAccounts(options.dir);
    if (r.error.empty()) return std::move(r.accounts);
    say("The commanders' file cannot be read; please tell the sysop.");
    record(name, 0, "login failed: " + r.error);
    return std::nullopt;
  }

  // Runs change on the named account (or the list) under the lock and writes the file back.
  // False, after telling the caller, when that cannot be done.
  template <typename Change>
  bool update(const std::string& name, Change change) {
    // The list is read again after the lock is taken and written before it is released. A list
    // read earlier could lack another login's change, and writing it back would undo that change.
    std::optional<AccountsLock> lock = AccountsLock::acquire(options.dir, kAccountsLockWait);
    if (!lock) {
      say("The commanders' file is busy; please try again.");
      return false;
    }
    std::optional<std::vector<Account>> list = accounts(name);
    if (!list) return false;
    // A false from change leaves the file untouched; change has told the caller why.
    if (!change(*list)) return false;
    writeAccounts(options.dir, *list);
    return true;
  }

  // True (after telling the caller and the log) when the last hour's registrations leave no
  // room for this one.
  bool registrationRefused(const std::string& name, const std::vector<Registration>& recent) {
    bool byAddress = false;
    const std::string why = registrationRefusal(recent, link.now(), options.remoteAddress,
                                                options.registrationLimits, byAddress);
    if (why.empty()) return false;
    say(byAddress ? "Too many new commanders from your address lately; please try again later."
                  : "Too many new commanders lately; please try again later.");
    record(name, 0, "registration refused: " + why);
    return true;
  }

  std::optional<LoginResult> registerName(const std::string& name) {
    if (registrationRefused(name, readRegistrations(options.dir))) return LoginResult{};
    for (int i = 0; i < kLoginTries; ++i) {
      const std::optional<std::string> first =
          entry("Choose a password (" + std::to_string(kLeastPasswordLength) + " to " +
                    std::to_string(kMostPasswordLength) + " characters) > ",
                kMostPasswordLength + 1, true);
      if (!first) return LoginResult{};
      if (const std::string problem = passwordProblem(*first); !problem.empty()) {
        say(problem);
        continue;
      }
      const std::optional<std::string> again =
          entry("The same password again > ", kMostPasswordLength + 1, true);
      if (!again) return LoginResult{};
      if (*again != *first) {
        say("The two passwords differ.");
        continue;
      }
      const std::optional<std::string> hash = hashPassword(*first);
      if (!hash) {
        say("The password cannot be stored just now; please tell the sysop.");
        return LoginResult{};
      }
      LoginResult result;
      const bool done = update(name, [&](std::vector<Account>& list) {
        if (findAccount(list, name) != nullptr) {
          say("That name was taken meanwhile.");
          return false;
        }
        // Counted under the accounts' lock, so that parallel registrations see each other.
        std::vector<Registration> recent = readRegistrations(options.dir);
        if (registrationRefused(name, recent)) return false;
        const std::optional<long long> number = freeAccountNumber(list, range.low, range.high);
        if (!number) {
          say("No account number is left; please tell the sysop.");
          return false;
        }
        list.push_back(Account{name, *number, false, 0, 0, *hash});
        recent.push_back(Registration{link.now(), options.remoteAddress});
        writeRegistrations(options.dir, recent, link.now());
        result = LoginResult{true, name, *number};
        return true;
      });
      if (!done) return LoginResult{};
      record(name, result.account, "registered");
      record(name, result.account, "login");
      return result;
    }
    return std::nullopt;
  }

  // One try: the name, the password. A result ends the login; none lets the caller try again.
  std::optional<LoginResult> attempt() {
    const std::optional<std::string> typed = entry("Commander name > ", kNameEntryLimit, false);
    if (!typed) return LoginResult{};
    const std::string name = trimmedName(*typed);
    if (name.empty()) return std::nullopt;
    if (const std::string problem = nameProblem(name); !problem.empty()) {
      say(problem);
      return std::nullopt;
    }
    if (options.registration) {
      std::optional<std::vector<Account>> list = accounts(name);
      if (!list) return LoginResult{};
      if (findAccount(*list, name) == nullptr) {
        const std::optional<bool> yes =
            yesNo("No commander is called " + name + ". Register the name? (Y/N) > ");
        if (!yes) return LoginResult{};
        if (*yes) return registerName(name);
        return std::nullopt;
      }
    }
    const std::optional<std::string> password = entry("Password > ", kMostPasswordLength, true);
    if (!password) return LoginResult{};
    const std::optional<Verdict> v = check(name, *password);
    if (!v) return LoginResult{};
    const std::string from = address == kNoAddress ? "" : " from " + address;
    if (v->admitted) {
      record(v->name, v->account, "login");
      return LoginResult{true, v->name, v->account};
    }
    // The log has the failure before the caller reads the answer.
    if (v->barred && v->account != 0) {
      record(v->name, v->account, "login refused: the name is locked" + from);
    } else {
      record(v->name, v->account,
             std::string(v->account != 0 ? "login failed: wrong password"
                                         : "login failed: no such commander") +
                 from);
    }
    if (v->lockedNow) {
      record(v->name, v->account,
             "name locked for " + minutesText(kLockSeconds) + " after " +
                 std::to_string(kFailuresBeforeLock) + " failed logins in a row" + from);
    }
    say(kRefused);
    slowDown();
    return std::nullopt;
  }

  struct Verdict {
    bool admitted = false;
    bool barred = false;     // locked by the sysop, or for failures from this address
    bool lockedNow = false;  // this failure locked the name from this address
    std::string name;        // as the commander has it, else as typed
    long long account = 0;   // 0: no commander has the name
  };

  // The password checked under the lock, on the accounts and the failures as they are now;
  // a name that exists and one that does not take the same reads, the same check and the same
  // write. Empty, after telling the caller, when the files cannot be used.
  std::optional<Verdict> check(const std::string& name, const std::string& password) {
    std::optional<AccountsLock> lock = AccountsLock::acquire(options.dir, kAccountsLockWait);
    if (!lock) {
      say("The commanders' file is busy; please try again.");
      return std::nullopt;
    }
    std::optional<std::vector<Account>> list = accounts(name);
    if (!list) return std::nullopt;
    FailuresRead failures = readFailures(options.dir);
    if (!failures.error.empty()) {
      say("The commanders' file cannot be read; please tell the sysop.");
      record(name, 0, "login failed: " + failures.error);
      return std::nullopt;
    }
    const long long now = link.now();
    const Account* a = findAccount(*list, name);
    Verdict v;
    v.name = a != nullptr ? a->name : name;
    v.account = a != nullptr ? a->number : 0;
    v.barred =
        (a != nullptr && loginBarred(*a, now)) || failuresBar(failures.records, name, address, now);
    bool good = false;
    if (a != nullptr) {
      good = passwordMatches(a->hash, password);
    } else if (link.checkForNobody) {
      link.checkForNobody(password);
    }
    v.admitted = good && !v.barred;
    if (v.admitted) {
      forgetFailuresFrom(failures.records, name, address, now);
    } else {
      v.lockedNow = countFailureFrom(failures.records, name, address, now);
    }
    writeFailures(options.dir, failures.records);
    return v;
  }
};

}  // namespace

LoginResult runLogin(LoginLink& link, const LoginOptions& options, VisitLog& log) {
  Login login{link,        options, log, LineInput{}, 0, link.seconds(), kDefaultLoginAccounts,
              addressKey(options.remoteAddress)};
  login.say("\r\nKRM tank combat\r\n");
  try {
    login.range = readAccountRange(options.dir).range;
  } catch (const IoError& e) {
    login.say("The game's settings cannot be read; please tell the sysop.");
    login.record("", 0, "login failed: " + runTimeErrorReport("krm-login", e));
    return LoginResult{};
  }
  try {
    for (int i = 0; i < kLoginTries; ++i) {
      if (std::optional<LoginResult> result = login.attempt()) {
        if (result->admitted) login.say("\r\nWelcome, commander " + result->name + ".\r\n");
        return *result;
      }
    }
    login.say("Too many tries; goodbye.");
  } catch (const IoError& e) {
    login.say("The commanders' file cannot be written; please tell the sysop.");
    login.record("", 0, "login failed: " + runTimeErrorReport("krm-login", e));
  }
  return LoginResult{};
}

}  // namespace krm::login
