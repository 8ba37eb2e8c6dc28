#include "state/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/file_owner.h"
#include "base/io_error.h"
#include "base/regular_file.h"
#include "base/text_lines.h"
#include "state/codecs.h"

namespace krm {

namespace {

// A marker is a few short lines; anything larger is not one of ours.
constexpr size_t kMarkerSizeLimit = 4096;

std::string newName(const std::string& name) {
  return name + kNewFileSuffix;
}

// Closes a descriptor on every way out of a scope unless it was handed on.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and reports the result, as a write that must reach the disk needs.
  int closeNow() {
    const int rc = ::close(fd);
    fd = -1;
    return rc;
  }
};

// Reads up to limit bytes of dir/name (the whole file when limit is 0). Returns nullopt when
// the file is missing and missingIsError is false.
std::optional<std::string> readFile(const std::filesystem::path& dir, const std::string& name,
                                    size_t limit, bool missingIsError,
                                    OpenedStateFiles* opened = nullptr) {
  struct stat status {};
  const int fd = openRegularFile(dir / name, 0, &status);
  if (fd < 0) {
    if (errno == ENOENT && !missingIsError) return std::nullopt;
    throw IoError(errno, "open", name);
  }
  FdCloser closer{fd};
  // Read straight into the string, a chunk at a time: the first as long as the file said it
  // was at the open (and a byte more, which tells a longer file), no longer than the limit.
  constexpr size_t kChunk = 65536;
  const size_t sizeHint = status.st_size > 0 ? static_cast<size_t>(status.st_size) + 1 : 4096;
  std::string bytes;
  size_t have = 0;
  while (limit == 0 || have < limit) {
    size_t want = have == 0 ? sizeHint : kChunk;
    if (limit != 0) want = std::min(want, limit - have);
    bytes.resize(have + want);
    const ssize_t n = ::read(fd, bytes.data() + have, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, "read", name);
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  bytes.resize(have);
  if (opened != nullptr) {
    const auto at = std::find(kStateFileNames.begin(), kStateFileNames.end(), name);
    if (at != kStateFileNames.end()) {
      const auto index = static_cast<size_t>(at - kStateFileNames.begin());
      int& slot = opened->fds[index];
      if (slot >= 0) ::close(slot);
      slot = std::exchange(closer.fd, -1);
      opened->ids[index] = {status.st_dev, status.st_ino};
      return bytes;
    }
  }
  if (closer.closeNow() != 0) throw IoError(errno, "close", name);
  return bytes;
}

void removeIfPresent(const std::filesystem::path& dir, const std::string& name) {
  if (::unlink((dir / name).c_str()) != 0 && errno != ENOENT) throw IoError(errno, "remove", name);
}

void removeBestEffort(const std::filesystem::path& dir, const std::string& name) noexcept {
  ::unlink((dir / name).c_str());
}

void syncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw IoError(errno, "open", dir.string());
  FdCloser closer{fd};
  if (::fsync(fd) != 0) throw IoError(errno, "fsync", dir.string());
  if (closer.closeNow() != 0) throw IoError(errno, "close", dir.string());
}

// Gives the new file fd the permissions of the plain file dir/replaced, and its owner and
// group as far as the process may (root keeps both, others the group when they belong to it):
// a sysop's chmod 600 or a group set for the BBS's user must outlive the save. Without such a
// file the new one is the directory's (base/file_owner.h), its mode what the umask gave it.
void keepAttributesOf(const std::filesystem::path& dir, const std::string& replaced, int fd,
                      const std::string& name) {
  struct stat old {};
  if (::lstat((dir / replaced).c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    if (!adoptDirectoryOwner(fd, dir)) throw IoError(errno, "chown", name);
    return;
  }
  // The owner first: a change of owner clears set-id bits that the mode below puts back.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) throw IoError(errno, "chmod", name);
}

// Writes dir/name anew, whole, and makes it durable before returning. With attributesFrom,
// the new file takes the mode, owner and group of that file (see keepAttributesOf).
void writeDurably(const std::filesystem::path& dir, const std::string& name, std::string_view bytes,
                  const std::string* attributesFrom = nullptr) {
  // Created anew, never written through whatever is at the name (a link, a leftover): that is
  // removed first, and only when it is there.
  const auto create = [&] {
    return ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  };
  int fd = create();
  if (fd < 0 && errno == EEXIST) {
    removeIfPresent(dir, name);
    fd = create();
  }
  if (fd < 0) throw IoError(errno, "create", name);
  FdCloser closer{fd};
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, "write", name);
    }
    done += static_cast<size_t>(n);
  }
  if (attributesFrom != nullptr) {
    keepAttributesOf(dir, *attributesFrom, fd, name);
  } else if (!adoptDirectoryOwner(fd, dir)) {
    throw IoError(errno, "chown", name);
  }
  if (::fsync(fd) != 0) throw IoError(errno, "fsync", name);
  if (closer.closeNow() != 0) throw IoError(errno, "close", name);
}

