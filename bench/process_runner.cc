/*
 * Starts a child with its standard input and output on two pipes and measures it from outside.
 * runOnPipes drives the whole visit: startOnPipes forks, a read loop counts output and has
 * typeKeys send the answers, and the child is reaped only after its output ends. That order
 * matters, since a child blocked on a full pipe would never exit.
 */
#include "bench/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "bench/prompt_answers.h"

namespace krm::bench {

namespace {}  // namespace

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// A pipe may take only part of the keys, so the rest is sent from where the last write stopped.
// Errors other than EINTR drop what is left without a report.
void typeKeys(int fd, const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t n = ::write(fd, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

PipedChild startOnPipes(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
  if (argv.empty()) throw std::runtime_error("no program to run");
  std::vector<char*> args;
  // These pointers refer to argv's own strings, so argv must stay unchanged until the exec.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Built before the fork because making a string may allocate, which is not async-signal-safe in
  // the child.
  const std::string dirText = dir.string();

  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of other children; a stray copy of a write end would hold
  // back end-of-file. The dup2 copies lack the flag and survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec. The runner ignores SIGPIPE for its
    // own key writes; the child starts with the default, as it would under a BBS.
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dirText.c_str()) != 0 || ::dup2(in[0], STDIN_FILENO) < 0 ||
        ::dup2(out[1], STDOUT_FILENO) < 0) {
      _exit(126);
    }
    ::execvp(args[0], args.data());
    // A failed exec does not throw in the parent: it shows up as exit code 127.
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  return {pid, in[1], out[0]};
}

RunResult runOnPipes(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                     bool answerPrompts, const std::vector<std::string>& orders) {
  const auto start = std::chrono::steady_clock::now();
  const PipedChild child = startOnPipes(argv, dir);

  RunResult result;
  PromptAnswers answers(orders);
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(child.out, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.outputBytes += static_cast<size_t>(n);
    result.outputLines += static_cast<size_t>(std::count(buffer, buffer + n, '\n'));
    if (answerPrompts) {
      const std::string keys = answers.answer(std::string_view(buffer, static_cast<size_t>(n)));
      result.keysTyped += keys.size();
      typeKeys(child.in, keys);
    }
  }
  // The input stays open until the output ends, so that the door never sees a hang-up while
  // it still has something to say.
  ::close(child.in);
  ::close(child.out);

  int status = 0;
  rusage usage{};
  while (::wait4(child.pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  result.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.userSeconds = seconds(usage.ru_utime);
  result.systemSeconds = seconds(usage.ru_stime);
  result.maxRssKiB = usage.ru_maxrss;
  // A child killed by a signal has no exit status and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace krm::bench
