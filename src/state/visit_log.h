// The game directory's visit log, krm.log: one text line per event, appended.
//
// Line format (LF-ended, one write per line, so lines of several programs never mix):
//
//   2026-12-24T20:04:16+01:00 node 3 account 77 "Rex_Smith": visit end: quit
//
// The time is local, ISO 8601 with its offset from UTC; "node -" when the node is not known.
// The name is the caller's name as the door got it, with control bytes, '"' and '\' shown as
// \xNN, so that a line stays one line and a sysop's terminal obeys nothing in it. Control
// bytes are C0 and DEL, raw C1 (0x80-0x9F) and C1 in UTF-8 (C2 80 .. C2 9F, both bytes shown);
// in the event they are shown the same way, CR and LF as blanks. The file is opened for each line
// with O_APPEND, so a rotation that truncates it (logrotate's copytruncate) or moves it away both
// work.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace krm {

constexpr const char* kVisitLogFile = "krm.log";

struct LogCaller {
  int node = 0;  // 0: not known
  long long account = 0;
  std::string name;
};

// "2026-12-24T20:04:16+01:00" for the time in the local time zone.
std::string localTimeStamp(std::time_t t);
// One whole line, LF included.
std::string logLine(std::string_view stamp, const LogCaller& who, std::string_view event);

class VisitLog {
 public:
  using Now = std::function<std::time_t()>;
  // Errors reports a failed write; by default one line on standard error.
  using Errors = std::function<void(const std::string&)>;

  explicit VisitLog(std::filesystem::path dir, Now now = {}, Errors errors = {});

  // Appends one line. Never throws: a line that cannot be written is skipped, and the first
  // failure is kept for reportFailure.
  void append(const LogCaller& who, std::string_view event);
  bool failed() const { return !failure_.empty(); }
  // One line to the error sink about the first failure, if there was one; once. A program
  // that ends with a run-time error reports that instead, as its one line.
  void reportFailure();

 private:
  std::filesystem::path path_;
  Now now_;
  Errors errors_;
  std::string failure_;
  bool reported_ = false;
};

}  // namespace krm