std::string markerText(const std::vector<FileImage>& files) {
  std::string text = std::string(kCommitMarkerHeader) + "\n";
  for (const FileImage& f : files) text += f.name + "\n";
  text += std::string(kCommitMarkerEnd) + "\n";
  return text;
}

// The names of a whole, well-formed marker; nullopt for anything else (cut short, damaged,
// naming a file outside the state).
std::optional<std::vector<std::string>> parseMarker(std::string_view text) {
  if (text.size() > kMarkerSizeLimit || text.empty() || text.back() != '\n') return std::nullopt;
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    lines.emplace_back(text.substr(pos, lf - pos));
    pos = lf + 1;
  }
  if (lines.size() < 3 || lines.front() != kCommitMarkerHeader ||
      lines.back() != kCommitMarkerEnd) {
    return std::nullopt;
  }
  std::vector<std::string> names(lines.begin() + 1, lines.end() - 1);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!isStateFileName(names[i])) return std::nullopt;
    if (std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i) {
      return std::nullopt;
    }
  }
  return names;
}

// Only the records are read: whatever a longer file holds after them is never used, and a
// huge file must not fill the memory.
std::string readFixed(const std::filesystem::path& dir, const std::string& name, size_t size,
                      OpenedStateFiles* opened) {
  std::string bytes = *readFile(dir, name, size, true, opened);
  if (bytes.size() < size) throw IoError(kErrorFileTooShort, "read", name);
  return bytes;
}

// Step 0 of a save: kGenerationFile replaced by a new inode. Throws IoError.
void newGeneration(const std::filesystem::path& dir) {
  // Made anew, as the .new files are: a leftover of another user's is removed, not opened.
  const auto create = [&] {
    return ::open((dir / kGenerationTemp).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  };
  int fd = create();
  if (fd < 0 && errno == EEXIST) {
    removeIfPresent(dir, kGenerationTemp);
    fd = create();
  }
  if (fd < 0) throw IoError(errno, "create", kGenerationTemp);
  const bool owned = adoptDirectoryOwner(fd, dir);
  const int ownError = errno;
  ::close(fd);
  if (!owned) {
    removeBestEffort(dir, kGenerationTemp);
    throw IoError(ownError, "chown", kGenerationTemp);
  }
  if (::rename((dir / kGenerationTemp).c_str(), (dir / kGenerationFile).c_str()) != 0) {
    const int e = errno;
    removeBestEffort(dir, kGenerationTemp);
    throw IoError(e, "rename", kGenerationTemp);
  }
}

}  // namespace

bool isStateFileName(std::string_view name) {
  return std::find(kStateFileNames.begin(), kStateFileNames.end(), name) != kStateFileNames.end();
}

std::optional<std::vector<std::string>> completeCommitNames(const std::filesystem::path& dir) {
  const std::optional<std::string> marker =
      readFile(dir, kCommitMarker, kMarkerSizeLimit + 1, false);
  if (!marker) return std::nullopt;
  return parseMarker(*marker);
}

void recoverCommit(const std::filesystem::path& dir) {
  const std::optional<std::string> marker =
      readFile(dir, kCommitMarker, kMarkerSizeLimit + 1, false);
  if (marker) {
    if (const auto names = parseMarker(*marker)) {
      // The save had happened: finish it. A name without its .new was renamed already.
      for (const std::string& name : *names) {
        if (::rename((dir / newName(name)).c_str(), (dir / name).c_str()) != 0 && errno != ENOENT) {
          throw IoError(errno, "rename", newName(name));
        }
      }
      syncDirectory(dir);
    }
  }
  // Whatever .new files are left belong to no complete save. One that cannot be removed does
  // no harm here: the next save replaces it or fails on it before its marker.
  for (const char* name : kStateFileNames) removeBestEffort(dir, newName(name));
  removeBestEffort(dir, kCommitMarkerTemp);
  removeBestEffort(dir, kGenerationTemp);
  if (marker) {
    removeIfPresent(dir, kCommitMarker);
    syncDirectory(dir);
  }
}

