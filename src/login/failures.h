// Failed logins, counted per typed name and remote address: the file failures.krm of the game
// directory, so that a stranger's wrong passwords lock out that stranger's address alone and
// never the commander, and so that a name that exists and one that does not are counted alike.
//
// File failures.krm, text, LF-ended lines, mode 600, replaced whole on every login under the
// accounts' lock file accounts.lck (see account_store.h); a missing file is an empty list and
// the sysop may remove it to forget every failure:
//
//   # krm failures 1
//   rex<TAB>198.51.100.7<TAB>5<TAB>1767001234<TAB>1767000334
//
// The first line is the header above, exactly; then one line per name and address with five
// fields separated by one tab each:
//   NAME      the name as typed, ASCII letters in lower case (a valid name, see accounts.h);
//             any name is counted, whether a commander has it or not
//   FROM      the caller's address (see addressKey), or "-" when the server gave none
//   FAILURES  failed logins in a row of that name from there, 1..999999
//   UNTIL     the Unix time up to which that name is refused from there; 0: none
//   LAST      the Unix time of the latest of those failures
// Any other line makes the whole file unreadable, as for accounts.krm.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krm::login {

constexpr const char* kFailuresFile = "failures.krm";
constexpr const char* kFailuresHeader = "# krm failures 1";
// The FROM of a caller whose address is not known.
constexpr const char* kNoAddress = "-";
// A record that holds no lock is forgotten this long after its latest failure.
constexpr long long kFailureMemorySeconds = 24 * 60 * 60;
// The most records kept: beyond it the oldest that holds no lock goes first.
constexpr size_t kMostFailureRecords = 4096;
// A file of more bytes than this is not read (kMostFailureRecords of the longest form fit).
constexpr size_t kMostFailuresBytes = 1024 * 1024;

struct FailureRecord {
  std::string name;  // folded to lower case
  std::string from;
  int failures = 0;
  long long until = 0;
  long long last = 0;
};

// The key that failures are counted under for an address as a server hands it on (websocketd's
// REMOTE_ADDR, socat's SOCAT_PEERADDR): an IPv4 address as it is; an IPv6 address by its /64
// network ("2001:db8:1:2::/64"), which one subscriber usually holds whole; an IPv4 address in
// IPv6 form as IPv4; kNoAddress for anything else.
std::string addressKey(std::string_view remote);

struct FailuresParse {
  std::vector<FailureRecord> records;
  std::string error;  // "line N: what is wrong"; empty when the file was read whole
};
FailuresParse parseFailures(std::string_view bytes);
std::string renderFailures(const std::vector<FailureRecord>& records);

// True while that name is refused from that address at time now (Unix seconds).
bool failuresBar(const std::vector<FailureRecord>& records, std::string_view name,
                 std::string_view from, long long now);
// Counts a failed login of the name from the address at time now, and forgets records that
// have gone stale or are beyond kMostFailureRecords; true when this failure locks the pair
// (every kFailuresBeforeLock failures in a row, for kLockSeconds).
bool countFailureFrom(std::vector<FailureRecord>& records, std::string_view name,
                      std::string_view from, long long now);
// A good login: the count of that name from that address starts again, unless it holds a lock
// still in force.
void forgetFailuresFrom(std::vector<FailureRecord>& records, std::string_view name,
                        std::string_view from, long long now);
// The sysop's unlock or reset: every address's count of the name is forgotten.
void forgetFailures(std::vector<FailureRecord>& records, std::string_view name);
// Failed logins in a row of the name from all addresses.
long long failuresOf(const std::vector<FailureRecord>& records, std::string_view name);

}  // namespace krm::login
