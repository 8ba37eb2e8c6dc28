#include "door/fd_terminal.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>

namespace krm {

namespace {

// Signal handlers can reach nothing but process-wide state, so the few things they need live
// here: the hang-up flag, the self-pipe that wakes a blocked poll, and the terminal settings
// to put back when the program dies.
volatile std::sig_atomic_t gHangup = 0;
std::atomic<int> gWakeRead{-1};
std::atomic<int> gWakeWrite{-1};

constexpr int kRawSlots = 4;
struct RawSlot {
  std::atomic<bool> active{false};
  int fd = -1;
  termios saved{};
};
RawSlot gRawSlots[kRawSlots];

std::terminate_handler gPreviousTerminate = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "signal handlers need lock-free atomics");

// Async-signal-safe: tcsetattr and lock-free atomics only.
void restoreAllTerminals() {
  for (RawSlot& slot : gRawSlots) {
    if (slot.active.load(std::memory_order_acquire)) tcsetattr(slot.fd, TCSANOW, &slot.saved);
  }
}

void onHangup(int) {
  int savedErrno = errno;
  gHangup = 1;
  int fd = gWakeWrite.load();
  if (fd >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

void onFatalSignal(int sig) {
  restoreAllTerminals();
  // The handler was installed with SA_RESETHAND and SA_NODEFER: the default action is back
  // and the signal is not blocked, so this ends the process as the signal would have.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void onExit() {
  restoreAllTerminals();
}

void onTerminate() {
  restoreAllTerminals();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

void ignoreSigpipe() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

// Registers the ways out that must put the caller's terminal back: exit, terminate and the
// fatal signals. Done once, the first time a terminal goes raw.
void installRestoreHooks() {
  static const bool installed = [] {
    std::atexit(onExit);
    gPreviousTerminate = std::set_terminate(onTerminate);
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
      sigaction(sig, &sa, nullptr);
    return true;
  }();
  (void)installed;
}

void makeRaw(termios& t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

bool hungUp() {
  return gHangup != 0;
}

}  // namespace

FdTerminal::FdTerminal(int inFd, int outFd) : in_(inFd), out_(outFd) {
  ignoreSigpipe();
  termios current{};
  if (!isatty(in_) || tcgetattr(in_, &current) != 0) return;
  for (int i = 0; i < kRawSlots; ++i) {
    RawSlot& slot = gRawSlots[i];
    if (slot.active.load()) continue;
    // Without a slot the settings could not be put back after a crash, so the terminal is
    // only switched once one is taken.
    slot.fd = in_;
    slot.saved = current;
    slot.active.store(true, std::memory_order_release);
    installRestoreHooks();
    termios raw = current;
    makeRaw(raw);
    if (tcsetattr(in_, TCSANOW, &raw) != 0) {
      slot.active.store(false);
      return;
    }
    rawSlot_ = i;
    return;
  }
}

FdTerminal::~FdTerminal() {
  if (rawSlot_ < 0) return;
  RawSlot& slot = gRawSlots[rawSlot_];
  tcsetattr(slot.fd, TCSANOW, &slot.saved);
  slot.active.store(false, std::memory_order_release);
}

bool FdTerminal::send(std::string_view bytes) {
  if (linkLost()) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(out_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (hungUp()) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking output: wait until it takes more, or until a hang-up.
      pollfd fds[2] = {{out_, POLLOUT, 0}, {gWakeRead.load(), POLLIN, 0}};
      int count = fds[1].fd >= 0 ? 2 : 1;
      int r = poll(fds, count, -1);
      if (r < 0 && errno != EINTR) break;
      if (hungUp()) return false;
      if (r > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) break;
      continue;
    }
    break;  // EPIPE, EIO or anything else: the caller is gone
  }
  if (left == 0) return true;
  lost_ = true;
  return false;
}

bool FdTerminal::sendGathered(std::string_view bytes) {
  if (lost_) return false;
  if (!hungUp()) return send(bytes);
  // The signal has come: a piece at a time (no more than a pipe takes whole once it polls
  // writable), only while the output takes it, and never for long, so that the save that
  // follows is not held up by a reader that stopped reading.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kGatheredWaitMs);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{out_, POLLOUT, 0};
    const int r = poll(&fd, 1, static_cast<int>(std::max<long long>(0, wait.count())));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
    const ssize_t n = ::write(out_, p, std::min<size_t>(left, PIPE_BUF));
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      break;
    }
  }
  if (left == 0) return true;
  lost_ = true;
  return false;
}

int FdTerminal::readByte() {
  return readByteWithin(-1);
}

int FdTerminal::readByteWithin(double seconds) {
  // A negative time waits for ever; the deadline is on the monotonic clock.
  const bool limited = seconds >= 0;
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(limited ? std::min(seconds, 86400.0) : 0));
  while (!linkLost()) {
    pollfd fds[2] = {{in_, POLLIN, 0}, {gWakeRead.load(), POLLIN, 0}};
    int count = fds[1].fd >= 0 ? 2 : 1;
    int timeoutMs = -1;
    if (limited) {
      // Past the deadline one more look is taken, so that a byte already there is read.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      timeoutMs = static_cast<int>(std::max<long long>(0, left.count()));
    }
    int r = poll(fds, count, timeoutMs);
    if (r == 0) {
      if (timeoutMs == 0) return kNoByteYet;
      continue;
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      lost_ = true;
      break;
    }
    // The self-pipe is written only by the hang-up handler and never drained, so every
    // terminal's poll keeps waking up and sees the flag.
    if (count == 2 && fds[1].revents != 0) {
      lost_ = true;
      break;
    }
    short ev = fds[0].revents;
    if (ev & POLLIN) {
      unsigned char byte = 0;
      ssize_t n = ::read(in_, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      // 0 bytes is the end of the input; a pseudo-terminal whose other side hung up reads 0
      // or fails with EIO for ever.
      lost_ = true;
      break;
    }
    if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
      lost_ = true;
      break;
    }
  }
  return -1;
}

bool FdTerminal::byteWaiting() {
  if (linkLost()) return false;
  pollfd fd{in_, POLLIN, 0};
  int r = 0;
  do {
    r = poll(&fd, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  if (fd.revents & POLLIN) return true;
  if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) lost_ = true;
  return false;
}

bool FdTerminal::linkLost() const {
  return lost_ || hungUp();
}

void installHangupHandlers() {
  if (gWakeWrite.load() < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      gWakeRead.store(fds[0]);
      gWakeWrite.store(fds[1]);
    }
  }
  ignoreSigpipe();
  struct sigaction sa {};
  sa.sa_handler = onHangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read or write comes back with EINTR
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace krm
