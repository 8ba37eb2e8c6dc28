#include "state/visit_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_owner.h"

namespace krm {

namespace {

// A control byte as a terminal would take it: C0, DEL, a raw C1 byte (0x80-0x9F, which a
// terminal reading 8-bit controls obeys) or the lead byte 0xC2 of a C1 control in UTF-8
// (C2 80 .. C2 9F, such as C2 9B for CSI and C2 85 for NEL, which a UTF-8 terminal obeys).
bool isControlAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 32 || c == 127 || (c >= 0x80 && c <= 0x9F)) return true;
  if (c != 0xC2 || i + 1 >= text.size()) return false;
  const auto next = static_cast<unsigned char>(text[i + 1]);
  return next >= 0x80 && next <= 0x9F;
}

// The text with every control byte (and each byte of quoted) shown as \xNN, so that a
// sysop's terminal shows the line as text and obeys nothing in it. With blankLineEnds, CR and
// LF become blanks instead.
std::string escapedText(std::string_view text, std::string_view quoted, bool blankLineEnds) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (blankLineEnds && (c == '\n' || c == '\r')) {
      out += ' ';
    } else if (isControlAt(text, i) || quoted.find(static_cast<char>(c)) != std::string::npos) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string quotedName(std::string_view name) {
  return "\"" + escapedText(name, "\"\\", false) + "\"";
}

// Events are the program's own texts, but a run-time error report carries a file name and a
// join the commander's name.
std::string oneLine(std::string_view text) {
  return escapedText(text, "", true);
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
  const int fd = openCreatingOwned(path_.parent_path(), path_.filename().string(),
                                   O_WRONLY | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    err = errno;
  } else {
    ssize_t n = 0;
    do {
      n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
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
