// The one reading of the sysop's "KEY = VALUE" files (krm.conf and its kind).
//
// A Unix text file (LF or CR LF line ends); blank lines and lines starting with "#" are
// comments; every other line is KEY = VALUE, blanks and tabs around the key and the value
// dropped. A line without "=" is reported by its number and otherwise skipped. What a key
// means, and which keys a file may hold, is for its reader to say.
#pragma once

#include <string_view>
#include <vector>

namespace krm {

struct ConfigLine {
  int number = 0;  // 1-based
  std::string_view key;
  std::string_view value;
};

struct ConfigText {
  std::vector<ConfigLine> lines;  // views into the bytes given
  std::vector<int> malformed;     // numbers of the lines that are not of the form KEY = VALUE
};

// The lines of bytes; the views stay valid as long as bytes does.
ConfigText splitConfigLines(std::string_view bytes);

}  // namespace krm
