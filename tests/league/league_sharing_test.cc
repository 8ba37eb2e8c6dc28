// The league's files shared by several programs at once, and by root's tools and the BBS's
// user: real processes in real directories.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "league/packet.h"
#include "support/league_boards.h"
#include "support/shell_run.h"
#include "sysop/sysop_game.h"

namespace krm::test {
namespace {

// Only the directory is quoted; args goes in as written, so it may hold several words and the
// caller can append redirections or wrap the whole line again.
std::string sysopLine(const std::filesystem::path& dir, const std::string& args) {
  return std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(dir.string()) + " " + args;
}

// The search resumes one character after each hit, not after the whole word, so overlapping hits
// would count too: "aa" is found twice in "aaa".
size_t occurrences(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Races four import processes over one inbound and checks from their joint output, the emptied
// inbound, the standings and the flow file that no packet was lost or handled twice.
TEST(LeagueSharing, ImportsRunningAtOnceTakeEachPacketOnce) {
  LeagueBoard hub{"The Hub", {21, 1, 100}};
  LeagueBoard first{"First Board", {21, 1, 101}};
  LeagueBoard second{"Second Board", {21, 1, 102}};
  hub.join(hub, {&first, &second});
  first.join(hub, {&hub});
  second.join(hub, {&hub});
  constexpr int kDays = 15;
  for (int day = 1; day <= kDays; ++day) {
    // Each round is 86400 seconds after the last, so every send falls on a day of its own and each
    // board ends up with packets numbered 1 to 15.
    first.send(1767000000 + day * 86400);
    second.send(1767000000 + day * 86400);
  }
  // All 30 packets lie in the hub's inbound before the first import starts, so the four processes
  // compete for the same files from the beginning.
  carry(first, hub);
  carry(second, hub);
  // Four imports started together, each its own process.
  std::string script;
  for (int i = 0; i < 4; ++i) {
    // Every run writes to a file of its own, so lines of different processes cannot mix and spoil
    // the counting below. Errors go to the same file as normal output, which lets the search for
    // "refused" see both.
    script += sysopLine(hub.game(), "league import") + " > " +
              shellQuoted((hub.mail.path() / ("run" + std::to_string(i))).string()) + " 2>&1 & ";
  }
  // The shell's wait returns once all four background runs have ended, so their output files are
  // complete when they are read next.
  ASSERT_EQ(runShell(script + "wait").exitCode, 0);
  std::string out;
  for (int i = 0; i < 4; ++i) out += readFile(hub.mail.path() / ("run" + std::to_string(i)));
  // Two boards with 15 packets each make 30 takes over all four runs together. A packet taken by
  // two runs would raise the sum, a lost one would lower it.
  EXPECT_EQ(occurrences(out, "league: took "), 2u * kDays) << out;
  EXPECT_EQ(occurrences(out, "refused"), 0u) << out;
  EXPECT_EQ(namesIn(hub.inbound()), std::vector<std::string>{});
  const league::LeagueStandings s = hub.standings();
  ASSERT_EQ(s.boards.size(), 2u);
  // The standings keep the number of a board's latest packet, so 15 here means that an older
  // packet handled late by another process did not replace a newer one.
  EXPECT_EQ(s.boards[0].number, kDays);
  EXPECT_EQ(s.boards[1].number, kDays);
  // Each packet was passed on to the other member exactly once.
  std::string flow = readFile(hub.outbound() / "00010065.flo");
  // The flow file is named after net and node in four hex digits each: 0001 and 0065 stand for
  // 1/101, the first board. It is due the 15 packets of the second board and none of its own,
  // hence 15 lines.
  EXPECT_EQ(occurrences(flow, ".klp\n"), static_cast<size_t>(kDays)) << flow;
}

// Puts three things that are not regular files under valid packet names beside one good packet.
// The import must take the good one, move the others to league/bad and still end with exit code 0.
TEST(LeagueSharing, AFileThatIsNoPlainFileIsRefusedWithoutBeingOpened) {
  LeagueBoard hub{"The Hub", {21, 1, 100}};
  LeagueBoard first{"First Board", {21, 1, 101}};
  hub.join(hub, {&first});
  first.join(hub, {&hub});
  first.send();
  const auto good = carry(first, hub);
  ASSERT_EQ(good.size(), 1u);
  // A link to a secret, a FIFO without a writer and a directory, under packet names.
  std::filesystem::create_symlink(hub.game() / "league.key",
                                  hub.inbound() / "krm_21_1_101_000002.klp");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // an import that simply opened it would hang.
  ASSERT_EQ(mkfifo((hub.inbound() / "krm_21_1_101_000003.klp").c_str(), 0600), 0);
  std::filesystem::create_directory(hub.inbound() / "krm_21_1_101_000004.klp");
  // The timeout turns such a hang into a failure: after 20 seconds it ends the import and returns
  // 124 instead of 0.
  const ShellRun r = runShell("timeout 20 " + sysopLine(hub.game(), "league import"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("league: took krm_21_1_101_000001.klp"), std::string::npos) << r.out;
  for (const char* name :
       {"krm_21_1_101_000002.klp", "krm_21_1_101_000003.klp", "krm_21_1_101_000004.klp"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(r.out.find(std::string("league: refused ") + name + ": cannot be read: "),
              std::string::npos)
        << r.out;
    // symlink_status looks at the entry itself. A check that followed the link would answer for
    // the key file it points to, not for what was moved.
    EXPECT_TRUE(std::filesystem::exists(
        std::filesystem::symlink_status(hub.game() / "league" / "bad" / name)));
  }
  // The link itself was moved, the secret it named stayed as it was, and nothing of it left.
  EXPECT_TRUE(
      std::filesystem::is_symlink(hub.game() / "league" / "bad" / "krm_21_1_101_000002.klp"));
  // The first 20 characters of the key file are enough to show that its content was not echoed,
  // for example as part of a message about a bad first line.
  EXPECT_EQ(r.out.find(readFile(hub.game() / "league.key").substr(0, 20)), std::string::npos);
}

// Runs a test only where it can act as two users: root, which the test process must be, and
// nobody, whose ids SetUp looks up for the helpers.
class LeagueOwnerTest : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, so the helpers are not used with the ids still
  // at 0. The ids are copied at once because getpwnam returns storage that a later lookup may
  // overwrite.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the programs as root and as nobody: needs root";
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) GTEST_SKIP() << "no user nobody to play the BBS's user";
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
    uid = pw->pw_uid;
    gid = pw->pw_gid;
  }

  // The command is quoted once more as a single argument of sh -c, so quotes already inside it,
  // such as those from sysopLine, survive the extra shell. Clearing the groups matters because
  // root's supplementary groups could otherwise still grant access.
  std::string asNobody(const std::string& command) const {
    return "/usr/bin/setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
           " --clear-groups -- sh -c " + shellQuoted(command);
  }

  // Hands over what exists at the time of the call; files made later keep the owner their maker
  // gives them. lchown changes a link itself rather than its target. A failed assertion returns
  // from this helper alone, and the calling test runs on, marked as failed.
  void giveToNobody(const std::filesystem::path& root) const {
    std::filesystem::permissions(root, std::filesystem::perms(0755));
    ASSERT_EQ(::chown(root.c_str(), uid, gid), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0);
    }
  }

