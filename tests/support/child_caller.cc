#include "support/child_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace krm::test {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

Clock::time_point after(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// In the child, from fork to exec.
[[noreturn]] void startChild(const ChildOptions& o, const std::vector<char*>& argv) {
  for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
  if (chdir(o.dir.c_str()) != 0) _exit(126);
  if (o.fileSizeLimit) {
    signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
    rlimit limit{*o.fileSizeLimit, *o.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

ChildCaller::ChildCaller(const ChildOptions& o) {
  if (o.argv.empty()) throw std::invalid_argument("no program to start");
  std::vector<char*> argv;
  for (const std::string& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  if (o.link == ChildOptions::Link::kPty) {
    winsize ws{};
    ws.ws_row = o.rows;
    ws.ws_col = o.cols;
    pid_ = forkpty(&master_, nullptr, nullptr, o.rows || o.cols ? &ws : nullptr);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) startChild(o, argv);
    fcntl(master_, F_SETFD, FD_CLOEXEC);  // no later child holds this terminal open
    in_ = out_ = master_;
    return;
  }

  // Close-on-exec, so that no other child started meanwhile holds an end open.
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int err = -1;
  if (o.errors == ChildOptions::Errors::kToFile) {
    err = open(o.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0) throw std::runtime_error("cannot open " + o.errorFile.string());
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls up to exec, but for the environment.
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    if (o.errors == ChildOptions::Errors::kWithOutput) dup2(out[1], STDERR_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    startChild(o, argv);
  }
  if (err >= 0) close(err);
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

ChildCaller::~ChildCaller() {
  if (pid_ > 0 && !reaped_) killNow();
  closeInput();
  if (out_ >= 0) close(out_);
}

std::optional<size_t> ChildCaller::waitFor(std::string_view text, size_t from, double seconds) {
  const auto deadline = after(seconds);
  for (;;) {
    const size_t at = output_.find(text, from);
    if (at != std::string::npos) return at;
    if (eof_) return std::nullopt;
    const int left = msLeft(deadline);
    if (left <= 0) return std::nullopt;
    readSome(left);
  }
}

bool ChildCaller::readMore(double seconds) {
  const size_t had = output_.size();
  const auto deadline = after(seconds);
  while (output_.size() == had && !eof_) {
    const int left = msLeft(deadline);
    if (left <= 0) return false;
    readSome(left);
  }
  return output_.size() > had;
}

bool ChildCaller::send(std::string_view keys) {
  if (in_ < 0) return false;
  // A program that has already ended makes the write fail rather than kill the test; the
  // signal is ignored only around the write, so that no program started later inherits that.
  void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t n = write(in_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  signal(SIGPIPE, previous);
  return done == keys.size();
}

void ChildCaller::closeInput() {
  if (master_ >= 0) return;  // the keys go in where the output comes out
  if (in_ >= 0) close(in_);
  in_ = -1;
}

int ChildCaller::finish(double seconds) {
  const auto deadline = after(seconds);
  int code = kStillRunning;
  for (;;) {
    readSome(eof_ ? 0 : 20);
    if (reap(WNOHANG, code)) break;
    if (msLeft(deadline) <= 0) return kStillRunning;
    if (eof_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // What the program wrote before it ended, up to the end of the output.
  while (!eof_ && msLeft(deadline) > 0) readSome(msLeft(deadline));
  return code;
}

void ChildCaller::killNow() {
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  int code = 0;
  reap(0, code);
}

bool ChildCaller::running() {
  int code = 0;
  return !reaped_ && !reap(WNOHANG, code);
}

bool ChildCaller::reap(int flags, int& code) {
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, flags, &usage) != pid_) return false;
  reaped_ = true;
  peakMemoryKb_ = usage.ru_maxrss;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return true;
}

void ChildCaller::readSome(int timeoutMs) {
  if (eof_) return;
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  const ssize_t n = read(out_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    eof_ = true;  // over a pseudo-terminal, EIO once the child's side is closed
  }
}

}  // namespace krm::test
