/*
 * Turns the visit log into a map from account number to the time it was last named. The log is
 * read whole, cut into lines, and each line's stamp is converted to UTC seconds, so lines written
 * under different offsets compare correctly. Lines that do not fit are passed over; only a log
 * that cannot be opened or read raises an error.
 */
#include "sysop/last_seen.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "base/io_error.h"
#include "base/whole_number.h"
#include "state/visit_log.h"

namespace krm::sysop {

namespace {

constexpr size_t kStampLength = 25;  // 2026-12-24T20:04:16+01:00

// The digits at s[pos, pos + n) as a number, or -1.
int digitsAt(std::string_view s, size_t pos, size_t n) {
  // Does no bounds check: the caller has to make sure that s reaches pos + n.
  int value = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::time_t> parseLogStamp(std::string_view s) {
  // The length is tested first, which makes the fixed indexes here and in digitsAt valid.
  if (s.size() != kStampLength || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || (s[19] != '+' && s[19] != '-') || s[22] != ':') {
    return std::nullopt;
  }
  const int year = digitsAt(s, 0, 4), month = digitsAt(s, 5, 2), day = digitsAt(s, 8, 2);
  const int hour = digitsAt(s, 11, 2), minute = digitsAt(s, 14, 2), second = digitsAt(s, 17, 2);
  const int offH = digitsAt(s, 20, 2), offM = digitsAt(s, 23, 2);
  // A field with a non-digit came back as -1 and fails its lower bound here. Second 60 is let
  // through for a leap second.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60 || offH < 0 || offM < 0) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // The stamp is local time, so its offset is taken off to get UTC: 20:04:16+01:00 has the offset
  // 3600 and becomes 19:04:16 UTC.
  const long offset = (s[19] == '-' ? -1L : 1L) * (offH * 3600L + offM * 60L);
  return timegm(&tm) - offset;
}

std::map<long long, std::time_t> lastSeenByAccount(std::string_view bytes) {
  std::map<long long, std::time_t> seen;
  constexpr std::string_view kAccount = " account ";
  for (size_t pos = 0; pos < bytes.size();) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    // For a line shorter than a stamp, substr gives what there is and the parse refuses it; the
    // find below then starts past the end and gives npos.
    const std::optional<std::time_t> when = parseLogStamp(line.substr(0, kStampLength));
    const size_t at = line.find(kAccount, kStampLength);
    if (!when || at == std::string_view::npos) continue;
    const size_t from = at + kAccount.size();
    const size_t to = line.find(' ', from);
    // The number must be followed by a space, so a last line cut off inside it is not taken for a
    // shorter account number.
    if (to == std::string_view::npos) continue;
    const std::optional<long long> account =
        parseWholeNumber(line.substr(from, to - from), NumberForm::kDecimal);
    if (!account || *account <= 0) continue;
    // emplace leaves an existing entry alone, so the later time is put in by hand; the result does
    // not depend on the lines being in time order.
    auto [it, fresh] = seen.emplace(*account, *when);
    if (!fresh) it->second = std::max(it->second, *when);
  }
  return seen;
}

std::map<long long, std::time_t> readLastSeen(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / kVisitLogFile;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  // The stream need not set errno, so it is cleared first: a stale value would give a wrong
  // reason, and 0 falls back to EIO.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IoError(errno != 0 ? errno : EIO, "open", kVisitLogFile);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw IoError(EIO, "read", kVisitLogFile);
  return lastSeenByAccount(bytes.str());
}

}  // namespace krm::sysop
