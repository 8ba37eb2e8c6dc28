// krm-login as the servers start it, over pipes: a good password hands the door the
// commander's account and name; a wrong one never starts it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "login/account_store.h"
#include "login/failures.h"
#include "login/password.h"
#include "support/child_caller.h"
#include "support/game_dir.h"
#include "support/shell_run.h"

namespace krm::test {
namespace {

struct LoginGame {
  GameDir dir;
  LoginGame() {
    for (const char* f : {"tankcfg.cfg", "credits.tnk", "opening.tnk", "Instruct.tnk"}) {
      dir.copyDefault(f);
    }
    const ShellRun init =
        runShell("cd " + shellQuoted(dir.path().string()) + " && " + KRM_INIT_BIN, "Y");
    EXPECT_EQ(init.exitCode, 0) << init.out << init.err;
    login::writeAccounts(dir.path(),
                         {{"Wire Runner", 4711, false, 0, 0, *login::hashPassword("secret99")}});
  }
  ShellRun call(const std::string& keys) {
    return runShell(std::string(KRM_LOGIN_BIN) + " -d " + shellQuoted(dir.path().string()) +
                        " --krm " + KRM_BIN + " -w 100 -m 7.5 -t tty --idle-minutes 2",
                    keys);
  }
  std::string log() { return dir.exists("krm.log") ? dir.read("krm.log") : ""; }
};

TEST(LoginProgram, AGoodPasswordStartsTheDoorAsTheCommander) {
  LoginGame g;
  // The door takes over the link where the login stopped and shows its first [PAUSE] (the
  // opening screen takes the key after the password, as it takes any key waiting while it
  // shows); then the link is gone.
  const ShellRun r = g.call("wire runner\rsecret99\r ");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Welcome, commander Wire Runner."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[PAUSE]"), std::string::npos) << r.out;  // the door's
  EXPECT_EQ(r.out.find("secret99"), std::string::npos);
  EXPECT_NE(g.log().find("account 4711 \"Wire Runner\": login\n"), std::string::npos) << g.log();
  EXPECT_NE(g.log().find("account 4711 \"Wire_Runner\": visit start\n"), std::string::npos)
      << g.log();
  EXPECT_NE(g.log().find("account 4711 \"Wire_Runner\": visit end: hang-up\n"), std::string::npos)
      << g.log();
}

TEST(LoginProgram, AWrongPasswordNeverStartsTheDoor) {
  LoginGame g;
  const ShellRun r = g.call("Wire Runner\rsecret98\r");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Wrong name or password."), std::string::npos) << r.out;
  EXPECT_EQ(g.log().find("visit start"), std::string::npos) << g.log();
  EXPECT_NE(g.log().find("\"Wire Runner\": login failed: wrong password\n"), std::string::npos);
  EXPECT_EQ(login::failuresOf(login::readFailures(g.dir.path()).records, "Wire Runner"), 1);
}

// Callers of one name at once, each krm-login on its own pseudo-terminal; admitted ones start
// /bin/true instead of the door.
struct Callers {
  GameDir dir;
  std::vector<std::unique_ptr<ChildCaller>> at;
  Callers() {
    login::writeAccounts(dir.path(), {{"Rex", 12, false, 0, 0, *login::hashPassword("secret99")}});
  }
  // A new caller who has typed the name and sees the password prompt.
  // address: the caller's as websocketd hands it on; "": none.
  ChildCaller& atPassword(const std::string& name, const std::string& address = "") {
    ChildOptions o(
        dir.path(),
        {KRM_LOGIN_BIN, "-d", dir.path().string(), "--krm", "/bin/true", "--idle-minutes", "2"},
        ChildOptions::Link::kPty);
    if (!address.empty()) o.env.push_back({"REMOTE_ADDR", address});
    at.push_back(std::make_unique<ChildCaller>(o));
    ChildCaller& c = *at.back();
    EXPECT_TRUE(c.waitFor("Commander name > ", 0, 30)) << c.output();
    c.send(name + "\r");
    EXPECT_TRUE(c.waitFor("Password > ", 0, 30)) << c.output();
    return c;
  }
  // The answer to a password: "admitted", "refused", or what the caller saw instead.
  static std::string answer(ChildCaller& c, const std::string& password) {
    const size_t from = c.output().size();
    c.send(password + "\r");
    for (int i = 0; i < 600; ++i) {
      const std::string seen = c.output().substr(from);
      if (seen.find("Welcome, commander") != std::string::npos) return "admitted";
      if (seen.find("Wrong name or password.") != std::string::npos) return "refused";
      if (!c.readMore(0.1) && !c.running()) break;
    }
    return c.output().substr(from);
  }
  ShellRun sysop(const std::string& args) {
    return runShell(std::string(KRM_SYSOP_BIN) + " -d " + shellQuoted(dir.path().string()) +
                    " accounts " + args);
  }
  std::string log() { return dir.exists("krm.log") ? dir.read("krm.log") : ""; }
};

