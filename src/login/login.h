// The login that runs before a visit when KRM is served without a BBS (telnet, the web page).
//
// The caller gives a commander name and a password; when the sysop allows it, an unknown name
// may be registered with a new password. Every name is asked for its password, whether a
// commander has it or not, and both are answered alike after the same work (failures.h). A
// wrong password counts as a failure of that name from the caller's address: the caller waits
// a little longer after each (the pause), and after kFailuresBeforeLock in a row that name is
// refused from that address for kLockSeconds, with the same answer as a wrong password; other
// addresses may still use it. Whether a caller is let in is decided when the password is
// checked, under the accounts' lock, on the record and the count as they are then. A caller
// gets kLoginTries tries per connection.
// Every login, registration, failure and lock goes to the visit log. The idle limit is the
// door's: no key that the entry takes for that long at a prompt ends the login (bytes that it
// drops do not count), and the whole login ends at its deadline however the caller types.
// New commanders get the lowest free number of the login's accounts (account_range.h), and no
// more than the registration limits allow in an hour (registrations.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "door/terminal.h"
#include "login/account_range.h"
#include "login/accounts.h"
#include "login/registrations.h"
#include "state/visit_log.h"

namespace krm::login {

constexpr int kLoginTries = 3;
// The pause after the n-th wrong answer of a connection: n times this, at most kMostPause.
constexpr double kFailurePause = 2;
constexpr double kMostPause = 8;
// The whole login, from its first line to the admission, takes at most this long: a caller
// needs well under a minute, and a slow connection cannot hold a server's place for longer
// than one idle limit (the default 5 minutes; at the same moment the idle limit is told).
constexpr double kLoginDeadlineSeconds = 5 * 60;
// New commanders in the last hour, of the whole game and of one remote address, beyond which
// registration is refused for now.
constexpr int kRegistrationsPerHour = 20;
constexpr int kRegistrationsPerAddress = 3;
// Typed names are cut at this many characters (and then found too long).
constexpr size_t kNameEntryLimit = 32;

// What the login runs on; tests bind a scripted terminal and fake clocks.
struct LoginLink {
  Terminal& term;
  std::function<double()> seconds;    // a steady clock, for the idle limit
  std::function<long long()> now;     // Unix time, for the lockout
  std::function<void(double)> pause;  // waits that many seconds
  // Spends the time of a password check on a name that does not exist (matchesNobody), so
  // that the answer does not tell which names do; empty: none.
  std::function<void(std::string_view)> checkForNobody = {};
};

struct LoginOptions {
  std::filesystem::path dir = ".";
  bool registration = false;                       // unknown names may register
  double idleLimitSeconds = 300;                   // 0: no limit
  double deadlineSeconds = kLoginDeadlineSeconds;  // of the whole login; 0: none
  RegistrationLimits registrationLimits{kRegistrationsPerHour, kRegistrationsPerAddress};
  std::string remoteAddress;  // the caller's, as remoteAddress() takes it; "": not known
};

struct LoginResult {
  bool admitted = false;
  std::string name;
  long long account = 0;
};

LoginResult runLogin(LoginLink& link, const LoginOptions& options, VisitLog& log);

}  // namespace krm::login
