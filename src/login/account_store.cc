/*
 * Moves the accounts and failures files between disk and memory and provides the lock that guards
 * changes to them. A change runs in a fixed order: take the lock, read, alter the list, write it
 * back, and only then let the lock go. Both readers go through one bounded file reader and then
 * the text parser of their format, and they hand problems back as text. Taking the lock instead
 * throws on a system error and returns empty when time runs out.
 */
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
  // The steady clock keeps the wait the same length when the system time is set during it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  for (;;) {
    // LOCK_NB makes flock return at once, so the loop can watch the deadline; one try is made even
    // with a wait of 0. The temporary lock is moved into the optional and left with fd -1, so its
    // destructor does not close the descriptor and drop the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return AccountsLock(fd);
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // The code is saved first because close may overwrite errno.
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
  // Closing the descriptor is what releases the flock; the lock file itself stays in the
  // directory. An fd of -1 marks a lock that was moved from.
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The bytes of dir/name (a regular file, not a link, at most limit bytes); "" or why not, as
// "name: what". A missing file leaves present false.
std::string readSmallFile(const std::filesystem::path& dir, const char* name, size_t limit,
                          bool& present, std::string& bytes) {
  const std::filesystem::path path = dir / name;
  present = false;
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the fstat test below then
  // turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return "";
    // A file that is there but cannot be opened counts as present, so a caller cannot mistake it
    // for an empty list.
    present = true;
    return std::string(name) + ": " + std::strerror(errno);
  }
  present = true;
  std::string error;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = std::string(name) + ": not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    error = std::string(name) + ": larger than " +
            (limit >= 1024 * 1024 ? std::to_string(limit / (1024 * 1024)) + " MB"
                                  : std::to_string(limit) + " bytes");
  } else {
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string(name) + ": " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
      // The file can grow after fstat gave its size, so the limit is tested again on the bytes
      // actually read.
      if (bytes.size() > limit) {
        error = std::string(name) + ": grew while it was read";
        break;
      }
    }
  }
  ::close(fd);
  return error;
}

}  // namespace

AccountsRead readAccounts(const std::filesystem::path& dir) {
  AccountsRead r;
  std::string bytes;
  r.error = readSmallFile(dir, kAccountsFile, kMostAccountsBytes, r.present, bytes);
  if (!r.present || !r.error.empty()) return r;
  AccountsParse parse = parseAccounts(bytes);
  if (!parse.error.empty()) {
    r.error = std::string(kAccountsFile) + " " + parse.error;
    return r;
  }
  r.accounts = std::move(parse.accounts);
  return r;
}

FailuresRead readFailures(const std::filesystem::path& dir) {
  FailuresRead r;
  // FailuresRead has no field for presence: a missing file comes back with no records and no
  // error.
  bool present = false;
  std::string bytes;
  r.error = readSmallFile(dir, kFailuresFile, kMostFailuresBytes, present, bytes);
  if (!present || !r.error.empty()) return r;
  FailuresParse parse = parseFailures(bytes);
  if (!parse.error.empty()) {
    r.error = std::string(kFailuresFile) + " " + parse.error;
    return r;
  }
  r.records = std::move(parse.records);
  return r;
}

void writeFailures(const std::filesystem::path& dir, const std::vector<FailureRecord>& records) {
  writeFileAtomically(dir / kFailuresFile, renderFailures(records), kAccountsMode);
}

void writeAccounts(const std::filesystem::path& dir, const std::vector<Account>& accounts) {
  // The file is built from this list alone, so an account left out of it is gone afterwards. Pass
  // the complete list as read under the lock.
  writeFileAtomically(dir / kAccountsFile, renderAccounts(accounts), kAccountsMode);
}

}  // namespace krm::login
