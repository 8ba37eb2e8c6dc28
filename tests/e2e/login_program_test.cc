// krm-login as the servers start it, over pipes: a good password hands the door the
// commander's account and name; a wrong one never starts it.
#include <gtest/gtest.h>

#include <string>

#include "login/account_store.h"
#include "login/password.h"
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
  EXPECT_EQ(login::readAccounts(g.dir.path()).accounts[0].failures, 1);
}

}  // namespace
}  // namespace krm::test
