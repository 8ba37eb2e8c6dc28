/*
 * Times how long a login program takes to turn down a wrong password, by playing the caller over
 * pipes. The account file must be written first, since each measurement starts a new child on that
 * directory. The child is led from prompt to prompt: a key goes out only once the text before it
 * has been read. Wall time covers the answer alone, while CPU time covers the child's whole life.
 */
#include "bench/login_answer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "bench/process_runner.h"
#include "login/account_store.h"
#include "login/failures.h"
#include "login/password.h"

namespace krm::bench {

namespace {

// Reads the child's output until text shows after from; false when it ends first or after 60 s.
bool readUntil(int fd, std::string& output, const std::string& text, size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The time left is worked out anew on each pass, so output that trickles in cannot stretch the
  // 60 seconds. A poll that times out or is interrupted comes back here, and the deadline decides.
  while (output.find(text, from) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    output.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

double cpuNow() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

std::string lastBenchName(int count) {
  return "Commander " + std::to_string(count);
}

void writeBenchAccounts(const std::filesystem::path& dir, int count) {
  // One hash serves every account, so a large file costs a single slow hashing.
  const std::optional<std::string> hash = login::hashPassword("bench-never-typed");
  if (!hash) throw std::runtime_error("libsodium cannot hash");
  std::vector<login::Account> accounts;
  accounts.reserve(static_cast<size_t>(count));
  // Numbers start at 1, so lastBenchName(count) names the last record: with a count of 3,
  // "Commander 3".
  for (int i = 1; i <= count; ++i) {
    accounts.push_back(login::Account{lastBenchName(i), i, false, 0, 0, *hash});
  }
  login::writeAccounts(dir, accounts);
}

LoginAnswer measureLoginAnswer(const std::string& loginPath, const std::filesystem::path& dir,
                               const std::string& name) {
  // Failures counted in an earlier measurement must not affect this one; a file that is not there
  // is no error.
  std::filesystem::remove(dir / login::kFailuresFile);
  const std::vector<std::string> argv = {loginPath, "--dir", dir.string(), "--krm", "/bin/true"};
  // The login counts failures by the caller's address: with none it counts them for the name.
  ::unsetenv("REMOTE_ADDR");
  ::unsetenv("SOCAT_PEERADDR");
  const PipedChild child = startOnPipes(argv, dir);
  LoginAnswer answer;
  std::string output;
  if (readUntil(child.out, output, "Commander name > ", 0)) {
    typeKeys(child.in, name + "\r");
    if (readUntil(child.out, output, "Password > ", 0)) {
      // Only output after this point counts as the answer.
      const size_t from = output.size();
      const auto start = std::chrono::steady_clock::now();
      typeKeys(child.in, "wrong-password\r");
      answer.refused = readUntil(child.out, output, "Wrong name or password.", from);
      answer.answerSeconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  ::kill(child.pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (::wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ::close(child.in);
  ::close(child.out);
  // wait4 reports this child alone, so earlier children add nothing to the sum.
  answer.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return answer;
}

double passwordCheckCpuSeconds() {
  const double start = cpuNow();
  login::matchesNobody("wrong-password");
  return cpuNow() - start;
}

}  // namespace krm::bench
