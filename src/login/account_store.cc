#include "login/account_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/atomic_file.h"
#include "base/file_owner.h"
#include "base/io_error.h"

namespace krm::login {

namespace {

constexpr mode_t kAccountsMode = 0600;

}  // namespace

std::optional<AccountsLock> AccountsLock::acquire(const std::filesystem::path& dir,
                                                  double waitSeconds) {
  const std::filesystem::path path = dir / kAccountsLockFile;
  const int fd =
      openCreatingOwned(dir, kAccountsLockFile, O_RDWR | O_NOFOLLOW | O_CLOEXEC, kAccountsMode);
  if (fd < 0) throw IoError(errno, "open", path.string());
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return AccountsLock(fd);
    if (errno != EWOULDBLOCK && errno != EINTR) {
      const int code = errno;
      ::close(fd);
      throw IoError(code, "lock", path.string());
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

AccountsLock::~AccountsLock() {
  if (fd_ >= 0) ::close(fd_);
}

AccountsRead readAccounts(const std::filesystem::path& dir) {
  AccountsRead r;
  const std::filesystem::path path = dir / kAccountsFile;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return r;
    r.present = true;
    r.error = std::string(kAccountsFile) + ": " + std::strerror(errno);
    return r;
  }
  r.present = true;
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = std::string(kAccountsFile) + ": not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > kMostAccountsBytes) {
    r.error = std::string(kAccountsFile) + ": larger than " +
              std::to_string(kMostAccountsBytes / (1024 * 1024)) + " MB";
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.error = std::string(kAccountsFile) + ": " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
      if (bytes.size() > kMostAccountsBytes) {
        r.error = std::string(kAccountsFile) + ": grew while it was read";
        break;
      }
    }
  }
  ::close(fd);
  if (!r.error.empty()) return r;
  AccountsParse parse = parseAccounts(bytes);
  if (!parse.error.empty()) {
    r.error = std::string(kAccountsFile) + " " + parse.error;
    return r;
  }
  r.accounts = std::move(parse.accounts);
  return r;
}

void writeAccounts(const std::filesystem::path& dir, const std::vector<Account>& accounts) {
  writeFileAtomically(dir / kAccountsFile, renderAccounts(accounts), kAccountsMode);
}

}  // namespace krm::login
