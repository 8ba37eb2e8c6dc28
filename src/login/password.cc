/*
 * Makes and checks password hashes through libsodium, starting the library on first use.
 * matchesNobody sends a fixed hash through passwordMatches and drops the answer, so only the time
 * is spent.
 */
#include "login/password.h"

#include <sodium.h>

namespace krm::login {

namespace {

bool sodiumReady() {
  // The static runs sodium_init once per process. It returns 1 when the library is already
  // started, so only a negative value is a failure.
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<std::string> hashPassword(std::string_view password) {
  if (!sodiumReady()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  if (::crypto_pwhash_str_alg(
          out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
          crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool passwordMatches(std::string_view hash, std::string_view password) {
  if (!sodiumReady() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  // libsodium expects a NUL-terminated string, which a string_view does not promise; the zeroed
  // buffer is longer than the hash and supplies the end.
  char stored[crypto_pwhash_STRBYTES] = {};
  hash.copy(stored, hash.size());
  return ::crypto_pwhash_str_verify(stored, password.data(), password.size()) == 0;
}

bool matchesNobody(std::string_view password) {
  // A hash made with the interactive limits of a password that is never asked for.
  static constexpr const char* kNobody =
      "$argon2id$v=19$m=65536,t=2,p=1$2asDTaG8SUIkqnjrpqUiJQ$"
      "eRddEcLINH9YOGO3Vm1pZox2hzFxt24//GUoJxYZnfk";
  passwordMatches(kNobody, password);
  return false;
}

}  // namespace krm::login
