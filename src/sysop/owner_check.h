// Whether the owner of a game directory can use every file of the game: the door, the login
// and the tools run as that user, and a file that user cannot read or write (one that a tool
// run as root left behind) stops a visit or loses its log lines.
//
// The files looked at are the game's own: the eight state files, the files of an unfinished
// save, tankcfg.cfg, the text screens, krm.conf, robots.cfg, accounts.krm, the lock files and
// krm.log. Read and write are needed on all but tankcfg.cfg, krm.conf and the screens, which
// are only read. Access is judged as the system would grant it to the directory's owner: the
// owner's bits when the file is the owner's, the group's when it is of a group the owner
// belongs to, else the others' bits; root may use everything.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sysop/game_check.h"

namespace krm::sysop {

struct OwnedFile {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;     // permission bits
  bool write = false;  // the game writes it in place
};

struct GameOwnership {
  uid_t uid = 0;  // the directory's owner and group
  gid_t gid = 0;
  mode_t mode = 0;
  std::string user;  // their names, or the numbers when the system has none
  std::string group;
  std::vector<gid_t> groups;     // every group the owner belongs to
  std::vector<OwnedFile> files;  // the game's files that are there
};

// Reads the owners and modes of dir and of its game files. Throws IoError when dir cannot be
// looked at.
GameOwnership readOwnership(const std::filesystem::path& dir);

// A finding for the directory when its owner cannot list, enter and write it, and one for each
// file that its owner cannot use as the game needs; the fix names the chown or chmod to run.
std::vector<Finding> checkOwnership(const GameOwnership& game);

}  // namespace krm::sysop
