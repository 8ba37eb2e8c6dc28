// Password hashes: Argon2id through libsodium, with its interactive limits (64 MiB, 2 passes),
// in libsodium's self-describing string form. The password itself is never stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krm::login {

// The hash of a password; empty when libsodium cannot start or the memory is not there.
std::optional<std::string> hashPassword(std::string_view password);
// True when password is the one the hash was made from.
bool passwordMatches(std::string_view hash, std::string_view password);
// Takes as long as passwordMatches on a real hash and is always false: a name that does not
// exist is answered no sooner than a wrong password.
bool matchesNobody(std::string_view password);

}  // namespace krm::login