void commitFiles(const std::filesystem::path& dir, const std::vector<FileImage>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (!isStateFileName(files[i].name)) {
      throw std::invalid_argument("not a state file: " + files[i].name);
    }
    for (size_t j = 0; j < i; ++j) {
      if (files[j].name == files[i].name) {
        throw std::invalid_argument("state file named twice: " + files[i].name);
      }
    }
  }
  newGeneration(dir);
  // A marker left by an earlier save would otherwise claim the .new files written below. The
  // .new files of a save cut short before its marker are no harm: this save writes its own
  // anew, the others are named by no marker, and the next visit's start drops them.
  if (readFile(dir, kCommitMarker, kMarkerSizeLimit + 1, false)) recoverCommit(dir);

  if (files.size() == 1) {
    // One file needs no marker: its rename over the old one is the commit.
    const FileImage& f = files.front();
    const std::string fresh = newName(f.name);
    try {
      writeDurably(dir, fresh, f.bytes, &f.name);
      if (::rename((dir / fresh).c_str(), (dir / f.name).c_str()) != 0) {
        throw IoError(errno, "rename", fresh);
      }
    } catch (...) {
      removeBestEffort(dir, fresh);
      throw;
    }
    syncDirectory(dir);
    return;
  }

  std::vector<std::string> written;
  bool markerPlaced = false;
  try {
    for (const FileImage& f : files) {
      written.push_back(newName(f.name));
      writeDurably(dir, newName(f.name), f.bytes, &f.name);
    }
    // The new files' names must be on the disk before the marker that claims them: after a
    // power cut a marker whose .new files never reached the directory would make recovery
    // keep the old contents of those files beside the new ones of the others.
    syncDirectory(dir);
    writeDurably(dir, kCommitMarkerTemp, markerText(files));
    if (::rename((dir / kCommitMarkerTemp).c_str(), (dir / kCommitMarker).c_str()) != 0) {
      throw IoError(errno, "rename", kCommitMarkerTemp);
    }
    markerPlaced = true;
    syncDirectory(dir);
  } catch (...) {
    // The marker goes first, so that no crash during this clean-up can leave a marker that
    // claims a half-removed set of new files.
    if (markerPlaced) {
      removeBestEffort(dir, kCommitMarker);
      try {
        syncDirectory(dir);
      } catch (const IoError&) {
      }
    }
    removeBestEffort(dir, kCommitMarkerTemp);
    for (const std::string& name : written) removeBestEffort(dir, name);
    throw;
  }

  // From here the save has happened; an error leaves the marker for recoverCommit.
  for (const FileImage& f : files) {
    if (::rename((dir / newName(f.name)).c_str(), (dir / f.name).c_str()) != 0) {
      throw IoError(errno, "rename", newName(f.name));
    }
  }
  syncDirectory(dir);
  removeIfPresent(dir, kCommitMarker);
  syncDirectory(dir);
}

std::string readWholeFile(const std::filesystem::path& dir, const std::string& name) {
  return *readFile(dir, name, 0, true);
}

std::string readTextHead(const std::filesystem::path& dir, const std::string& name, size_t maxLines,
                         size_t maxLength) {
  const int fd = openRegularFile(dir / name);
  if (fd < 0) throw IoError(errno, "open", name);
  FdCloser closer{fd};
  TextLineSplitter splitter(maxLength);
  std::string head;
  size_t lines = 0;
  bool done = maxLines == 0;
  auto endLine = [&] {
    head += splitter.line();
    head += "\r\n";
    done = ++lines >= maxLines;
  };
  char buffer[65536];
  bool first = true;
  while (!done) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, "read", name);
    }
    if (n == 0) break;
    if (std::exchange(first, false)) {
      // Most heads end within the first piece: its lines are taken as they lie there, and the
      // piece goes through the splitter byte by byte only when the head may go on after it.
      std::string quick;
      size_t quickLines = 0;
      const TextWalkEnd end = forEachTextLine(std::string_view(buffer, static_cast<size_t>(n)),
                                              maxLength, [&](std::string_view line) {
                                                quick.append(line);
                                                quick += "\r\n";
                                                return ++quickLines < maxLines;
                                              });
      if (end != TextWalkEnd::kEndOfBytes) {
        head = std::move(quick);
        break;
      }
    }
    for (ssize_t i = 0; i < n && !done; ++i) {
      const TextLineSplitter::Step step = splitter.take(buffer[i]);
      if (step == TextLineSplitter::Step::line) endLine();
      if (step == TextLineSplitter::Step::end) {
        if (splitter.finish()) endLine();
        done = true;
      }
    }
  }
  if (!done && splitter.finish()) endLine();
  if (closer.closeNow() != 0) throw IoError(errno, "close", name);
  return head;
}

