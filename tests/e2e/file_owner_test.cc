// A game shared by root's tools and the BBS's user: the programs run as root and as the
// unprivileged user nobody, in a real directory, and the files they leave are looked at.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_caller.h"
#include "support/game_dir.h"
#include "support/shell_run.h"

namespace krm::test {
namespace {

const char* const kDefaults[] = {"tankcfg.cfg", "credits.tnk", "opening.tnk", "Instruct.tnk"};
const std::string kCallerLine =
    "\r\nSorry, the game cannot be played just now. The sysop has been told.\r\n";

constexpr const char* kSetpriv = "/usr/bin/setpriv";

struct Ids {
  uid_t uid = 0;
  gid_t gid = 0;
};

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

Owner ownerOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

class FileOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the programs as root and as nobody: needs root";
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) GTEST_SKIP() << "no user nobody to play the BBS's user";
    if (!std::filesystem::exists(kSetpriv)) GTEST_SKIP() << kSetpriv << " (util-linux) is missing";
    nobody = {pw->pw_uid, pw->pw_gid};
    // The scratch directory is root's own (700); the BBS's user must reach the game below it.
    std::filesystem::permissions(top.path(), std::filesystem::perms(0711));
  }

  // A game directory of the BBS's user, with the shipped settings and screens, no game yet.
  std::filesystem::path usersDirectory() {
    const std::filesystem::path dir = top / "game";
    std::filesystem::create_directory(dir);
    for (const char* name : kDefaults) {
      std::filesystem::copy_file(dataDir() / name, dir / name);
      EXPECT_EQ(::chown((dir / name).c_str(), nobody.uid, nobody.gid), 0);
    }
    EXPECT_EQ(::chown(dir.c_str(), nobody.uid, nobody.gid), 0);
    return dir;
  }

  // The argument words that run a program as nobody.
  std::vector<std::string> nobodyWords() const {
    return {kSetpriv, "--reuid=" + std::to_string(nobody.uid),
            "--regid=" + std::to_string(nobody.gid), "--clear-groups", "--"};
  }

  std::string asNobody(const std::string& command) const {
    std::string line;
    for (const std::string& w : nobodyWords()) line += w + " ";
    return line + "sh -c " + shellQuoted(command);
  }

  static std::string in(const std::filesystem::path& dir, const std::string& command) {
    return "cd " + shellQuoted(dir.string()) + " && umask 022 && " + command;
  }

  static std::string sysop(const std::filesystem::path& dir, const std::string& args) {
    return shellQuoted(KRM_SYSOP_BIN) + " -d " + shellQuoted(dir.string()) + " " + args;
  }

  static std::string door(const std::string& args) { return shellQuoted(KRM_BIN) + " " + args; }

  static std::string reset() { return "echo Y | " + shellQuoted(KRM_INIT_BIN); }

  static std::string newGame(const std::string& args) {
    return "KRM_SHARE_DIR=" + shellQuoted(dataDir().string()) +
           " KRM_INIT=" + shellQuoted(KRM_INIT_BIN) + " " +
           shellQuoted(std::string(KRM_SOURCE_DIR) + "/scripts/krm-newgame") + " " + args;
  }

  GameDir top;
  Ids nobody;
};

// A visit that joins as a new commander and quits.
const std::string kJoinAndQuit = " YANN\rQY";