TEST(LoginProgram, CallersAlreadyAtThePasswordPromptGetNoTriesBeyondTheLock) {
  Callers g;
  std::vector<ChildCaller*> waiting;
  for (int i = 0; i < 9; ++i) waiting.push_back(&g.atPassword("Rex"));
  // Five wrong answers at once lock the name, although all nine saw it open.
  for (int i = 0; i < login::kFailuresBeforeLock; ++i) waiting[i]->send("wrong-pw\r");
  for (int i = 0; i < login::kFailuresBeforeLock; ++i) {
    EXPECT_TRUE(waiting[i]->waitFor("Wrong name or password.", 0, 60)) << waiting[i]->output();
  }
  // The other four type the right password: the lock holds, and no success lifts it.
  for (int i = login::kFailuresBeforeLock; i < 9; ++i) {
    EXPECT_EQ(Callers::answer(*waiting[i], "secret99"), "refused") << i;
  }
  EXPECT_EQ(Callers::answer(g.atPassword("rex"), "secret99"), "refused");
  EXPECT_EQ(g.log().find("\"Rex\": login\n"), std::string::npos) << g.log();

  // The sysop's unlock ends it.
  const ShellRun unlock = g.sysop("unlock Rex");
  EXPECT_EQ(unlock.exitCode, 0) << unlock.err;
  ChildCaller& after = g.atPassword("Rex");
  EXPECT_EQ(Callers::answer(after, "secret99"), "admitted");
  EXPECT_EQ(after.finish(30), 0);
}

TEST(LoginProgram, TheSysopsLockTakesACallerAlreadyAtThePasswordPrompt) {
  Callers g;
  ChildCaller& c = g.atPassword("Rex");
  const ShellRun lock = g.sysop("lock Rex");
  ASSERT_EQ(lock.exitCode, 0) << lock.err;
  EXPECT_EQ(Callers::answer(c, "secret99"), "refused");
  EXPECT_NE(g.log().find("account 12 \"Rex\": login refused: the name is locked\n"),
            std::string::npos)
      << g.log();
  EXPECT_EQ(g.log().find("\"Rex\": login\n"), std::string::npos) << g.log();
}

TEST(LoginProgram, AStrangersFailuresKeepNoCommanderOutAndTellNoNameApart) {
  Callers g;
  for (const std::string name : {"Rex", "Nobody"}) {
    for (int i = 0; i < login::kFailuresBeforeLock; ++i) {
      EXPECT_EQ(Callers::answer(g.atPassword(name, "198.51.100.7"), "guess-" + name), "refused");
    }
  }
  // From the stranger's address both names now read alike: a password prompt, then the same
  // refusal, even for the right password.
  ChildCaller& known = g.atPassword("Rex", "198.51.100.7");
  ChildCaller& unknown = g.atPassword("Nobody", "198.51.100.7");
  EXPECT_EQ(Callers::answer(known, "secret99"), "refused");
  EXPECT_EQ(Callers::answer(unknown, "secret99"), "refused");
  EXPECT_TRUE(known.waitFor("Commander name > ", known.output().rfind("Wrong name"), 30));
  EXPECT_TRUE(unknown.waitFor("Commander name > ", unknown.output().rfind("Wrong name"), 30));
  EXPECT_EQ(known.output().find("locked"), std::string::npos) << known.output();

  // The commander, from another address, is let in.
  ChildCaller& commander = g.atPassword("Rex", "203.0.113.20");
  EXPECT_EQ(Callers::answer(commander, "secret99"), "admitted");
  EXPECT_NE(g.log().find("\"Rex\": login refused: the name is locked from 198.51.100.7\n"),
            std::string::npos)
      << g.log();
}