OpenedStateFiles::~OpenedStateFiles() {
  for (const int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

void loadWorld(const std::filesystem::path& dir, GameState& state, WorldFilesRead* read,
               OpenedStateFiles* opened) {
  // Each fixed-record file is read one byte past its records, so that a longer one is told
  // from a save's own; more is never read.
  std::string scratch;
  const auto fixed = [&](const char* name, size_t size, size_t slot) -> std::string_view {
    std::string bytes = *readFile(dir, name, size + 1, true, opened);
    if (bytes.size() < size) throw IoError(kErrorFileTooShort, "read", name);
    if (read == nullptr) return scratch = std::move(bytes);
    return (*read)[slot].emplace(std::move(bytes));
  };
  decodeMessageFile(fixed(kMessageFile, kMessageFileSize, 0), state);
  // Ten names of at most 255 characters are all that the file can give. A file no longer than
  // a save of them is read whole (its first ten lines are the same); a longer one only as far
  // as its ten lines go, a huge one never fills the memory.
  std::string names = *readFile(dir, kNamesFile, kNamesFileMost + 1, true, opened);
  if (names.size() > kNamesFileMost) {
    names = readTextHead(dir, kNamesFile, kPlayerSlots, 255);
  } else if (read != nullptr) {
    (*read)[1] = names;
  }
  decodeNamesFile(names, state);
  decodeShellFile(fixed(kShellFile, kShellFileSize, 2), state);
  decodePlayersFile(fixed(kPlayersFile, kPlayersFileSize, 3), state);
  decodeMapFile(fixed(kMapFile, kMapFileSize, 4), state);
  loadTurnFiles(dir, state.turn, opened);
}

void loadTurnFiles(const std::filesystem::path& dir, TurnFiles& turn, OpenedStateFiles* opened) {
  turn = TurnFiles{};
  try {
    turn.day = readStoredDay(dir, opened);
  } catch (const IoError& e) {
    turn.dayError = e;
  }
  try {
    turn.strikeList = readStrikeList(dir, opened);
  } catch (const IoError& e) {
    turn.strikeListError = e;
  }
}

std::vector<FileImage> gameImages(const GameState& state) {
  return {
      {kWorldFileNames[0], encodeMessageFile(state)},
      {kWorldFileNames[1], encodeNamesFile(state)},
      {kWorldFileNames[2], encodeShellFile(state)},
      {kWorldFileNames[3], encodePlayersFile(state)},
      {kWorldFileNames[4], encodeMapFile(state)},
      {kDateFile, encodeDateFile(state.turn.day)},
      {kResultFile, state.turn.resultLog},
      {kStrikeListFile, std::string(state.turn.strikeList.begin(), state.turn.strikeList.end())},
  };
}

std::vector<FileImage> saveImages(const GameState& state) {
  std::vector<FileImage> images = gameImages(state);
  if (!state.turn.pending) images.resize(kWorldFileCount);
  return images;
}

bool worldFileMatches(const GameState& state, size_t i, std::string_view bytes) {
  // The order of gameImages.
  switch (i) {
    case 0:
      return messageFileMatches(bytes, state);
    case 1:
      return namesFileMatches(bytes, state);
    case 2:
      return shellFileMatches(bytes, state);
    case 3:
      return playersFileMatches(bytes, state);
    case 4:
      return mapFileMatches(bytes, state);
    default:
      return false;
  }
}

int16_t readStoredDay(const std::filesystem::path& dir, OpenedStateFiles* opened) {
  return decodeDateFile(readFixed(dir, kDateFile, kDateFileSize, opened));
}

StrikeList readStrikeList(const std::filesystem::path& dir, OpenedStateFiles* opened) {
  const std::string bytes = readFixed(dir, kStrikeListFile, kStrikeListFileSize, opened);
  StrikeList list{};
  std::copy(bytes.begin(), bytes.begin() + kStrikeListFileSize, list.begin());
  return list;
}

}  // namespace krm
