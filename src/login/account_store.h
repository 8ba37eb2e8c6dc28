// The accounts file on disk: read, and replaced whole under its own lock (format: accounts.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "login/accounts.h"
#include "login/failures.h"

namespace krm::login {

// An exclusive flock on dir/accounts.lck (created when missing, never followed as a link).
// Held by whoever reads the accounts to change them and writes them back.
class AccountsLock {
 public:
  // Tries every 50 ms for up to waitSeconds; empty when the lock stays busy. Throws IoError
  // when the lock file cannot be opened.
  static std::optional<AccountsLock> acquire(const std::filesystem::path& dir, double waitSeconds);
  AccountsLock(AccountsLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  AccountsLock& operator=(AccountsLock&&) = delete;
  AccountsLock(const AccountsLock&) = delete;
  ~AccountsLock();

 private:
  explicit AccountsLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct AccountsRead {
  bool present = false;  // the file is there (a missing file is an empty list)
  std::vector<Account> accounts;
  std::string error;  // why the file cannot be used: "accounts.krm line 3: ..."; "" when fine
};

// Reads dir/accounts.krm (a regular file, not a link, at most kMostAccountsBytes). Never throws.
AccountsRead readAccounts(const std::filesystem::path& dir);
// Replaces dir/accounts.krm whole with mode 600. Throws IoError. Hold the lock.
void writeAccounts(const std::filesystem::path& dir, const std::vector<Account>& accounts);

struct FailuresRead {
  std::vector<FailureRecord> records;
  std::string error;  // why the file cannot be used: "failures.krm line 3: ..."; "" when fine
};

// Reads dir/failures.krm as readAccounts reads its file (a missing one holds no record).
FailuresRead readFailures(const std::filesystem::path& dir);
// Replaces dir/failures.krm whole with mode 600. Throws IoError. Hold the lock.
void writeFailures(const std::filesystem::path& dir, const std::vector<FailureRecord>& records);

// How long a program waits for the accounts lock.
constexpr double kAccountsLockWait = 10;

}  // namespace krm::login
