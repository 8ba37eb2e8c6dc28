// The login's answer to a wrong password, measured on whole krm-login processes: the time from
// the password's Enter to "Wrong name or password.", and the process's CPU time up to then.
#pragma once

#include <filesystem>
#include <string>

namespace krm::bench {

// Writes dir/accounts.krm with count commanders ("Commander 1" .. "Commander N", accounts
// 1..count), all with one hash of a password that the benchmark never types.
void writeBenchAccounts(const std::filesystem::path& dir, int count);
// The name of the last commander of such a file: found last by a scan.
std::string lastBenchName(int count);

struct LoginAnswer {
  double answerSeconds = 0;  // Enter of the password to the refusal, wall time
  double cpuSeconds = 0;     // the process's user + system time, start to the refusal
  bool refused = false;      // the refusal came
};

// Starts login (krm-login) on pipes in dir, types the name and a wrong password, waits for the
// refusal and kills the process at once (its pause after a wrong password is not measured).
// failures.krm is removed first, so that every run starts from the same count.
LoginAnswer measureLoginAnswer(const std::string& login, const std::filesystem::path& dir,
                               const std::string& name);

// The CPU time of one password check of this process (the same hash as the login's).
double passwordCheckCpuSeconds();

}  // namespace krm::bench
