// How many new commanders registered lately, so that a script cannot fill the accounts file.
//
// File registrations.krm in the game directory, text, LF-ended lines, mode 600, replaced whole
// under accounts.lck (the accounts' lock) at every registration, so that parallel logins count
// the same registrations:
//
//   # krm registrations 1
//   1767038400<TAB>203.0.113.5
//
// One line per registration of the last hour: its Unix time and the caller's remote address
// ("-" when the server hands none over). Older lines are dropped when the file is written; a
// line that does not read is skipped. A registration is refused while the last hour holds
// perHour registrations of the game, or perAddress of the caller's address.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace krm::login {

constexpr const char* kRegistrationsFile = "registrations.krm";
constexpr const char* kRegistrationsHeader = "# krm registrations 1";
constexpr long long kRegistrationWindowSeconds = 3600;

struct Registration {
  long long time = 0;
  std::string address;  // "" when not known
};

struct RegistrationLimits {
  int perHour = 0;     // of the whole game; 0: no limit
  int perAddress = 0;  // of one remote address; 0: no limit
};

// The address as the servers hand it over (REMOTE_ADDR, SOCAT_PEERADDR): an IPv4 or IPv6
// literal; "" for anything else.
std::string remoteAddress(std::string_view text);

std::vector<Registration> parseRegistrations(std::string_view bytes);
// The registrations of dir's game; none when the file is missing or cannot be read.
std::vector<Registration> readRegistrations(const std::filesystem::path& dir);
// Writes the registrations of the hour before now. Throws IoError. Hold the accounts lock.
void writeRegistrations(const std::filesystem::path& dir, const std::vector<Registration>& list,
                        long long now);

// Why one more registration from address may not come now, for the log ("3 registrations in
// the last hour from 203.0.113.5"); "" when it may. byAddress tells which limit it was.
std::string registrationRefusal(const std::vector<Registration>& list, long long now,
                                const std::string& address, const RegistrationLimits& limits,
                                bool& byAddress);

}  // namespace krm::login
