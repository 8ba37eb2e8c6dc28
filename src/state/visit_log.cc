/*
 * Turns an event into one stamped line and appends it with a single write, on a descriptor opened
 * and closed for that line. append keeps the text of the first failure and goes on; reportFailure
 * later hands that text to the error sink, at most once. The clock and the sink are passed in,
 * with the system clock and standard error as defaults.
 */
#include "state/visit_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace krm {

namespace {

std::string quotedName(std::string_view name) {
  std::string out = "\"";
  // Unsigned, so that bytes from 128 up do not compare as below 32; they pass through unchanged,
  // while a tab becomes \x09.
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Events are the program's own texts, but a run-time error report carries a file name.
std::string oneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

}  // namespace

std::string localTimeStamp(std::time_t t) {
  tm local{};
  localtime_r(&t, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // Seconds east of UTC. The sign is split off first, so that -12600 gives "-03:30": 3 whole
  // hours, and 210 minutes modulo 60.
  long offset = local.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char zone[48];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 3600, offset / 60 % 60);
  return std::string(text) + zone;
}

std::string logLine(std::string_view stamp, const LogCaller& who, std::string_view event) {
  std::string line(stamp);
  line += who.node > 0 ? " node " + std::to_string(who.node) : std::string(" node -");
  line += " account " + std::to_string(who.account) + " " + quotedName(who.name) + ": ";
  line += oneLine(event);
  line += '\n';
  return line;
}

VisitLog::VisitLog(std::filesystem::path dir, Now now, Errors errors)
    : path_(std::move(dir) / kVisitLogFile), now_(std::move(now)), errors_(std::move(errors)) {
  if (!now_) now_ = [] { return std::time(nullptr); };
  if (!errors_)
    errors_ = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
}

void VisitLog::append(const LogCaller& who, std::string_view event) {
  const std::string line = logLine(localTimeStamp(now_()), who, event);
  int err = 0;
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    err = errno;
  } else {
    ssize_t n = 0;
    do {
      n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    // A short write sets no errno, so it is recorded as EIO.
    if (n != static_cast<ssize_t>(line.size())) err = n < 0 ? errno : EIO;
    if (::close(fd) != 0 && err == 0) err = errno;
  }
  if (err == 0 || failed()) return;
  failure_ = std::string("krm: cannot write the visit log ") + kVisitLogFile + ": " +
             std::strerror(err) + "; the visit went on without it";
}

void VisitLog::reportFailure() {
  if (!failed() || reported_) return;
  // Set before the call, so that a sink that throws is not called a second time.
  reported_ = true;
  try {
    errors_(failure_);
  } catch (...) {
    // The log never breaks a visit.
  }
}

}  // namespace krm
