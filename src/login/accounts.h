// The commanders who play without a BBS: the accounts file of the game directory.
//
// File accounts.krm, text, LF-ended lines, mode 600, replaced whole on every change (written
// to a temporary file, flushed, renamed) under the lock file accounts.lck:
//
//   # krm accounts 1
//   Wire Runner<TAB>1<TAB>open<TAB>0<TAB>0<TAB>$argon2id$v=19$m=65536,t=2,p=1$...
//
// The first line is the header above, exactly; then one line per commander with six fields
// separated by one tab each:
//   NAME      the commander's login name (see validName), unique without regard to case
//   ACCOUNT   the account number handed to krm as its first parameter, 1..32767, unique; new
//             commanders get one of the login's range (account_range.h), and a number outside
//             it, as an older file holds, still reads (krm-sysop check names it)
//   STATE     "open", or "locked" when the sysop has locked the name
//   FAILURES  failed logins in a row since the last good one, 0..999999
//   UNTIL     the Unix time up to which the name is locked after too many failures; 0: none
//             (FAILURES and UNTIL are kept as files of earlier versions have them, and a lock
//             still in force there is honoured; the login counts failures per name and address
//             in failures.krm, and the sysop's unlock and reset set both to 0)
//   HASH      the password's Argon2id hash in libsodium's string form ("$argon2id$...")
// Any other line makes the whole file unreadable: nothing is guessed, nothing is rewritten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krm::login {

constexpr const char* kAccountsFile = "accounts.krm";
constexpr const char* kAccountsLockFile = "accounts.lck";
constexpr const char* kAccountsHeader = "# krm accounts 1";
constexpr long long kLowestAccount = 1;
constexpr long long kHighestAccount = 32767;
constexpr int kMostFailures = 999999;
// A file of more bytes than this is not read: 32767 lines of the longest form fit in it.
constexpr size_t kMostAccountsBytes = 8 * 1024 * 1024;

// Names: one to three words of letters, digits, '-' and '_', one blank between two words,
// kMostNameLength characters at most (the door keeps 25 of the name it is given).
constexpr size_t kMostNameLength = 20;
// Passwords: printable ASCII, blanks included.
constexpr size_t kLeastPasswordLength = 6;
constexpr size_t kMostPasswordLength = 64;

struct Account {
  std::string name;
  long long number = 0;
  bool lockedBySysop = false;
  int failures = 0;
  long long lockedUntil = 0;
  std::string hash;
};

// Why a name cannot be used; empty when it can.
std::string nameProblem(std::string_view name);
// Leading and trailing blanks dropped, blanks inside kept as typed.
std::string trimmedName(std::string_view typed);
// "" or why a password cannot be chosen.
std::string passwordProblem(std::string_view password);
// Names compare without regard to the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b);
// The name with ASCII letters in lower case: equal for names that are the same.
std::string foldedName(std::string_view name);

// The fields of a line of the login's files, parted by one tab each, into fields (whose room is
// used again from line to line).
void splitFields(std::string_view line, std::vector<std::string_view>& fields);
// The login's record files (accounts.krm, failures.krm): LF-ended lines, the first the header
// exactly, then one record a line. take gets the fields of each record in turn and returns ""
// or why it refuses the record; the reading stops at the first refusal. Returns "" when every
// line was taken, else "line N: WHY" (a missing header or line end included).
using RecordTaker = std::function<std::string(const std::vector<std::string_view>& fields)>;
std::string readRecordLines(std::string_view bytes, std::string_view header,
                            const RecordTaker& take);
// A field of decimal digits only, within [low, high]; empty otherwise.
std::optional<long long> fieldNumber(std::string_view text, long long low, long long high);

struct AccountsParse {
  std::vector<Account> accounts;
  std::string error;  // "line N: what is wrong"; empty when the file was read whole
};
AccountsParse parseAccounts(std::string_view bytes);
std::string renderAccounts(const std::vector<Account>& accounts);

// The account of that name, or nullptr.
Account* findAccount(std::vector<Account>& accounts, std::string_view name);
const Account* findAccount(const std::vector<Account>& accounts, std::string_view name);
// The lowest account number from low to high that no commander holds; empty when all are
// taken.
std::optional<long long> freeAccountNumber(const std::vector<Account>& accounts, long long low,
                                           long long high);

// Failed logins in a row after which a name is locked, and for how long.
constexpr int kFailuresBeforeLock = 5;
constexpr long long kLockSeconds = 15 * 60;

// True while the name may not log in at time now (Unix seconds).
bool loginBarred(const Account& a, long long now);
// Counts a failed login at time now; true when it locks the name.
bool countFailure(Account& a, long long now);
// A good login: the count starts again.
void countSuccess(Account& a);

}  // namespace krm::login
