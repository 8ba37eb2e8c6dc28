/*
 * Loads a game directory into memory and turns the loaded bytes into game state.
 * readGameFilesLocked wraps readGameFiles in the shared lock; readGameFiles looks at the commit
 * marker first, because that decides which file each state entry is loaded from. Trouble with a
 * single file is recorded in its FileBytes, while a directory that cannot be used throws IoError.
 * decodeGame and decodeSettings then work on those bytes alone and do not go back to the disk.
 */
#include "sysop/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/io_error.h"
#include "login/accounts.h"
#include "robots/roster.h"
#include "state/codecs.h"
#include "state/game_lock.h"
#include "state/state_files.h"

namespace krm::sysop {

namespace {

// Reads the first limit bytes of dir/name; never blocks on a FIFO, never follows a directory.
FileBytes readBounded(const std::filesystem::path& dir, const std::string& name,
                      const std::string& shownName, size_t limit) {
  FileBytes f;
  f.name = shownName;
  // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer; the S_ISREG
  // test below then turns it away.
  const int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file keeps an empty problem. That is how decodeGame tells "is missing" from a file
    // that is there but failed to open.
    if (errno != ENOENT) f.problem = std::strerror(errno);
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    f.problem = "not a regular file";
    ::close(fd);
    return f;
  }
  f.present = true;
  f.size = static_cast<uint64_t>(st.st_size);
  f.mode = static_cast<uint32_t>(st.st_mode & 07777);
  char buffer[65536];
  // A read may return less than asked, so this goes on until the limit or the end of the file.
  // With a limit of 100000 and a full first read of 65536, the second asks for 34464. A limit of 0
  // skips the loop and leaves only presence, size and mode.
  while (f.bytes.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - f.bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      f.problem = std::strerror(errno);
      // Bytes read before the error stay in f.bytes, so callers must test present before using
      // them.
      f.present = false;
      break;
    }
    if (n == 0) break;
    f.bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return f;
}

bool exists(const std::filesystem::path& dir, const std::string& name) {
  // lstat does not follow links, so a dangling symlink counts as existing. Any failure counts as
  // absent.
  struct stat st {};
  return ::lstat((dir / name).c_str(), &st) == 0;
}

}  // namespace

size_t fixedFileSize(std::string_view name) {
  if (name == std::string_view(kPlayersFile)) return kPlayersFileSize;
  if (name == std::string_view(kShellFile)) return kShellFileSize;
  if (name == std::string_view(kMessageFile)) return kMessageFileSize;
  if (name == std::string_view(kMapFile)) return kMapFileSize;
  if (name == std::string_view(kDateFile)) return kDateFileSize;
  if (name == std::string_view(kStrikeListFile)) return kStrikeListFileSize;
  return 0;
}

// A fixed-record file longer than its records is cut off at their end; FileBytes::size still holds
// the full size on disk.
size_t readLimitOf(std::string_view name) {
  if (name == std::string_view(kResultFile))
    return 0;  // a free text log: only its presence matters here
  const size_t fixed = fixedFileSize(name);
  return fixed > 0 ? fixed : kTextReadLimit;
}

FileBytes readFileBounded(const std::filesystem::path& dir, const std::string& name, size_t limit) {
  return readBounded(dir, name, name, limit);
}

const FileBytes& GameFiles::file(std::string_view name) const {
  // The index in kStateFileNames is also the index in state, so both must keep the same order. Any
  // other name yields state[0].
  for (size_t i = 0; i < kStateFileNames.size(); ++i) {
    if (name == kStateFileNames[i]) return state[i];
  }
  return state[0];
}

FileBytes& GameFiles::file(std::string_view name) {
  return const_cast<FileBytes&>(static_cast<const GameFiles&>(*this).file(name));
}

GameFiles readGameFiles(const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) throw IoError(errno, "open", dir.string());
  if (!S_ISDIR(st.st_mode)) throw IoError(ENOTDIR, "open", dir.string());

  GameFiles files;
  files.save.marker = exists(dir, kCommitMarker);
  files.save.markerTemp = exists(dir, kCommitMarkerTemp);
  std::vector<std::string> pending;
  if (files.save.marker) {
    try {
      // Without a complete marker pending stays empty, and every state file below is read under
      // its plain name.
      if (const auto names = completeCommitNames(dir)) {
        files.save.markerComplete = true;
        pending = *names;
      }
    } catch (const IoError&) {
      // An unreadable marker is as good as a damaged one: recovery would not trust it.
    }
  }
  for (size_t i = 0; i < kStateFileNames.size(); ++i) {
    const std::string name = kStateFileNames[i];
    const std::string newName = name + kNewFileSuffix;
    if (exists(dir, newName)) files.save.newFiles.push_back(newName);
    // Both conditions are needed: a NAME.new the marker does not list is only noted in newFiles,
    // and a listed name without its NAME.new is read from NAME.
    const bool useNew =
        std::find(pending.begin(), pending.end(), name) != pending.end() && exists(dir, newName);
    files.state[i] = readBounded(dir, useNew ? newName : name, name, readLimitOf(name));
    files.state[i].fromNewFile = useNew;
  }
  files.settings = readBounded(dir, kSettingsFile, kSettingsFile, kTextReadLimit);
  files.config = readFileBounded(dir, kConfigFile, kTextReadLimit);
  files.roster = readFileBounded(dir, kRobotsFile, kTextReadLimit);
  files.accounts = readFileBounded(dir, login::kAccountsFile, login::kMostAccountsBytes);
  return files;
}

std::optional<GameFiles> readGameFilesLocked(const std::filesystem::path& dir, double waitSeconds) {
  // The lock is a local, so it is held until readGameFiles has finished.
  std::optional<GameLock> lock = GameLock::acquireShared(dir, waitSeconds);
  if (!lock) return std::nullopt;
  return readGameFiles(dir);
}

std::string decodeGame(const GameFiles& files, GameState& state) {
  // The order in which a visit reads them, so the reason is the error a visit would stop with.
  constexpr std::array<const char*, 5> needs = {kMessageFile, kNamesFile, kShellFile, kPlayersFile,
                                                kMapFile};
  // All five files are checked before the first is decoded, so a returned reason leaves state
  // untouched. The names file has no fixed size, so here it only has to be present.
  for (const std::string name : needs) {
    const FileBytes& f = files.file(name);
    if (!f.present) return name + (f.problem.empty() ? " is missing" : ": " + f.problem);
    const size_t size = fixedFileSize(name);
    if (f.bytes.size() < size) {
      return name + " is too short (" + std::to_string(f.bytes.size()) + " bytes of " +
             std::to_string(size) + ")";
    }
  }
  decodeMessageFile(files.file(kMessageFile).bytes, state);
  decodeNamesFile(files.file(kNamesFile).bytes, state);
  decodeShellFile(files.file(kShellFile).bytes, state);
  decodePlayersFile(files.file(kPlayersFile).bytes, state);
  decodeMapFile(files.file(kMapFile).bytes, state);
  return "";
}

Settings decodeSettings(const GameFiles& files) {
  return files.settings.present ? parseSettings(files.settings.bytes) : Settings{};
}

}  // namespace krm::sysop
