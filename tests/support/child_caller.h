// A program started as a child and driven like a caller: keys typed once their prompt has
// shown, its output read as it comes, its end awaited with a limit.
//
//   ChildCaller visit({game, {KRM_BIN, "101", "80", "60", "tty", "ALPHA"}});
//   ASSERT_TRUE(visit.waitFor("Choice > ", 0, 15));
//   visit.send("Q");
//   EXPECT_EQ(visit.finish(15), 0);
//
// Over pipes (standard error on the output, in a file or left as it is) or over a
// pseudo-terminal, which the child has as its controlling terminal.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace krm::test {

struct ChildOptions {
  enum class Link { kPipes, kPty };
  enum class Errors { kInherited, kWithOutput, kToFile };
  ChildOptions(std::filesystem::path dir, std::vector<std::string> argv, Link link = Link::kPipes)
      : dir(std::move(dir)), argv(std::move(argv)), link(link) {}
  std::filesystem::path dir;      // the child starts here
  std::vector<std::string> argv;  // argv[0] is the program, run as is
  Link link;
  Errors errors = Errors::kInherited;  // over pipes; a pseudo-terminal takes all three
  std::filesystem::path errorFile;     // with Errors::kToFile
  unsigned short rows = 0, cols = 0;   // the pseudo-terminal's size; 0 leaves it unset
  std::vector<std::pair<std::string, std::string>> env;  // set in the child only
  std::optional<rlim_t> fileSizeLimit;                   // RLIMIT_FSIZE, with SIGXFSZ ignored
};

class ChildCaller {
 public:
  // What finish returns when the program did not end within the time.
  static constexpr int kStillRunning = -1000;

  explicit ChildCaller(const ChildOptions& options);
  // A program still running is killed and reaped.
  ~ChildCaller();
  ChildCaller(const ChildCaller&) = delete;
  ChildCaller& operator=(const ChildCaller&) = delete;

  // Reads output until text shows at or after from; the position where it starts, or nothing
  // when the output ended or the time ran out first. With no time, only looks.
  std::optional<size_t> waitFor(std::string_view text, size_t from, double seconds);
  // Waits until more output arrives; false when the output ended or the time ran out first.
  bool readMore(double seconds);
  // Types the keys; false when the program no longer reads them (it is gone).
  bool send(std::string_view keys);
  // The keyboard side goes away (over a pseudo-terminal this does nothing).
  void closeInput();
  // Reads output until the program ends; its exit code, -signal when a signal ended it, or
  // kStillRunning when it did not end within the time (it is left running).
  int finish(double seconds);
  void killNow();
  bool running();

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  // The pseudo-terminal's master side; -1 over pipes.
  int terminal() const { return master_; }
  // The most memory the program held at once, once finish has seen it end.
  long peakMemoryKb() const { return peakMemoryKb_; }

 private:
  void readSome(int timeoutMs);
  bool reap(int flags, int& code);

  pid_t pid_ = -1;
  int master_ = -1;  // over a pseudo-terminal: both ways
  int in_ = -1;
  int out_ = -1;
  bool eof_ = false;
  bool reaped_ = false;
  long peakMemoryKb_ = 0;
  std::string output_;
};

}  // namespace krm::test