  uid_t uid = 0;
  gid_t gid = 0;
};

// Alternates root and nobody on one game directory: root makes the keys and imports, nobody runs
// maint. Afterwards every entry in both trees must belong to nobody.
TEST_F(LeagueOwnerTest, RootsToolsLeaveEveryLeagueFileToTheBbsUser) {
  SysopGame g;
  g.write();
  // This board merely lends its public key to the member line below; the game under test is
  // 21:1/101.
  LeagueBoard hub{"The Hub", {21, 1, 100}};
  GameDir mail;
  std::filesystem::create_directory(mail.path() / "outbound");
  std::filesystem::create_directory(mail.path() / "inbound");
  // The handover comes before keygen, so all that the tools create from here on is made by root
  // inside directories of nobody, and its owner depends on the tools.
  giveToNobody(g.dir.path());
  giveToNobody(mail.path());
  // The sysop, as root, makes the keys and joins; the BBS's user runs the nightly maint.
  const ShellRun keys = runShell(sysopLine(g.dir.path(), "league keygen"));
  ASSERT_EQ(keys.exitCode, 0) << keys.err;
  g.dir.write("league.conf",
              "league = L\nboard = B\naddress = 21:1/101\nhub = 21:1/100\noutbound = " +
                  (mail.path() / "outbound").string() +
                  "\ninbound = " + (mail.path() / "inbound").string() + "\nmember = 21:1/100 " +
                  league::toBase64(hub.pub.data(), hub.pub.size()) + "\n");
  // The test itself writes this file as root, so it must hand it over by hand, or the walk at the
  // end would fail on it.
  ASSERT_EQ(::chown((g.dir / "league.conf").c_str(), uid, gid), 0);
  // The content is no packet, so the import has to refuse the file and make league/bad as root.
  // The temporary stream closes at the end of the statement, so the file is complete before its
  // owner changes.
  std::ofstream(mail.path() / "inbound" / "krm_21_1_100_000001.klp") << "forged";
  ASSERT_EQ(::chown((mail.path() / "inbound" / "krm_21_1_100_000001.klp").c_str(), uid, gid), 0);
  // root takes the inbound first (refusing the file), then the user's maint sends.
  const ShellRun imported = runShell(sysopLine(g.dir.path(), "league import"));
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  // Run as nobody, maint would fail to write wherever root had left a file or directory of its own
  // in the way.
  const ShellRun maint = runShell(asNobody(sysopLine(g.dir.path(), "maint")));
  EXPECT_EQ(maint.exitCode, 0) << maint.err;
  EXPECT_NE(maint.out.find("league: sent krm_21_1_101_000001.klp"), std::string::npos)
      << maint.out << maint.err;
  for (const std::filesystem::path& root : {g.dir.path(), mail.path()}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      SCOPED_TRACE(e.path().string());
      struct stat st {};
      ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, uid);
    }
  }
  struct stat key {};
  ASSERT_EQ(::stat((g.dir / "league.key").c_str(), &key), 0);
  // The mask drops the file type bits and leaves the permissions: readable and writable by the
  // owner alone.
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::exists(g.dir / "league" / "bad" / "krm_21_1_100_000001.klp"));
  // 0064 is hex for node 100, the hub, so this is the flow file for its mail.
  EXPECT_TRUE(std::filesystem::exists(mail.path() / "outbound" / "00010064.flo"));
}

}  // namespace
}  // namespace krm::test