TEST_F(FileOwnerTest, WhatRootsToolsMakeInTheGameBelongsToItsOwner) {
  const std::filesystem::path dir = usersDirectory();
  ShellRun r = runShell(asNobody(in(dir, reset())));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  {
    std::ofstream conf(dir / "krm.conf");
    conf << "bulletin-text = scores.asc\n";
  }
  ASSERT_EQ(::chown((dir / "krm.conf").c_str(), nobody.uid, nobody.gid), 0);

  // Everything that root's tools and a door run as root create there.
  r = runShell(sysop(dir, "accounts add Rex"), "rex-pass\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = runShell(sysop(dir, "robots add 2"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = runShell(in(dir, door("7 80 60 tty Ann")), kJoinAndQuit);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "scores.asc"));
  ASSERT_TRUE(std::filesystem::exists(dir / "krm.log"));
  r = runShell(sysop(dir, "maint"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = runShell(in(dir, reset()));
  ASSERT_EQ(r.exitCode, 0) << r.err;

  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const Owner o = ownerOf(e.path());
    EXPECT_EQ(o.uid, nobody.uid) << e.path().filename();
    EXPECT_EQ(o.gid, nobody.gid) << e.path().filename();
  }

  // And the BBS's user goes on with them: the commanders' file, the log, the game.
  r = runShell(asNobody(sysop(dir, "accounts list")));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Rex"), std::string::npos) << r.out;
  r = runShell(asNobody(in(dir, shellQuoted(KRM_LOGIN_BIN) + " --krm " + shellQuoted(KRM_BIN))),
               "Rex\rrex-pass\r ");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Welcome, commander Rex."), std::string::npos) << r.out;
  r = runShell(asNobody(in(dir, door("8 80 60 tty Bo"))), kJoinAndQuit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::ifstream log(dir / "krm.log");
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("account 8 \"Bo\": visit end: "), std::string::npos) << text;
}

// A run-time error shows the caller one line; the details go to the sysop as before.
TEST_F(FileOwnerTest, TheCallerIsToldWhenTheGameCannotBePlayed) {
  struct Case {
    const char* what;
    void (*spoil)(const std::filesystem::path&);
    bool byNobody;  // the visit runs as the BBS's user in a game made by root
    int exitCode;
    const char* detail;
  };
  const Case cases[] = {
      {"players.tnk cut short",
       [](const std::filesystem::path& d) { std::filesystem::resize_file(d / "players.tnk", 389); },
       false, 100, "(read players.tnk): file too short"},
      {"map.tnk missing",
       [](const std::filesystem::path& d) { std::filesystem::remove(d / "map.tnk"); }, false, 2,
       "(open map.tnk): No such file or directory"},
      {"a game made by root", [](const std::filesystem::path&) {}, true, 13, "Permission denied"},
  };
  for (const Case& c : cases) {
    GameDir game;
    std::filesystem::permissions(game.path(), std::filesystem::perms(0755));
    for (const char* name : kDefaults) game.copyDefault(name);
    ASSERT_EQ(runShell(in(game.path(), reset())).exitCode, 0) << c.what;
    c.spoil(game.path());
    // Over pipes that stay open: a caller who is still there.
    std::vector<std::string> argv = c.byNobody ? nobodyWords() : std::vector<std::string>{};
    for (const char* w : {KRM_BIN, "5", "80", "60", "tty", "Rex"}) argv.push_back(w);
    ChildOptions options(game.path(), argv);
    options.errors = ChildOptions::Errors::kToFile;
    options.errorFile = top / "stderr";
    ChildCaller visit(options);
    if (!c.byNobody) {
      ASSERT_TRUE(visit.waitFor("[PAUSE]", 0, 15)) << c.what << ": " << visit.output();
      visit.send(" ");
    }
    ShellRun r;
    r.exitCode = visit.finish(20);
    r.out = visit.output();
    r.err = top.read("stderr");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    EXPECT_TRUE(r.out.ends_with(kCallerLine)) << c.what << ": " << r.out;
    EXPECT_EQ(r.out.find(kCallerLine), r.out.size() - kCallerLine.size()) << c.what;
    EXPECT_NE(r.err.find("run-time error " + std::to_string(c.exitCode)), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.detail), std::string::npos) << c.what << ": " << r.err;
  }
}

// Files that root's tools left in the game (before they handed them over) stop the door run
// as the directory's owner; check, run as that owner, names them and the chown that mends them.
TEST_F(FileOwnerTest, CheckNamesTheFilesTheOwnerCannotUse) {
  const std::filesystem::path dir = usersDirectory();
  ASSERT_EQ(runShell(asNobody(in(dir, reset()))).exitCode, 0);
  ASSERT_EQ(runShell(asNobody(in(dir, door("5 80 60 tty Rex"))), kJoinAndQuit).exitCode, 0);
  ASSERT_EQ(runShell(asNobody(sysop(dir, "check"))).exitCode, 0);

  for (const char* name : {"players.tnk", "krm.log", "krmvisit.lck"}) {
    ASSERT_EQ(::chown((dir / name).c_str(), 0, 0), 0) << name;
    ASSERT_EQ(::chmod((dir / name).c_str(), 0644), 0) << name;
  }
  ShellRun r = runShell(asNobody(in(dir, door("5 80 60 tty Rex"))), kJoinAndQuit);
  EXPECT_EQ(r.exitCode, 13) << "the door stumbles: " << r.err;

  r = runShell(asNobody(sysop(dir, "check")));
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  for (const char* name : {"players.tnk", "krm.log", "krmvisit.lck"}) {
    EXPECT_NE(r.out.find(std::string(name) + ": belongs to root:root with the mode 0644"),
              std::string::npos)
        << name << ": " << r.out;
    EXPECT_NE(r.out.find("chown nobody:" + std::string(::getgrgid(nobody.gid)->gr_name) + " " +
                         name + "\n"),
              std::string::npos)
        << name << ": " << r.out;
  }
  // Root runs the check the same way; the advice mends it.
  EXPECT_EQ(runShell(sysop(dir, "check")).out, r.out);
  ASSERT_EQ(runShell(in(dir, "chown nobody:" + std::to_string(nobody.gid) +
                                 " players.tnk krm.log krmvisit.lck"))
                .exitCode,
            0);
  r = runShell(asNobody(sysop(dir, "check")));
  EXPECT_EQ(r.exitCode, 0) << r.out;
}

// A new game keeps others out of the directory and of every file, also of those a visit
// makes later under a umask that would let them read; an existing game keeps its modes.
TEST_F(FileOwnerTest, ANewGameIsPrivateAndAnOldOneKeepsItsModes) {
  const std::filesystem::path dir = top / "fresh";
  ShellRun r = runShell("umask 022 && " + newGame(shellQuoted(dir.string())));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  r = runShell(in(dir, door("5 80 60 tty Rex")), kJoinAndQuit);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "krm.log"));
  EXPECT_EQ(ownerOf(dir).mode & 07, 0u) << std::oct << ownerOf(dir).mode;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(ownerOf(e.path()).mode & 07, 0u)
        << e.path().filename() << " " << std::oct << ownerOf(e.path()).mode;
  }

  const std::filesystem::path old = top / "old";
  std::filesystem::create_directory(old);
  std::filesystem::permissions(old, std::filesystem::perms(0755));
  for (const char* name : kDefaults) std::filesystem::copy_file(dataDir() / name, old / name);
  ASSERT_EQ(runShell(in(old, reset())).exitCode, 0);
  std::filesystem::permissions(old / "players.tnk", std::filesystem::perms(0644));
  r = runShell("umask 077 && " + newGame(shellQuoted(old.string())));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ownerOf(old).mode, 0755u);
  EXPECT_EQ(ownerOf(old / "players.tnk").mode, 0644u);
  EXPECT_EQ(ownerOf(old / "tankcfg.cfg").mode, 0644u);
}

