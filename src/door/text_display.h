// Text screens: word wrap to the caller's width, colour codes, paging and abort keys.
#pragma once

#include <string>

#include "door/session.h"

namespace krm {

// Shows the whole file, or "File not found." when it cannot be opened.
void showTextFile(Door& door, const std::string& path);

}  // namespace krm
