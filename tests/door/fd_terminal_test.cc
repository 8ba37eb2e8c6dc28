/*
 * Checks FdTerminal against real descriptors: pseudo-terminals for raw mode, echo and hang-ups,
 * pipes and /dev/null for the end of input and for output nobody reads. Cases that could block,
 * exit or die of a signal run in runInChild, where the child's exit code names the failed check
 * and the parent asserts on the ChildEnd. When the parent has to act at a certain moment, the
 * child first builds its terminal and calls signalReady, and the onReady callback then hangs up,
 * sends a signal or looks at the pty. The parent keeps the pty open, so it can compare the
 * settings after the child has gone.
 */
#include "door/fd_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "door/buffered_terminal.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace krm {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal pair, as the BBS hands the door its caller.
struct Pty {
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
  }
  // The checks for -1 matter after closeMaster, which has already given the master back.
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Hangs up on the slave side once no other process holds the master. The -1 keeps the destructor
  // from closing the same number again, which by then could belong to another descriptor.
  void closeMaster() {
    close(master);
    master = -1;
  }
  // Asks the kernel each time instead of keeping a copy, so changes made by a child sharing the
  // pty show up here too.
  termios settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  // What the caller's side has received within the time given.
  std::string receive(int timeoutMs = 200) const {
    std::string got;
    pollfd p{master, POLLIN, 0};
    // Reads until the line stays quiet, so a caller expecting nothing pays the whole timeout,
    // while one expecting text returns about 50 ms after the last piece.
    while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      timeoutMs = 50;
    }
    return got;
  }
  int master = -1;
  int slave = -1;
};

// Covers the four flag words and the two read controls, VMIN and VTIME; other control characters
// and the line speeds are not compared.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// How a child process ended.
struct ChildEnd {
  // On a timeout only this field is set: signal stays 0 although the child was killed with
  // SIGKILL. The tests therefore assert on timedOut before they look at the rest.
  bool timedOut = false;
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
};

// Runs body in a child process, so that signals, exits and a blocked read cannot take the
// test program with them. ready (when given) is a pipe the child writes a byte into; onReady
// runs in the parent once that byte has arrived.
ChildEnd runInChild(const std::function<int(int readyFd)>& body,
                    const std::function<void(pid_t)>& onReady = {},
                    std::chrono::milliseconds timeout = 5000ms) {
  int ready[2];
  if (pipe(ready) != 0) std::abort();
  // The child inherits a copy of any unflushed stdio text, and one that ends through std::exit
  // would print it a second time.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // Some children die of SIGSEGV or SIGABRT on purpose; this keeps them from leaving core files.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // _exit skips the exit handlers and static destructors inherited from the test program, which
    // must run in the parent alone.
    _exit(body(ready[1]));
  }
  // With the parent's write end closed, a child that dies before it is ready ends the pipe. The
  // poll below then wakes at once, read returns 0 and onReady is not called.
  close(ready[1]);
  if (onReady) {
    pollfd p{ready[0], POLLIN, 0};
    char byte;
    if (poll(&p, 1, static_cast<int>(timeout.count())) > 0 && read(ready[0], &byte, 1) == 1) {
      onReady(pid);
    }
  }
  close(ready[0]);
  ChildEnd end;
  // The clock starts only now, after onReady, so a run can last longer than one timeout in total.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child, so that it does not stay behind as a zombie.
      waitpid(pid, &status, 0);
      end.timedOut = true;
      return end;
    }
    std::this_thread::sleep_for(5ms);
  }
  end.exited = WIFEXITED(status);
  end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

// Call this only in a child whose runInChild has an onReady: otherwise the parent closes the read
// end without reading, and the write could raise SIGPIPE.
void signalReady(int readyFd) {
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(readyFd, &byte, 1);
}

void silenceStderr() {
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
}

