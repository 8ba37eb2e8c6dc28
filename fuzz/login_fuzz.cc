// The login's handling of what a caller or a damaged file can hand it:
//  - the bytes as a caller's keys: each line entry keeps printable ASCII within its limit and
//    echoes no control byte but CR, LF and Backspace, and a masked entry no character but
//    stars; a name that passes the name check holds only its allowed characters;
//  - the same keys through a whole login against a game with no commanders: nobody is
//    admitted, nothing raw comes back, and no accounts file appears;
//  - the bytes as an accounts file: a file that reads is written back the same way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_world.h"
#include "login/account_store.h"
#include "login/accounts.h"
#include "login/line_input.h"
#include "login/login.h"

namespace {

using namespace krm;
using namespace krm::login;

class Keys final : public Terminal {
 public:
  explicit Keys(std::string_view keys) : keys_(keys) {}
  bool send(std::string_view bytes) override {
    out.append(bytes);
    return true;
  }
  int readByte() override { return pos_ < keys_.size() ? static_cast<uint8_t>(keys_[pos_++]) : -1; }
  int readByteWithin(double) override { return readByte(); }
  bool byteWaiting() override { return pos_ < keys_.size(); }
  bool linkLost() const override { return pos_ >= keys_.size(); }
  std::string out;

 private:
  std::string_view keys_;
  size_t pos_ = 0;
};

void checkEntries(std::string_view keys, bool masked) {
  LineInput in;
  const size_t limit = masked ? kMostPasswordLength : kNameEntryLimit;
  in.start(limit, masked);
  for (unsigned char c : keys) {
    const std::string echo = in.feed(c);
    for (unsigned char e : echo) {
      fuzz::require(e == '\r' || e == '\n' || e == '\b' || (e >= 32 && e <= 126),
                    "only printables and line controls are echoed");
      if (masked) fuzz::require(e == '*' || e == ' ' || e < 32, "a masked entry shows stars");
    }
    if (in.done()) {
      const std::string& text = in.text();
      fuzz::require(text.size() <= limit, "an entry keeps to its limit");
      for (unsigned char t : text) fuzz::require(t >= 32 && t <= 126, "an entry is printable");
      const std::string name = trimmedName(text);
      if (nameProblem(name).empty()) {
        fuzz::require(!name.empty() && name.size() <= kMostNameLength, "a name is bounded");
        for (char t : name) {
          fuzz::require(
              std::isalnum(static_cast<unsigned char>(t)) || t == ' ' || t == '-' || t == '_',
              "a name has its characters only");
        }
      }
      in.start(limit, masked);
    }
  }
}

void checkLogin(std::string_view keys) {
  static const std::filesystem::path dir = [] {
    char pattern[] = "/tmp/krm-login-fuzz.XXXXXX";
    return std::filesystem::path(::mkdtemp(pattern));
  }();
  Keys caller(keys);
  double seconds = 0;
  LoginLink link{caller, [&] { return seconds += 1; }, [] { return 1000LL; }, [](double) {}};
  LoginOptions options;
  options.dir = dir;
  VisitLog log(dir, [] { return std::time_t{0}; });
  const LoginResult r = runLogin(link, options, log);
  fuzz::require(!r.admitted, "nobody is admitted to a game without commanders");
  fuzz::require(caller.out.find('\x1b') == std::string::npos, "no escape byte is echoed");
  fuzz::require(!std::filesystem::exists(dir / kAccountsFile), "a failed login writes no accounts");
  std::filesystem::remove(dir / "krm.log");
}

void checkFile(std::string_view bytes) {
  const AccountsParse p = parseAccounts(bytes);
  if (!p.error.empty()) {
    fuzz::require(p.accounts.empty(), "a refused file gives no accounts");
    fuzz::require(p.error.find('\n') == std::string::npos, "the reason is one line");
    return;
  }
  const std::string again = renderAccounts(p.accounts);
  const AccountsParse back = parseAccounts(again);
  fuzz::require(back.error.empty(), "a written file reads");
  fuzz::require(renderAccounts(back.accounts) == again, "it reads as it was written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkEntries(bytes, false);
  checkEntries(bytes, true);
  checkLogin(bytes.substr(0, 4096));
  checkFile(bytes);
  return 0;
}
