/*
 * Converts the registrations file between text and a list, and judges that list against the
 * limits. Parsing keeps entries of whatever age; the hour's window is applied against the caller's
 * now, once when the list is counted and again when it is written.
 */
#include "login/registrations.h"

#include "base/atomic_file.h"
#include "base/small_file.h"
#include "base/whole_number.h"

namespace krm::login {

namespace {

constexpr unsigned kRegistrationsMode = 0600;
constexpr size_t kMostAddressLength = 45;  // the longest IPv6 literal
// An hour of registrations under any limit a sysop would set fits in this many bytes.
constexpr size_t kMostRegistrationsBytes = 1024 * 1024;

// With now at 10000, times 6401 to 10000 count and 6400 does not. A time later than now, as after
// the clock was set back, does not count either and is dropped at the next write.
bool recent(const Registration& r, long long now) {
  return r.time <= now && now - r.time < kRegistrationWindowSeconds;
}

}  // namespace

std::string remoteAddress(std::string_view text) {
  if (text.empty() || text.size() > kMostAddressLength) return "";
  // Checks characters, not the address's shape; this keeps tabs and line ends, which separate the
  // file's fields, out of an accepted address.
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '.' && c != ':') return "";
  }
  return std::string(text);
}

std::vector<Registration> parseRegistrations(std::string_view bytes) {
  std::vector<Registration> list;
  size_t start = 0;
  bool header = true;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    // After a last line without a line end this is one past the size, which ends the loop.
    start = end + 1;
    if (header) {
      header = false;
      // A wrong first line discards the whole file.
      if (line != kRegistrationsHeader) return {};
      continue;
    }
    const size_t tab = line.find('\t');
    // One to twelve digits always fit a long long.
    if (tab == std::string_view::npos || tab == 0 || tab > 12) continue;
    const std::string_view time = line.substr(0, tab);
    if (time.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::optional<long long> t = parseWholeNumber(time, NumberForm::kDecimal);
    const std::string_view address = line.substr(tab + 1);
    if (!t || (address != "-" && remoteAddress(address).empty())) continue;
    list.push_back(Registration{*t, address == "-" ? "" : std::string(address)});
  }
  return list;
}

std::vector<Registration> readRegistrations(const std::filesystem::path& dir) {
  // The same careful reading as the accounts' (no link, no FIFO, a bounded size).
  const SmallFile f = readSmallFile(dir / kRegistrationsFile, kMostRegistrationsBytes);
  return f.error == 0 ? parseRegistrations(f.bytes) : std::vector<Registration>{};
}

void writeRegistrations(const std::filesystem::path& dir, const std::vector<Registration>& list,
                        long long now) {
  std::string out = std::string(kRegistrationsHeader) + "\n";
  for (const Registration& r : list) {
    if (!recent(r, now)) continue;
    out += std::to_string(r.time) + '\t' + (r.address.empty() ? "-" : r.address) + '\n';
  }
  writeFileAtomically(dir / kRegistrationsFile, out, kRegistrationsMode);
}

std::string registrationRefusal(const std::vector<Registration>& list, long long now,
                                const std::string& address, const RegistrationLimits& limits,
                                bool& byAddress) {
  int all = 0;
  int fromAddress = 0;
  for (const Registration& r : list) {
    if (!recent(r, now)) continue;
    ++all;
    if (!address.empty() && r.address == address) ++fromAddress;
  }
  byAddress = false;
  // The list holds earlier registrations only, so a limit of 3 admits the third and refuses the
  // fourth. This limit is tested first and wins when both are reached.
  if (limits.perAddress > 0 && !address.empty() && fromAddress >= limits.perAddress) {
    byAddress = true;
    return std::to_string(fromAddress) + " registrations in the last hour from " + address;
  }
  if (limits.perHour > 0 && all >= limits.perHour) {
    return std::to_string(all) + " registrations in the last hour";
  }
  return "";
}

}  // namespace krm::login
