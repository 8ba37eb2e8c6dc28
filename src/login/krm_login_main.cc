// krm-login: a commander's name and password, then one visit of the door as that commander.
// Run by scripts/telnet-serve.sh and scripts/web-serve.sh for each caller, in no BBS.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "door/fd_terminal.h"
#include "door/standard_streams.h"
#include "login/login.h"
#include "login/password.h"

namespace {

// krm beside this program, else the one on the PATH.
std::string defaultDoor() {
  char self[4096];
  // readlink adds no terminating NUL, so the path is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, static_cast<size_t>(n));
    // Keeps everything up to and including the last slash: /opt/game/krm-login gives
    // /opt/game/krm.
    path = path.substr(0, path.rfind('/') + 1) + "krm";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "krm";
}

// Default stream formatting drops trailing zeros, so the door gets 60.0 as "60" and 2.5 as "2.5";
// beyond six significant digits the value is rounded.
std::string realText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before anything opens a file: an open takes the lowest free descriptor, so with 0
  // or 1 closed a file could land where the caller's terminal is expected.
  if (!krm::openMissingStandardStreams()) return 1;
  CLI::App app{
      "krm-login: asks the caller for a commander name and password (or registers a new\n"
      "commander when allowed), then runs one visit of krm in the game directory as that\n"
      "commander. The commanders live in the game's accounts.krm (see krm-sysop accounts).",
      "krm-login"};
  std::string dir = ".";
  std::string door;
  int width = 80;
  double minutes = 60;
  std::string terminal = "ansi";
  double idleMinutes = 5;
  bool registration = false;
  double loginMinutes = krm::login::kLoginDeadlineSeconds / 60;
  int perHour = krm::login::kRegistrationsPerHour;
  int perAddress = krm::login::kRegistrationsPerAddress;
  app.add_option("-d,--dir", dir, "the game directory (default: the current one)")
      ->type_name("DIR");
  app.add_option("--krm", door, "the door program (default: krm beside krm-login, or on the PATH)")
      ->type_name("PATH");
  app.add_option("-w,--width", width, "the caller's screen width (default 80)")
      ->check(CLI::Range(1, 255));
  app.add_option("-m,--minutes", minutes, "the time the caller gets (default 60)")
      ->check(CLI::Range(0.0, 32767.0));
  app.add_option("-t,--terminal", terminal, "ansi (colours) or tty (plain text); default ansi")
      ->check(CLI::IsMember({"ansi", "tty"}));
  app.add_option("--idle-minutes", idleMinutes,
                 "how long a prompt waits for a key; 0: no limit; default 5")
      ->check(CLI::Range(0.0, 1440.0));
  app.add_option("--login-minutes", loginMinutes,
                 "how long the whole login may take; 0: no limit; default 5")
      ->check(CLI::Range(0.0, 1440.0));
  app.add_flag("-r,--register", registration, "let callers register new commanders");
  app.add_option("--registrations-per-hour", perHour,
                 "new commanders of the game in an hour at most; 0: no limit; default 20")
      ->check(CLI::Range(0, 100000));
  app.add_option("--registrations-per-address", perAddress,
                 "new commanders from one remote address (REMOTE_ADDR or SOCAT_PEERADDR) in an "
                 "hour at most; 0: no limit; default 3")
      ->check(CLI::Range(0, 100000));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help as well, with exit code 0; real usage errors all become 2, which
    // keeps them apart from the 1 of a failed login.
    return app.exit(e) == 0 ? 0 : 2;
  }
  // A relative --krm path with a slash in it is resolved by execvp, after the chdir below, and so
  // counts from the game directory.
  if (door.empty()) door = defaultDoor();
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "krm-login: no game directory %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return 1;
  }

  // Declared outside the block because it is needed after the terminal is gone; execvp runs no
  // destructors, so the block has to end first.
  krm::login::LoginResult result;
  {
    krm::installHangupHandlers();
    krm::FdTerminal term(STDIN_FILENO, STDOUT_FILENO);
    krm::login::LoginLink link{
        term,
        [] {
          // A steady clock, so that a change of the system time neither cuts the idle and login
          // limits short nor stretches them; the callback after it gives Unix time, which stored
          // failure records need to be comparable between runs.
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
        },
        [] { return static_cast<long long>(std::time(nullptr)); },
        [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); },
        [](std::string_view password) { krm::login::matchesNobody(password); }};
    krm::VisitLog log(".");
    krm::login::LoginOptions options;
    options.registration = registration;
    // Minutes become seconds, 5 giving 300; 0 stays 0, which the prompts take as no limit.
    options.idleLimitSeconds = idleMinutes * 60;
    options.deadlineSeconds = loginMinutes * 60;
    options.registrationLimits = {perHour, perAddress};
    // websocketd hands the caller's address over as REMOTE_ADDR, socat as SOCAT_PEERADDR.
    for (const char* variable : {"REMOTE_ADDR", "SOCAT_PEERADDR"}) {
      const char* value = std::getenv(variable);
      // The first variable that yields a non-empty address wins, so SOCAT_PEERADDR counts only
      // when REMOTE_ADDR gave none.
      if (value != nullptr && options.remoteAddress.empty()) {
        options.remoteAddress = krm::login::remoteAddress(value);
      }
    }
    result = krm::login::runLogin(link, options, log);
    log.reportFailure();
  }  // the terminal's own settings are back before the door takes it
  if (!result.admitted) return 1;

  // --from-login: the account is one of the login's, which the door seats from here only.
  std::vector<std::string> args = {door,
                                   "--from-login",
                                   "--idle-minutes=" + realText(idleMinutes),
                                   std::to_string(result.account),
                                   std::to_string(width),
                                   realText(minutes),
                                   terminal};
  // The name goes last, one argument per word: "red fox" is passed as red and fox.
  std::istringstream words(result.name);
  for (std::string word; words >> word;) args.push_back(word);
  std::vector<char*> argvOut;
  // The pointers reach into the strings of args, so args must not change from here on; a loop over
  // copies would leave them dangling.
  for (std::string& a : args) argvOut.push_back(a.data());
  argvOut.push_back(nullptr);
  ::execvp(door.c_str(), argvOut.data());
  // Reached only when execvp fails, since on success the door replaces this process; 127 is the
  // shell's code for a command not found.
  std::fprintf(stderr, "krm-login: cannot start %s: %s\n", door.c_str(), std::strerror(errno));
  return 127;
}