TEST(FdTerminalRawMode, SwitchesThePtyToRawAndRestoresIt) {
  Pty pty;
  termios before = pty.settings();
  // If the pty were raw from the start, the final comparison would prove nothing.
  ASSERT_TRUE(before.c_lflag & ICANON);  // a fresh pty starts cooked
  {
    // The inner scope runs the destructor before the settings are compared again.
    FdTerminal term(pty.slave, pty.slave);
    termios raw = pty.settings();
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ISIG);
    EXPECT_FALSE(raw.c_lflag & IEXTEN);
    EXPECT_FALSE(raw.c_iflag & IXON);
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_FALSE(raw.c_iflag & ISTRIP);
    EXPECT_FALSE(raw.c_oflag & OPOST);
    // One byte is enough for a read to return, and no timer cuts the wait short.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
  }
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(FdTerminalRawMode, ControlKeysArriveAsBytesWithoutEcho) {
  Pty pty;
  FdTerminal term(pty.slave, pty.slave);
  // Ctrl-C, CR, Ctrl-S, Ctrl-Q, Ctrl-Z, Ctrl-D, Ctrl-V, Ctrl-\, DEL and a byte with bit 7 set.
  const std::string keys = "\x03\r\x13\x11\x1a\x04\x16\x1c\x7f\xe9";
  // The terminal must exist before this write: in cooked mode the line discipline would act on
  // these bytes as they arrive, for instance turning Ctrl-C into a signal.
  ASSERT_EQ(write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  // A byte that the line discipline swallowed would leave readByte waiting for ever, so each
  // one is only read once it is known to be there.
  std::string got;
  for (size_t i = 0; i < keys.size(); ++i) {
    for (int wait = 0; wait < 200 && !term.byteWaiting(); ++wait) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(term.byteWaiting()) << "key " << i << " did not arrive";
    got += static_cast<char>(term.readByte());
  }
  EXPECT_EQ(got, keys);
  EXPECT_EQ(pty.receive(), "");  // nothing echoed
  EXPECT_FALSE(term.linkLost());
}

TEST(FdTerminalRawMode, OutputGoesOutUnprocessed) {
  Pty pty;
  FdTerminal term(pty.slave, pty.slave);
  // With output processing left on, the bare LF could reach the caller as CR LF.
  ASSERT_TRUE(term.send("one\ntwo\r\n\tx"));
  EXPECT_EQ(pty.receive(), "one\ntwo\r\n\tx");
}

TEST(FdTerminal, ByteWaitingTellsWithoutTakingTheByte) {
  Pty pty;
  FdTerminal term(pty.slave, pty.slave);
  EXPECT_FALSE(term.byteWaiting());
  ASSERT_EQ(write(pty.master, "k", 1), 1);
  for (int i = 0; i < 100 && !term.byteWaiting(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(term.byteWaiting());
  EXPECT_EQ(term.readByte(), 'k');
  // Having reported the byte twice without losing it, byteWaiting must turn false once readByte
  // has taken it.
  EXPECT_FALSE(term.byteWaiting());
}

TEST(FdTerminal, PipeInputIsLeftAsItIsAndReadToItsEnd) {
  ChildEnd end = runInChild([](int) {
    int in[2];
    if (pipe(in) != 0) return 10;
    if (write(in[1], "xy", 2) != 2) return 11;
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    FdTerminal term(in[0], null);
    if (term.readByte() != 'x' || term.readByte() != 'y') return 12;
    // Reading the last byte is not yet a loss; only the read that meets the end of the input marks
    // the link lost.
    if (term.linkLost()) return 13;
    if (term.readByte() != -1) return 14;
    if (!term.linkLost()) return 15;
    for (int i = 0; i < 1000; ++i) {
      if (term.readByte() != -1) return 16;
    }
    if (term.byteWaiting()) return 17;
    // /dev/null would accept the bytes, so this shows that a loss on the input side also stops
    // sending.
    if (term.send("late")) return 18;
    return 0;
  });
  ASSERT_FALSE(end.timedOut) << "readByte blocked at the end of the input";
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 0);
}

TEST(FdTerminal, EmptyInputFromDevNull) {
  ChildEnd end = runInChild([](int) {
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    FdTerminal term(in, out);
    if (term.readByte() != -1) return 1;
    if (!term.linkLost()) return 2;
    return 0;
  });
  ASSERT_FALSE(end.timedOut);
  EXPECT_EQ(end.exitCode, 0);
}

TEST(FdTerminal, ClosedWriterIsSeenByByteWaiting) {
  ChildEnd end = runInChild([](int) {
    int in[2];
    if (pipe(in) != 0) return 10;
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    FdTerminal term(in[0], null);
    // No readByte comes first: byteWaiting itself has to tell an ended pipe from one that is
    // merely empty, and record the loss.
    if (term.byteWaiting()) return 1;
    if (!term.linkLost()) return 2;
    return 0;
  });
  ASSERT_FALSE(end.timedOut);
  EXPECT_EQ(end.exitCode, 0);
}

TEST(FdTerminal, PtyHangUpEndsABlockedRead) {
  Pty pty;
  int master = pty.master;
  ChildEnd end = runInChild(
      [&pty, master](int ready) {
        // The fork copied the master descriptor, and a pty hangs up only when its last master is
        // closed. With this copy open, the parent's closeMaster would have no effect.
        close(master);
        FdTerminal term(pty.slave, pty.slave);
        signalReady(ready);
        if (term.readByte() != -1) return 1;
        if (!term.linkLost()) return 2;
        if (term.readByte() != -1) return 3;
        return 0;
      },
      [&pty](pid_t) {
        // The ready byte is sent before readByte is called, so this pause gives the child time to
        // block in it.
        std::this_thread::sleep_for(100ms);
        pty.closeMaster();
      });
  ASSERT_FALSE(end.timedOut) << "readByte kept waiting after the hang-up";
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 0);
}

TEST(FdTerminal, SendToAReaderThatIsGoneFailsWithoutKillingTheProgram) {
  ChildEnd end = runInChild([](int) {
    int out[2];
    if (pipe(out) != 0) return 10;
    // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default; send
    // has to report failure instead.
    close(out[0]);
    int in = open("/dev/null", O_RDONLY);
    FdTerminal term(in, out[1]);
    if (term.send("hello")) return 1;
    if (!term.linkLost()) return 2;
    return 0;
  });
  ASSERT_FALSE(end.timedOut);
  EXPECT_EQ(end.signal, 0) << "killed by signal " << end.signal;
  EXPECT_EQ(end.exitCode, 0);
}

TEST(FdTerminal, LargeSendOnANonBlockingOutputArrivesWhole) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The data is larger than a Linux pipe's usual 64 KiB, so writes can come up short or find the
  // pipe full, and send must wait and carry on from where it stopped.
  fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  std::string data;
  for (int i = 0; i < 300000; ++i) data += static_cast<char>('a' + i % 26);
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    for (;;) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  {
    int in = open("/dev/null", O_RDONLY);
    FdTerminal term(in, out[1]);
    EXPECT_TRUE(term.send(data));
    close(in);
  }
  // The reader stops only at the end of the pipe, so joining before this close would wait for
  // ever. After the join, got can be read without a race.
  close(out[1]);
  reader.join();
  close(out[0]);
  EXPECT_EQ(got.size(), data.size());
  // EXPECT_EQ would print both long strings on a failure.
  EXPECT_TRUE(got == data);
}

class HangupSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(HangupSignalTest, MarksEveryTerminalLostAndTheProgramGoesOn) {
  int sig = GetParam();
  ChildEnd end = runInChild(
      [](int ready) {
        installHangupHandlers();
        int in[2];
        if (pipe(in) != 0) return 10;  // the writer stays open: no end of input
        int null = open("/dev/null", O_WRONLY);
        FdTerminal term(in[0], null);
        FdTerminal other(in[0], null);
        signalReady(ready);
        if (term.readByte() != -1) return 1;
        if (!term.linkLost() || !other.linkLost()) return 2;
        if (other.readByte() != -1) return 3;
        if (term.send("x")) return 4;
        // A terminal built after the signal starts out lost, so the hang-up holds for the process
        // and not just for the terminals alive at the time.
        FdTerminal later(in[0], null);
        if (!later.linkLost()) return 5;
        return 0;
      },
      [sig](pid_t pid) {
        std::this_thread::sleep_for(100ms);
        kill(pid, sig);
      });
  ASSERT_FALSE(end.timedOut) << "readByte kept waiting after the signal";
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  EXPECT_EQ(end.exitCode, 0);
}

TEST_P(HangupSignalTest, SignalBeforeTheReadIsNotMissed) {
  int sig = GetParam();
  ChildEnd end = runInChild([sig](int) {
    installHangupHandlers();
    int in[2];
    if (pipe(in) != 0) return 10;
    int null = open("/dev/null", O_WRONLY);
    FdTerminal term(in[0], null);
    // raise returns after the handler has run, so there is no blocked read left to interrupt:
    // readByte must notice the earlier signal before it waits.
    raise(sig);
    if (term.readByte() != -1) return 1;
    return 0;
  });
  ASSERT_FALSE(end.timedOut);
  EXPECT_EQ(end.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, HangupSignalTest, ::testing::Values(SIGHUP, SIGTERM));

// A hang-up signal that comes while output is gathered: what the door sent before it still
// reaches the caller at the next hand-on (the door then saves and ends), what it sends after the
// signal does not, and the signal still ends the waiting.
TEST(BufferedTerminalHangup, OutputGatheredBeforeTheSignalStillGoesOut) {
  struct Case {
    const char* label;
    BufferedTerminal::HandOn handOn;
    int signal;
    const char* before;  // sent before the signal
  };
  const Case cases[] = {
      {"a prompt without its line end", BufferedTerminal::HandOn::kEachLine, SIGTERM, "Choice > "},
      {"lines of a screen", BufferedTerminal::HandOn::kBeforeWaits, SIGTERM,
       "New course set, sir!\r\n\x1b[37m"},
      {"lines of a screen, SIGHUP", BufferedTerminal::HandOn::kBeforeWaits, SIGHUP,
       "Fire when ready!\r\n"},
  };
  for (const Case& c : cases) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    ChildEnd end = runInChild([&](int) {
      close(out[0]);
      installHangupHandlers();
      int in[2];
      if (pipe(in) != 0) return 10;  // the writer stays open: no end of input
      FdTerminal link(in[0], out[1]);
      {
        BufferedTerminal term(link, 1h, c.handOn);
        if (!term.send(c.before)) return 1;
        raise(c.signal);
        if (term.send("+++ Saving +++\r\n")) return 2;
        if (term.readByte() != -1) return 3;
        if (term.send("after\r\n")) return 4;
      }
      return 0;
    });
    // The child has ended, and its short text is still in the pipe. Unless the parent's own write
    // end is closed too, the loop below never sees the end.
    close(out[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    ASSERT_FALSE(end.timedOut) << c.label;
    EXPECT_EQ(end.exitCode, 0) << c.label;
    // Equality checks both halves: the earlier text arrived, and neither later send added to it.
    EXPECT_EQ(got, c.before) << c.label;
  }
}

class FatalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalTest, RestoresTheTerminalAndDiesOfTheSignal) {
  int sig = GetParam();
  Pty pty;
  termios before = pty.settings();
  bool wasRaw = false;
  ChildEnd end = runInChild(
      [&pty, sig](int ready) {
        FdTerminal term(pty.slave, pty.slave);
        signalReady(ready);
        std::this_thread::sleep_for(100ms);
        // If the signal were swallowed, the child would return 0 and the check on end.signal would
        // fail.
        raise(sig);
        return 0;
      },
      [&](pid_t) { wasRaw = !(pty.settings().c_lflag & ICANON); });
  ASSERT_FALSE(end.timedOut);
  EXPECT_TRUE(wasRaw);
  EXPECT_EQ(end.signal, sig);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest,
                         ::testing::Values(SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE));

TEST(FdTerminalRestore, ExitWithoutTheDestructor) {
  Pty pty;
  termios before = pty.settings();
  bool wasRaw = false;
  ChildEnd end = runInChild(
      [&pty](int ready) -> int {
        // The object is never deleted, so its destructor cannot do the restoring. std::exit still
        // runs exit handlers, unlike the _exit in runInChild.
        [[maybe_unused]] FdTerminal* leaked = new FdTerminal(pty.slave, pty.slave);
        signalReady(ready);
        std::this_thread::sleep_for(100ms);
        std::exit(7);
      },
      [&](pid_t) { wasRaw = !(pty.settings().c_lflag & ICANON); });
  ASSERT_FALSE(end.timedOut);
  EXPECT_TRUE(wasRaw);
  EXPECT_EQ(end.exitCode, 7);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(FdTerminalRestore, Terminate) {
  Pty pty;
  termios before = pty.settings();
  bool wasRaw = false;
  ChildEnd end = runInChild(
      [&pty](int ready) -> int {
        silenceStderr();
        FdTerminal term(pty.slave, pty.slave);
        signalReady(ready);
        std::this_thread::sleep_for(100ms);
        // The default terminate handler calls abort, hence the SIGABRT expected below; the
        // destructor of term does not run on this way out.
        std::terminate();
      },
      [&](pid_t) { wasRaw = !(pty.settings().c_lflag & ICANON); });
  ASSERT_FALSE(end.timedOut);
  EXPECT_TRUE(wasRaw);
  EXPECT_EQ(end.signal, SIGABRT);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

}  // namespace
}  // namespace krm
