// This board's league keys (Ed25519 through libsodium) and the signatures made with them.
//
//   league.key   the secret key: one line, base64 of libsodium's 64-byte secret key; mode 600,
//                and refused by the tools when others or the group may read it
//   league.pub   the public key: one line, base64 of its 32 bytes, as a "member =" line of
//                league.conf takes it
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "league/league_config.h"

namespace krm::league {

constexpr const char* kSecretKeyFile = "league.key";
constexpr const char* kPublicKeyFile = "league.pub";
constexpr size_t kSecretKeyBytes = 64;
constexpr size_t kSignatureBytes = 64;

using SecretKey = std::array<unsigned char, kSecretKeyBytes>;
using Signature = std::array<unsigned char, kSignatureBytes>;

struct KeyResult {
  std::string problem;    // empty: done
  std::string publicKey;  // base64, on success
};

// Makes a new pair: dir/league.key (created exclusively, mode 600: an existing one is never
// replaced) and dir/league.pub.
KeyResult generateKeys(const std::filesystem::path& dir);

struct LoadedSecret {
  std::optional<SecretKey> key;
  std::string problem;  // why there is none
};
// dir/league.key, refused unless it is a plain file that only its owner may read.
LoadedSecret readSecretKey(const std::filesystem::path& dir);

// The public half of a secret key.
PublicKey publicKeyOf(const SecretKey& secret);

Signature sign(std::string_view bytes, const SecretKey& secret);
bool verify(std::string_view bytes, const Signature& signature, const PublicKey& key);

}  // namespace krm::league
