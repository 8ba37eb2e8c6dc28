/*
 * Makes, loads and uses the board's signing keys. generateKeys writes the secret file first and
 * the public one after it, and hands back the public text for showing. readSecretKey checks the
 * file's mode before it decodes the key, which sign and publicKeyOf then take. Failures with files
 * come back as problem texts; verify answers false.
 */
#include "league/keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/atomic_file.h"
#include "base/file_owner.h"
#include "base/io_error.h"
#include "base/regular_file.h"

namespace krm::league {

namespace {

constexpr mode_t kSecretKeyMode = 0600;
constexpr mode_t kPublicKeyMode = 0644;
// A 64-byte key is 88 base64 characters and a line end, well under this.
constexpr size_t kKeyFileLimit = 256;

bool sodiumReady() {
  // sodium_init gives 0 on the first start and 1 when already started, both good. The static keeps
  // the first answer, a failure too.
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

}  // namespace

KeyResult generateKeys(const std::filesystem::path& dir) {
  if (!sodiumReady()) return {"libsodium cannot start", {}};
  PublicKey pub;
  SecretKey secret;
  ::crypto_sign_keypair(pub.data(), secret.data());
  const std::string secretLine = toBase64(secret.data(), secret.size()) + "\n";
  ::sodium_memzero(secret.data(), secret.size());
  // Created here or not at all: an existing pair is never opened for writing.
  int fd = ::open((dir / kSecretKeyFile).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kSecretKeyMode);
  if (fd >= 0 && !adoptDirectoryOwner(fd, dir, OthersAccess::kAsGiven)) {
    // errno is saved because close and unlink may change it, and the check for EEXIST below reads
    // it. Setting fd to -1 leads into the same error return as a failed open.
    const int error = errno;
    ::close(fd);
    ::unlink((dir / kSecretKeyFile).c_str());
    errno = error;
    fd = -1;
  }
  if (fd < 0) {
    if (errno == EEXIST) {
      return {std::string(kSecretKeyFile) +
                  " is there already; it is not replaced (move it away to make a new pair, "
                  "and give the hub the new public key)",
              {}};
    }
    return {std::string(kSecretKeyFile) + ": cannot be created: " + errorText(errno), {}};
  }
  // fchmod sets the exact mode whatever the umask left of it. The chain stops at the first
  // failure, so errno belongs to that step.
  const bool written =
      ::fchmod(fd, kSecretKeyMode) == 0 && writeAll(fd, secretLine) && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  // A partly written key is removed; left there, it would make the next run stop with "is there
  // already".
  if (!written) {
    ::unlink((dir / kSecretKeyFile).c_str());
    return {std::string(kSecretKeyFile) + ": cannot be written: " + errorText(error), {}};
  }
  const std::string publicText = toBase64(pub.data(), pub.size());
  try {
    writeFileAtomically(dir / kPublicKeyFile, publicText + "\n", kPublicKeyMode);
  } catch (const IoError& e) {
    return {std::string(kPublicKeyFile) + ": cannot be written: " + errorText(e.code()), {}};
  }
  return {{}, publicText};
}

LoadedSecret readSecretKey(const std::filesystem::path& dir) {
  const std::string name = kSecretKeyFile;
  if (!sodiumReady()) return {std::nullopt, "libsodium cannot start"};
  const int fd = openRegularFile(dir / name, O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) {
      return {std::nullopt, name + " is missing (krm-sysop league keygen makes it)"};
    }
    return {std::nullopt, name + ": cannot be read: " + errorText(errno)};
  }
  struct stat st {};
  std::string text(kKeyFileLimit, '\0');
  ssize_t n = -1;
  // The mode is taken from the open descriptor, so it belongs to the very file that is read. If
  // fstat fails, n stays -1 and the read error is returned.
  if (::fstat(fd, &st) == 0) n = ::read(fd, text.data(), text.size());
  const int error = errno;
  ::close(fd);
  if (n < 0) return {std::nullopt, name + ": cannot be read: " + errorText(error)};
  // Any bit for group or others refuses the key: 0640 leaves 040, while 0600 and 0400 leave 0.
  if ((st.st_mode & 077) != 0) {
    return {std::nullopt, name + " may be read by others than its owner (chmod 600 " + name + ")"};
  }
  text.resize(static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const auto bytes = fromBase64(text);
  ::sodium_memzero(text.data(), text.size());
  if (!bytes || bytes->size() != kSecretKeyBytes) {
    return {std::nullopt, name + " holds no secret key (one line of base64)"};
  }
  SecretKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return {key, {}};
}

PublicKey publicKeyOf(const SecretKey& secret) {
  // libsodium's secret key carries the public key in its last 32 bytes, so league.pub is not
  // needed here.
  PublicKey pub;
  ::crypto_sign_ed25519_sk_to_pk(pub.data(), secret.data());
  return pub;
}

Signature sign(std::string_view bytes, const SecretKey& secret) {
  Signature sig{};
  sodiumReady();
  ::crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secret.data());
  return sig;
}

bool verify(std::string_view bytes, const Signature& signature, const PublicKey& key) {
  // If the library cannot start, a signature counts as not valid.
  if (!sodiumReady()) return false;
  return ::crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), key.data()) == 0;
}

}  // namespace krm::league