// Run as root, krm-newgame says whose the game will be, and makes it the BBS's user's when
// told to.
TEST_F(FileOwnerTest, NewGameAsRootSaysWhoseTheGameIsAndTakesTheOwner) {
  const std::filesystem::path roots = top / "roots";
  ShellRun r = runShell(newGame(shellQuoted(roots.string())));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the game belongs to root:root"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("--owner"), std::string::npos) << r.err;

  const std::filesystem::path users = top / "users";
  r = runShell(newGame("--owner nobody " + shellQuoted(users.string())));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string group = ::getgrgid(nobody.gid)->gr_name;
  EXPECT_NE(r.out.find("the game belongs to nobody:" + group), std::string::npos) << r.out;
  EXPECT_EQ(ownerOf(users).uid, nobody.uid);
  for (const auto& e : std::filesystem::directory_iterator(users)) {
    EXPECT_EQ(ownerOf(e.path()).uid, nobody.uid) << e.path().filename();
    EXPECT_EQ(ownerOf(e.path()).gid, nobody.gid) << e.path().filename();
  }
  r = runShell(asNobody(in(users, door("5 80 60 tty Rex"))), kJoinAndQuit);
  EXPECT_EQ(r.exitCode, 0) << r.err;

  r = runShell(newGame("--owner no-such-user-here " + shellQuoted((top / "x").string())));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("no-such-user-here"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(top / "x"));
}

}  // namespace
}  // namespace krm::test
