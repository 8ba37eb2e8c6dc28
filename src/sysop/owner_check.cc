/*
 * Finds files that the owner of the game directory, taken to be the user who runs the door, cannot
 * use. One step collects the facts from the system: owner, groups and modes of the directory and
 * of the game files that exist. The other works out from those facts which permission bits the
 * owner gets and turns each shortfall into a finding with the command that mends it. Nothing is
 * changed on disk, and access is computed from the modes, so the answer holds for the owner
 * whoever runs the check.
 */
#include "sysop/owner_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/io_error.h"
#include "login/accounts.h"
#include "robots/roster.h"
#include "state/game_lock.h"
#include "state/settings.h"
#include "state/state_files.h"
#include "state/visit_locks.h"
#include "state/visit_log.h"
#include "sysop/game_files.h"

namespace krm::sysop {

namespace {

struct GameFileName {
  std::string name;
  // Files the game writes need read and write (6), the others only read (4).
  bool write;
};

std::vector<GameFileName> gameFileNames() {
  std::vector<GameFileName> names;
  for (const char* name : kStateFileNames) {
    names.push_back({name, true});
    // The NAME.new file of a save is listed beside its state file, because one left with the wrong
    // owner matters as much as the file itself.
    names.push_back({std::string(name) + kNewFileSuffix, true});
  }
  for (const char* name :
       {kCommitMarker, kCommitMarkerTemp, kRobotsFile, login::kAccountsFile,
        login::kAccountsLockFile, kVisitLogFile, kLockFile, kPresenceFile, kWaitFile}) {
    names.push_back({name, true});
  }
  for (const char* name :
       {kSettingsFile, kConfigFile, "opening.tnk", "credits.tnk", "Instruct.tnk"}) {
    names.push_back({name, false});
  }
  return names;
}

std::string userName(uid_t uid) {
  // getpwuid returns storage that the next call may overwrite, so the name is copied into a string
  // at once. An id without an account is shown as its number.
  const passwd* pw = ::getpwuid(uid);
  return pw != nullptr ? pw->pw_name : std::to_string(uid);
}

std::string groupName(gid_t gid) {
  const group* gr = ::getgrgid(gid);
  return gr != nullptr ? gr->gr_name : std::to_string(gid);
}

std::vector<gid_t> groupsOf(uid_t uid, gid_t primary) {
  // The group passed in counts even when the user id has no account; readOwnership passes the
  // directory's group.
  std::vector<gid_t> groups{primary};
  const passwd* pw = ::getpwuid(uid);
  if (pw == nullptr) return groups;
  int count = 64;
  std::vector<gid_t> found(static_cast<size_t>(count));
  // When the buffer is too small, getgrouplist returns -1 and puts the needed number in count, so
  // the second call has room. If that fails too, the passed group alone is used.
  if (::getgrouplist(pw->pw_name, pw->pw_gid, found.data(), &count) < 0) {
    found.resize(static_cast<size_t>(count));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, found.data(), &count) < 0) return groups;
  }
  found.resize(static_cast<size_t>(count));
  groups.insert(groups.end(), found.begin(), found.end());
  return groups;
}

// The permission bits (read 4, write 2, execute 1) that the system grants the owner.
mode_t grantedBits(const GameOwnership& game, uid_t uid, gid_t gid, mode_t mode) {
  if (game.uid == 0) return 7;
  // Only the first class that matches counts, as in the kernel: an owner with mode 0060 gets 0,
  // even when the group bits would allow more. With 0640 the owner gets 6, a group member 4 and
  // others 0.
  if (uid == game.uid) return (mode >> 6) & 7;
  if (std::find(game.groups.begin(), game.groups.end(), gid) != game.groups.end()) {
    return (mode >> 3) & 7;
  }
  return mode & 7;
}

std::string modeText(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

GameOwnership readOwnership(const std::filesystem::path& dir) {
  struct stat d {};
  // Without the directory's owner there is nothing to compare with, so this failure throws, while
  // a missing game file is just skipped.
  if (::stat(dir.c_str(), &d) != 0) throw IoError(errno, "stat", dir.string());
  GameOwnership game;
  game.uid = d.st_uid;
  game.gid = d.st_gid;
  game.mode = d.st_mode & 07777;
  game.user = userName(d.st_uid);
  game.group = groupName(d.st_gid);
  game.groups = groupsOf(d.st_uid, d.st_gid);
  for (const GameFileName& f : gameFileNames()) {
    struct stat st {};
    // lstat does not follow links, so symbolic links, directories and other special files are left
    // out, as are names that do not exist.
    if (::lstat((dir / f.name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    game.files.push_back({f.name, st.st_uid, st.st_gid, st.st_mode & 07777, f.write});
  }
  return game;
}

std::vector<Finding> checkOwnership(const GameOwnership& game) {
  std::vector<Finding> out;
  const std::string owner = game.user + ":" + game.group;
  // Making files in a directory takes write and search permission, and listing it takes read,
  // hence all three bits.
  if (grantedBits(game, game.uid, game.gid, game.mode) != 7) {
    out.push_back({"the game directory",
                   "has the mode " + modeText(game.mode) + ", so " + game.user +
                       ", its owner, cannot make the game's files in it",
                   "chmod u+rwx on the directory"});
  }
  for (const OwnedFile& f : game.files) {
    const mode_t need = f.write ? 6 : 4;
    // All needed bits must be granted. A file of another user with mode 0640 in one of the owner's
    // groups grants 4: enough for a file that is only read, but 4 & 6 is not 6 for one that is
    // written.
    if ((grantedBits(game, f.uid, f.gid, f.mode) & need) == need) continue;
    // Decides the advice: the owner's own file only needs its mode changed, a file of another user
    // is handed over with chown.
    const bool foreign = f.uid != game.uid;
    out.push_back({f.name,
                   "belongs to " + userName(f.uid) + ":" + groupName(f.gid) + " with the mode " +
                       modeText(f.mode) + ", so " + game.user +
                       ", who owns the game directory and runs the door, cannot " +
                       (f.write ? "read and write it" : "read it"),
                   foreign ? "chown " + owner + " " + f.name
                           : std::string("chmod u+") + (f.write ? "rw " : "r ") + f.name});
  }
  return out;
}

}  // namespace krm::sysop