TEST(LoginProgram, AWrongPasswordAndAnUnknownNameChangeTheSameFiles) {
  Callers g;
  struct stat before {};
  ASSERT_EQ(::stat((g.dir / login::kAccountsFile).c_str(), &before), 0);
  auto failures = [&] {
    return g.dir.exists(login::kFailuresFile) ? g.dir.read(login::kFailuresFile) : "";
  };
  for (const std::string name : {"Rex", "Nobody"}) {
    const std::string earlier = failures();
    EXPECT_EQ(Callers::answer(g.atPassword(name), "wrong-pw"), "refused");
    struct stat now {};
    ASSERT_EQ(::stat((g.dir / login::kAccountsFile).c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino) << name << ": accounts.krm was written";
    EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << name;
    EXPECT_NE(failures(), earlier) << name << ": the failure was not counted";
  }
}

TEST(LoginProgram, ALoginAccountReachesTheDoorThroughTheLoginOnly) {
  LoginGame g;
  login::writeAccounts(g.dir.path(),
                       {{"Kilo", 20001, false, 0, 0, *login::hashPassword("secret99")}});
  const ShellRun viaLogin = g.call("kilo\rsecret99\r ");
  EXPECT_EQ(viaLogin.exitCode, 0) << viaLogin.err;
  EXPECT_NE(g.log().find("account 20001 \"Kilo\": visit start\n"), std::string::npos) << g.log();
  EXPECT_EQ(g.log().find("from a BBS"), std::string::npos) << g.log();

  // A BBS that hands the door the same number, on its command line.
  const ShellRun fromBbs = runShell(
      "cd " + shellQuoted(g.dir.path().string()) + " && " + KRM_BIN + " 20001 80 60 tty Kilo", " ");
  EXPECT_EQ(fromBbs.exitCode, 1);
  EXPECT_NE(fromBbs.out.find("belongs to one of this game's own logins"), std::string::npos)
      << fromBbs.out;
  EXPECT_NE(fromBbs.err.find("user number 20001 is one of the login's accounts 20000..32757"),
            std::string::npos)
      << fromBbs.err;
}

// A caller who sends only bytes that the entry drops, or who types for ever, is let go.
TEST(LoginProgram, DroppedBytesAndEndlessTypingEndTheLogin) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string drip;  // sent every 100 ms
    const char* last;
  };
  const Case cases[] = {
      {"NUL bytes at the password", {"--idle-minutes", "0.05"}, std::string(1, '\0'), "goodbye."},
      {"a letter and Backspace",
       {"--idle-minutes", "1", "--login-minutes", "0.05"},
       "a\b",
       "The login has taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoginGame g;
    std::vector<std::string> argv = {KRM_LOGIN_BIN, "-d", g.dir.path().string(), "--krm",
                                     "/bin/true"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    ChildCaller login({g.dir.path(), argv});
    ASSERT_TRUE(login.waitFor("Commander name > ", 0, 15));
    login.send("Wire Runner\r");
    ASSERT_TRUE(login.waitFor("Password > ", 0, 15));
    // The login ends within its limits (3 s) while the bytes go on coming, for a minute at
    // most.
    int code = ChildCaller::kStillRunning;
    for (int i = 0; i < 600 && code == ChildCaller::kStillRunning; ++i) {
      login.send(c.drip);
      code = login.finish(0.1);
    }
    EXPECT_EQ(code, 1) << login.output();
    EXPECT_TRUE(login.waitFor(c.last, 0, 0)) << login.output();
  }
}

// Registrations are counted per remote address, as websocketd and socat hand it over, in the
// game directory, where every login of the game sees them.
TEST(LoginProgram, RegistrationsFromOneAddressAreBounded) {
  LoginGame g;
  auto registerFrom = [&](const std::string& variable, const std::string& address,
                          const std::string& name) {
    return runShell(variable + "=" + address + " " + KRM_LOGIN_BIN + " -d " +
                        shellQuoted(g.dir.path().string()) + " --krm /bin/true --register",
                    name + "\ryes\rsecret99\rsecret99\r");
  };
  for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
    const ShellRun r = registerFrom("REMOTE_ADDR", "203.0.113.5", name);
    EXPECT_EQ(r.exitCode, 0) << r.out;
  }
  const ShellRun fourth = registerFrom("SOCAT_PEERADDR", "203.0.113.5", "Delta");
  EXPECT_EQ(fourth.exitCode, 1);
  EXPECT_NE(fourth.out.find("Too many new commanders from your address lately; please try "
                            "again later."),
            std::string::npos)
      << fourth.out;
  EXPECT_NE(g.log().find("\"Delta\": registration refused: 3 registrations in the last hour "
                         "from 203.0.113.5\n"),
            std::string::npos)
      << g.log();
  const ShellRun other = registerFrom("REMOTE_ADDR", "198.51.100.7", "Delta");
  EXPECT_EQ(other.exitCode, 0) << other.out;
  EXPECT_EQ(login::readAccounts(g.dir.path()).accounts.size(), 5u);  // Wire Runner and four
}

// Six registrations from one address at once: the count kept under the accounts' lock lets
// three in, whatever each login saw before it took the lock.
TEST(LoginProgram, ParallelRegistrationsFromOneAddressStayWithinTheBound) {
  LoginGame g;
  std::vector<std::unique_ptr<ChildCaller>> logins;
  for (int i = 0; i < 6; ++i) {
    ChildOptions options(g.dir.path(), {KRM_LOGIN_BIN, "-d", g.dir.path().string(), "--krm",
                                        "/bin/true", "--register"});
    options.env = {{"REMOTE_ADDR", "203.0.113.9"}};
    logins.push_back(std::make_unique<ChildCaller>(options));
  }
  // Every one of them is at its password before any registers, past the count it reads
  // without the lock.
  for (size_t i = 0; i < logins.size(); ++i) {
    ASSERT_TRUE(logins[i]->waitFor("Commander name > ", 0, 15));
    logins[i]->send("Racer " + std::to_string(i) + "\ry");
    ASSERT_TRUE(logins[i]->waitFor("Choose a password", 0, 15)) << logins[i]->output();
  }
  for (auto& l : logins) l->send("secret99\rsecret99\r");
  int admitted = 0;
  int refused = 0;
  for (auto& l : logins) {
    const int code = l->finish(30);
    admitted += code == 0;
    refused += code == 1 && l->waitFor("Too many new commanders from your address lately", 0, 0);
  }
  EXPECT_EQ(admitted, 3);
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(login::readAccounts(g.dir.path()).accounts.size(), 4u);  // Wire Runner and three
}

}  // namespace
}  // namespace krm::test
