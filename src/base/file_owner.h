// Every file that a program creates in a directory belongs to that directory's owner and group,
// and keeps others out when the directory does.
//
// A tool run as root in a game directory of the BBS's user (krm-sysop accounts add, robots
// add, krm-init, a door that a BBS runs as root) would otherwise leave files of root's that
// the door, run as the BBS's user, can neither read nor write. A new game directory is made
// without access for others (krm-newgame); a file made in it later is given none either,
// whatever the creating program's umask, unless its maker sets a mode of its own on purpose
// (OthersAccess::kAsGiven). A directory that lets others in changes nothing, so an existing
// game keeps its modes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace krm {

// Whether a new file's permissions for others follow the directory's, or stay as the creator
// set them on purpose (a bulletin that the BBS reads, the 600 of the accounts).
enum class OthersAccess { kAsDirectory, kAsGiven };

// Gives the file just created as fd the owner and group of dir: all of it when the process
// is root, the group alone (as far as the process may) otherwise. With kAsDirectory, when dir
// gives others no access, the file's permissions for others are cleared. Returns false with
// errno set when root could not hand the file over.
bool adoptDirectoryOwner(int fd, const std::filesystem::path& dir,
                         OthersAccess others = OthersAccess::kAsDirectory);

// Opens dir/name with flags (O_CREAT is added), creating it with mode when it is missing; a
// file so created is handed over by adoptDirectoryOwner, one that was there is left as it is.
// The descriptor, or -1 with errno set, as open gives them.
int openCreatingOwned(const std::filesystem::path& dir, const std::string& name, int flags,
                      mode_t mode);

}  // namespace krm
