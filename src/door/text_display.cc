#include "door/text_display.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/io_error.h"
#include "base/regular_file.h"
#include "base/text_lines.h"  // kEndOfText
#include "door/format.h"
#include "door/input.h"
#include "door/output.h"

namespace krm {

namespace {

constexpr size_t kMaxLineLength = 160;
constexpr int kLinesPerPage = 23;
constexpr char kLineEndMarker = 1;
constexpr char kColourCode = 3;

bool isBreakCharacter(char c) {
  return c == 8 || c == 10 || c == ' ';
}

// A text screen read line by line the way DOS text files are: a line ends at CR, an LF right
// after it is skipped, and Ctrl-Z ends the text.
class ScreenFile {
 public:
  // The stream reads through a buffer of its own: the C library would otherwise ask the
  // system for the file's block size first.
  ScreenFile(std::FILE* f, const std::string& path) : f_(f), path_(path) {
    std::setvbuf(f_, buffer_, _IOFBF, sizeof buffer_);
  }
  ScreenFile(const ScreenFile&) = delete;
  ScreenFile& operator=(const ScreenFile&) = delete;
  ~ScreenFile() {
    if (f_ != nullptr) std::fclose(f_);
  }

  bool atEnd() {
    int c = get();
    if (c == EOF || c == kEndOfText) {
      if (c != EOF) std::ungetc(c, f_);
      return true;
    }
    std::ungetc(c, f_);
    return false;
  }

  std::string nextLine() {
    std::string line;
    for (;;) {
      int c = get();
      if (c == EOF) break;
      if (c == kEndOfText) {
        std::ungetc(c, f_);
        break;
      }
      if (c == '\r') {
        int next = get();
        if (next != '\n' && next != EOF) std::ungetc(next, f_);
        break;
      }
      if (line.size() < kMaxLineLength) line += static_cast<char>(c);
    }
    return line;
  }

  void close() {
    std::FILE* f = f_;
    f_ = nullptr;
    if (std::fclose(f) != 0) throw IoError(errno != 0 ? errno : EIO, "close", path_);
  }

 private:
  int get() {
    errno = 0;
    int c = getc_unlocked(f_);  // the stream is this object's alone
    if (c == EOF && std::ferror(f_)) throw IoError(errno != 0 ? errno : EIO, "read", path_);
    return c;
  }

  std::FILE* f_;
  std::string path_;
  char buffer_[4096];
};

void pollDisplayKeys(Door& door, bool& abort) {
  while (keyWaiting(door) && !door.session.sessionOver && !abort) {
    uint8_t key = readKey(door);
    if (key == 32 || key == 3 || key == 11 || key == 14 || key == 24) abort = true;
    // A pause holds the display until the next key, whatever it is.
    if (key == 19 || key == 'P' || key == 'p') readKey(door);
  }
}

void writeDisplayLine(Door& door, std::string_view piece, bool& abort) {
  if (door.session.sessionOver) {
    abort = true;
    return;
  }
  abort = false;
  if (keyWaiting(door)) pollDisplayKeys(door, abort);
  size_t i = 0;
  while (!door.session.sessionOver && i < piece.size() && !abort) {
    if (piece[i] == kColourCode && i + 1 < piece.size() && piece[i + 1] >= '0' &&
        piece[i + 1] <= '7' && door.session.ansiEnabled) {
      setColour(door, textToInt(piece.substr(i + 1, 1)));
    }
    if (keyWaiting(door)) pollDisplayKeys(door, abort);
    if (piece[i] == kColourCode) {
      i += 2;
      continue;
    }
    // A byte after each key check; in a quiet spell of the link, the bytes up to the next
    // colour code, whose checks would all have said no.
    const size_t end =
        door.term.quietNow() ? std::min(piece.find(kColourCode, i), piece.size()) : i + 1;
    write(door, piece.substr(i, end - i));
    i = end;
  }
}

void showWrappedLine(Door& door, std::string line, bool& abort) {
  abort = false;
  bool hardBreak = !line.empty() && line.back() == kLineEndMarker &&
                   (line.size() == 1 || line[line.size() - 2] != kColourCode);
  if (hardBreak) line.pop_back();
  pollDisplayKeys(door, abort);
  if (line.empty()) newLine(door);
  const int width = screenColumns(door.session.screenWidth);
  while (!door.session.sessionOver && !abort && !line.empty()) {
    int col = 0;
    int limit = width - 1;
    size_t pos = 0;
    while (pos < line.size() && col < limit) {
      char b = line[pos];
      if (b == 8) {
        --col;
      } else if (b == kColourCode) {
        ++pos;  // the code byte travels with it and takes no room
      } else if (b != 10) {
        ++col;
      }
      ++pos;
    }
    size_t savedPos = pos;
    int savedCol = col;
    if (pos < line.size() && col >= limit) {
      // Back to the last break character, but never into a colour code.
      while (pos > 1 && (!isBreakCharacter(line[pos - 1]) || line[pos - 2] == kColourCode)) {
        --col;
        --pos;
      }
      if (pos == 1 && !isBreakCharacter(line[0])) {
        --col;
        pos = 0;
      }
    }
    // Rather than leave half the screen line empty, break hard in the middle of the word.
    if (std::abs(savedCol - col) >= width / 2) pos = savedPos;
    std::string piece = line.substr(0, pos);
    line.erase(0, pos);
    if (!piece.empty() && piece.back() == ' ') piece.pop_back();
    writeDisplayLine(door, piece, abort);
    if (!line.empty() || hardBreak || abort) {
      newLine(door);
    } else {
      writeDisplayLine(door, " ", abort);
    }
  }
}

// Directories open on Linux but are no text screen; they count as missing, as on DOS, and so
// do a FIFO (whose open would wait for a writer) and a device.
std::FILE* openScreenFile(const std::string& path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

void showTextFile(Door& door, const std::string& path) {
  int pageCounter = kLinesPerPage;
  if (door.session.sessionOver) return;
  std::FILE* f = openScreenFile(path);
  if (f == nullptr) {
    writeLine(door, "File not found.");
    newLine(door);
    return;
  }
  ScreenFile file(f, path);
  bool abort = false;
  while (!abort && !door.session.sessionOver && !file.atEnd()) {
    std::string line = file.nextLine();
    // The counter counts file lines, so a line that wraps into several still counts once.
    if (--pageCounter < 1) {
      pausePrompt(door);
      pageCounter = kLinesPerPage;
    }
    if ((line.empty() || line.back() != kLineEndMarker) && line.size() < kMaxLineLength) {
      line += kLineEndMarker;
    }
    showWrappedLine(door, line, abort);
  }
  file.close();
  newLine(door);
}

}  // namespace krm
