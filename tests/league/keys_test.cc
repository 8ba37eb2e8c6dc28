// krm-sysop league keygen as a sysop runs it, and the secret key's guard.
#include "league/keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/game_dir.h"
#include "support/shell_run.h"

namespace krm::league {
namespace {

using test::GameDir;
using test::runShell;
using test::shellQuoted;

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. The
// struct starts zeroed, so a failed stat is reported and gives mode 0.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

test::ShellRun keygen(const GameDir& dir) {
  return runShell(std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(dir.path().string()) +
                  " league keygen");
}

TEST(LeagueKeys, KeygenWritesASecretOnlyItsOwnerReadsAndPrintsThePublicKey) {
  GameDir dir;
  const test::ShellRun r = keygen(dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(modeOf(dir / "league.key"), 0600u);
  EXPECT_EQ(modeOf(dir / "league.pub"), 0644u);
  EXPECT_EQ(r.out, dir.read("league.pub"));
  // The program ends its output with a newline, which is cut off because parsePublicKey takes
  // exactly one key and nothing more.
  const auto printed = parsePublicKey(r.out.substr(0, r.out.size() - 1));
  ASSERT_TRUE(printed);
  const LoadedSecret secret = readSecretKey(dir.path());
  ASSERT_TRUE(secret.key) << secret.problem;
  EXPECT_EQ(publicKeyOf(*secret.key), *printed);
  EXPECT_TRUE(verify("day 3", sign("day 3", *secret.key), *printed));
  // The same signature must fail for another text; otherwise the line above would also pass with a
  // verify that accepts everything.
  EXPECT_FALSE(verify("day 4", sign("day 3", *secret.key), *printed));
}

TEST(LeagueKeys, KeygenNeverReplacesAPair) {
  GameDir dir;
  ASSERT_EQ(keygen(dir).exitCode, 0);
  const std::string secret = dir.read("league.key");
  const std::string pub = dir.read("league.pub");
  const test::ShellRun again = keygen(dir);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err,
            "krm-sysop: league.key is there already; it is not replaced (move it away to make a "
            "new pair, and give the hub the new public key)\n");
  // The failed run must leave both halves alone, as a new public key beside the old secret would
  // no longer match it.
  EXPECT_EQ(dir.read("league.key"), secret);
  EXPECT_EQ(dir.read("league.pub"), pub);
}

TEST(LeagueKeys, ASecretKeyOthersMayReadIsRefused) {
  GameDir dir;
  ASSERT_EQ(keygen(dir).exitCode, 0);
  // Group alone, others alone, then both: either read bit is enough to refuse the key.
  for (mode_t mode : {0640u, 0604u, 0644u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod((dir / "league.key").c_str(), mode), 0);
    const LoadedSecret s = readSecretKey(dir.path());
    EXPECT_FALSE(s.key);
    EXPECT_EQ(s.problem, "league.key may be read by others than its owner (chmod 600 league.key)");
  }
  ASSERT_EQ(::chmod((dir / "league.key").c_str(), 0600), 0);
  EXPECT_TRUE(readSecretKey(dir.path()).key);
  // The rename keeps mode 0600 and the target is the key accepted just before, so the link itself
  // is what gets refused.
  std::filesystem::rename(dir / "league.key", dir / "real.key");
  std::filesystem::create_symlink(dir / "real.key", dir / "league.key");
  EXPECT_FALSE(readSecretKey(dir.path()).key);
  std::filesystem::remove(dir / "league.key");
  dir.write("league.key", "not a key\n");
  // With the mode in order, the problem reported is the content and not the permissions.
  ASSERT_EQ(::chmod((dir / "league.key").c_str(), 0600), 0);
  EXPECT_EQ(readSecretKey(dir.path()).problem,
            "league.key holds no secret key (one line of base64)");
}

}  // namespace
}  // namespace krm::league
