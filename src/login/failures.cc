/*
 * Counts failed logins per pair of name and address, and bars a pair for a time after repeated
 * failures. Callers first turn a remote address into a key; names are folded here before they are
 * compared, while the address key must match exactly. Counting a failure also tidies the list by
 * dropping stale records and making room when it is full. The functions change only the vector
 * they are given, so a change lasts only once the caller has written it back.
 */
#include "login/failures.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "login/accounts.h"

namespace krm::login {

namespace {

// The name must already be folded, because the comparison is byte for byte.
FailureRecord* findRecord(std::vector<FailureRecord>& records, std::string_view folded,
                          std::string_view from) {
  for (FailureRecord& r : records) {
    if (r.name == folded && r.from == from) return &r;
  }
  return nullptr;
}

bool validFrom(std::string_view from) {
  if (from == kNoAddress) return true;
  // An address is valid when keying it again gives the same text, so other spellings of it are
  // refused. An IPv4 address with "/64" fails too, since its key has no suffix.
  return addressKey(from.substr(0, from.ends_with("/64") ? from.size() - 3 : from.size())) == from;
}

}  // namespace

std::string addressKey(std::string_view remote) {
  if (remote.size() >= 2 && remote.front() == '[' && remote.back() == ']') {
    remote = remote.substr(1, remote.size() - 2);
  }
  if (remote.empty() || remote.size() > INET6_ADDRSTRLEN) return kNoAddress;
  // inet_pton needs a string ending in NUL, which a string_view does not promise.
  const std::string text(remote);
  char out[INET6_ADDRSTRLEN] = {};
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return ::inet_ntop(AF_INET, &v4, out, sizeof out) ? out : kNoAddress;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return kNoAddress;
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // An IPv4 address mapped into IPv6 gets the plain IPv4 key, so a caller has the same record
  // whichever kind of socket took the call.
  if (std::memcmp(v6.s6_addr, kMapped, sizeof kMapped) == 0) {
    std::memcpy(&v4, v6.s6_addr + 12, 4);
    return ::inet_ntop(AF_INET, &v4, out, sizeof out) ? out : kNoAddress;
  }
  // Clearing the lower 64 bits puts all addresses of one /64 network under one key; changing the
  // host part does not start a new count.
  std::memset(v6.s6_addr + 8, 0, 8);
  if (!::inet_ntop(AF_INET6, &v6, out, sizeof out)) return kNoAddress;
  return std::string(out) + "/64";
}

FailuresParse parseFailures(std::string_view bytes) {
  FailuresParse result;
  result.error = readRecordLines(
      bytes, kFailuresHeader, [&](const std::vector<std::string_view>& f) -> std::string {
        if (result.records.size() >= kMostFailureRecords) return "is one record too many";
        if (f.size() != 5) return "has " + std::to_string(f.size()) + " fields, not 5";
        FailureRecord r;
        r.name = std::string(f[0]);
        // A name with capitals is refused because lookups compare with the folded name and would
        // not find it.
        if (!nameProblem(r.name).empty() || foldedName(r.name) != r.name) {
          return "holds no valid name in lower case";
        }
        if (!validFrom(f[1])) return "holds no address";
        r.from = std::string(f[1]);
        // The least count is 1, as a record is made only when a failure is counted.
        const auto failures = fieldNumber(f[2], 1, kMostFailures);
        if (!failures) return "holds no count of failures";
        r.failures = static_cast<int>(*failures);
        const auto until = fieldNumber(f[3], 0, 99999999999LL);
        if (!until) return "holds no lock time";
        r.until = *until;
        const auto last = fieldNumber(f[4], 0, 99999999999LL);
        if (!last) return "holds no time of the last failure";
        r.last = *last;
        result.records.push_back(std::move(r));
        return "";
      });
  if (!result.error.empty()) result.records.clear();
  return result;
}

std::string renderFailures(const std::vector<FailureRecord>& records) {
  std::string out = std::string(kFailuresHeader) + "\n";
  for (const FailureRecord& r : records) {
    out += r.name + '\t' + r.from + '\t' + std::to_string(r.failures) + '\t' +
           std::to_string(r.until) + '\t' + std::to_string(r.last) + '\n';
  }
  return out;
}

bool failuresBar(const std::vector<FailureRecord>& records, std::string_view name,
                 std::string_view from, long long now) {
  const std::string folded = foldedName(name);
  for (const FailureRecord& r : records) {
    // A pair has the one record that countFailureFrom keeps for it, so the first match settles the
    // answer.
    if (r.name == folded && r.from == from) return now < r.until;
  }
  return false;
}

bool countFailureFrom(std::vector<FailureRecord>& records, std::string_view name,
                      std::string_view from, long long now) {
  const std::string folded = foldedName(name);
  // Drops a record once its lock is over and its last failure is kFailureMemorySeconds or more
  // ago. The pair being counted is exempt, so its count goes on from where it stood.
  std::erase_if(records, [&](const FailureRecord& r) {
    return now >= r.until && now - r.last >= kFailureMemorySeconds &&
           !(r.name == folded && r.from == from);
  });
  FailureRecord* r = findRecord(records, folded, from);
  if (r == nullptr) {
    if (records.size() >= kMostFailureRecords) {
      // The oldest record that holds no lock goes; when all hold one, the oldest of all.
      auto oldest = [&](bool unlockedOnly) {
        auto best = records.end();
        for (auto it = records.begin(); it != records.end(); ++it) {
          // With unlockedOnly set, a record whose lock is still running is passed over, since
          // removing it would lift that lock early.
          if (unlockedOnly && now < it->until) continue;
          if (best == records.end() || it->last < best->last) best = it;
        }
        return best;
      };
      auto gone = oldest(true);
      // The first search finds nothing only when all records hold a lock. The second then looks at
      // all of them, because erase must not be given end().
      if (gone == records.end()) gone = oldest(false);
      records.erase(gone);
    }
    // The record starts at 0 failures because the shared step below adds the first. The pointer is
    // taken after the push, which may move the vector's elements.
    records.push_back(FailureRecord{folded, std::string(from), 0, 0, now});
    r = &records.back();
  }
  if (r->failures < kMostFailures) ++r->failures;
  r->last = now;
  // The count runs on past a lock, so after the one at 5 failures the next comes at 10.
  if (r->failures % kFailuresBeforeLock != 0) return false;
  r->until = now + kLockSeconds;
  return true;
}

void forgetFailuresFrom(std::vector<FailureRecord>& records, std::string_view name,
                        std::string_view from, long long now) {
  const std::string folded = foldedName(name);
  std::erase_if(records, [&](const FailureRecord& r) {
    // A record whose lock is still running stays, count included, even after a good login.
    return r.name == folded && r.from == from && now >= r.until;
  });
}

void forgetFailures(std::vector<FailureRecord>& records, std::string_view name) {
  const std::string folded = foldedName(name);
  // Matches the name alone, so its records from all addresses go, running locks included.
  std::erase_if(records, [&](const FailureRecord& r) { return r.name == folded; });
}

long long failuresOf(const std::vector<FailureRecord>& records, std::string_view name) {
  const std::string folded = foldedName(name);
  // Adds up the counts from all addresses: 3 from one and 4 from another give 7, though neither
  // pair has reached a lock.
  long long sum = 0;
  for (const FailureRecord& r : records) {
    if (r.name == folded) sum += r.failures;
  }
  return sum;
}

}  // namespace krm::login
