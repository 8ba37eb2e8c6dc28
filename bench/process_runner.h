// Runs one program as a child on pipes, the way a BBS runs the door, and takes its own resource
// usage from the kernel (wait4), so that nothing of the measuring process is counted.
#pragma once

#include <sys/time.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace krm::bench {

struct RunResult {
  double userSeconds = 0;
  double systemSeconds = 0;
  double wallSeconds = 0;  // from the fork to the reaped exit
  long maxRssKiB = 0;      // the child's peak resident set
  int exitCode = -1;       // -1 when it did not exit normally
  size_t outputBytes = 0;  // what it wrote on its standard output
  size_t outputLines = 0;  // line feeds in it
  size_t keysTyped = 0;

  double cpuSeconds() const { return userSeconds + systemSeconds; }
};

// A time of the kernel's resource usage in seconds.
double seconds(const timeval& t);
// Writes all of the keys to fd; the child may be gone already, which only ends its visit.
void typeKeys(int fd, const std::string& keys);

// A child started on pipes: its process, the write end of its standard input and the read end
// of its standard output (both close-on-exec, the caller's to close).
struct PipedChild {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
};
// Starts argv[0] (searched on PATH when it has no slash) in dir with standard input and output
// on pipes and SIGPIPE at its default. Throws std::runtime_error when it cannot start.
PipedChild startOnPipes(const std::vector<std::string>& argv, const std::filesystem::path& dir);

// Starts argv[0] (searched on PATH when it has no slash) in dir with standard input and output
// on pipes, answers its prompts when answerPrompts is set (PromptAnswers, with the orders at its
// menus), and waits for it.
// Standard error goes where the runner's goes. Throws std::runtime_error when it cannot start.
RunResult runOnPipes(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                     bool answerPrompts, const std::vector<std::string>& orders = {});

}  // namespace krm::bench
