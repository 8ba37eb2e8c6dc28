// The account numbers of the login's commanders, kept apart from the user numbers of a BBS
// that shares the game: a BBS caller and a login caller are never seated as each other.
//
// krm.conf (see sysop/bulletin.h for its form) may set the range with one line
//
//   login-accounts = LOW-HIGH      1 <= LOW <= HIGH <= 32757
//
// Without it the range is kDefaultLoginAccounts, 20000..32757: BBS user numbers count up from
// 1, and even a large board stays far below 20000, while 12758 accounts are left for the
// login. The range never reaches 32758..32767, the computer commanders' accounts
// (robots/roster.h). A line that does not read, or a second one, is skipped (the default or
// the first line holds) and krm-sysop check reports it.
//
// What each program makes of it: krm-login registers new commanders in the range only; the
// door seats a number of the range only when krm-login started it (--from-login), and turns a
// BBS caller with such a number away; krm-sysop check reports accounts.krm numbers outside the
// range (a BBS caller with that number would play as that commander) and slots held by a
// number of the range that no account has.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace krm::login {

struct AccountRange {
  long long low = 0;
  long long high = 0;
  bool holds(long long n) const { return n >= low && n <= high; }
};

// The sysop's configuration of the game directory (its other keys: sysop/bulletin.h).
constexpr const char* kGameConfigFile = "krm.conf";
constexpr const char* kLoginAccountsKey = "login-accounts";
constexpr AccountRange kDefaultLoginAccounts{20000, 32757};
constexpr long long kHighestLoginAccount = 32757;  // below the computer commanders' 32758

struct AccountRangeSetting {
  AccountRange range = kDefaultLoginAccounts;
  int line = 0;         // the krm.conf line that set it; 0: the default
  int problemLine = 0;  // the first krm.conf line about the range that was skipped; 0: none
  std::string problem;  // what is wrong with that line, "" when none
};

// "20000..32757"
std::string rangeText(const AccountRange& range);

// The range that krm.conf's bytes set.
AccountRangeSetting parseAccountRange(std::string_view configBytes);

// The range of the game in dir (its krm.conf; the default without one). Throws IoError when
// krm.conf is there but cannot be read: which numbers are the login's is then not known.
AccountRangeSetting readAccountRange(const std::filesystem::path& dir);

}  // namespace krm::login
