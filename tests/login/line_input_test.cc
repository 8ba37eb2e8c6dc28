/*
 * Feeds bytes one at a time to a LineInput and checks the text it gathers, the echo it returns and
 * whether the line has ended. start() opens an entry with its limit and masking, but a half-read
 * line end or escape sequence outlives it, which is why the last test keeps one object for several
 * entries.
 */
#include "login/line_input.h"

#include <gtest/gtest.h>

#include <string>

namespace krm::login {
namespace {

struct Typed {
  std::string text;
  std::string echo;
  bool done = false;
};

// Does not call start(), so that a test can carry the state of one entry into the next.
Typed type(LineInput& in, const std::string& bytes) {
  Typed t;
  for (char c : bytes) t.echo += in.feed(static_cast<uint8_t>(c));
  t.text = in.text();
  t.done = in.done();
  return t;
}

struct EntryCase {
  const char* what;
  std::string bytes;
  size_t limit;
  bool masked;
  std::string text;
  std::string echo;
  bool done;
};

TEST(LineInput, TakesPrintablesErasesAndDropsEverythingElseUnseen) {
  // An erased character is echoed as backspace, blank, backspace: "Rexx" less two is "Re", and y
  // makes "Rey". Some literals are split because a hex escape takes in all hex digits that follow:
  // \x15 before "cd" would otherwise swallow both letters.
  const EntryCase cases[] = {
      {"plain", "Rex\r", 20, false, "Rex", "Rex\r\n", true},
      {"DEL and Backspace erase", std::string("Rexx\x7f\x08y\r"), 20, false, "Rey",
       "Rexx\b \b\b \by\r\n", true},
      {"erasing an empty entry echoes nothing", "\x7f\x08\r", 20, false, "", "\r\n", true},
      {"Ctrl-U and Ctrl-X erase the entry",
       "ab\x15"
       "cd\x18"
       "e\r",
       20, false, "e", "ab\b \b\b \bcd\b \b\b \be\r\n", true},
      {"arrow keys and function keys are dropped", "a\x1b[A\x1b[1;5Cb\x1bOPc\x1bxd\r", 20, false,
       "abcd", "abcd\r\n", true},
      {"control bytes and high bytes are dropped",
       std::string("a\x01\x07\x09\x80\xff\x9b"
                   "b\r"),
       20, false, "ab", "ab\r\n", true},
      {"keys beyond the limit are dropped", "abcdef\r", 3, false, "abc", "abc\r\n", true},
      {"a masked entry echoes stars", "pa\x7fss\r", 20, true, "pss", "**\b \b**\r\n", true},
      {"LF ends a line too", "x\n", 20, false, "x", "x\r\n", true},
      {"no line end, no entry yet", "abc", 20, false, "abc", "abc", false},
      {"a sequence cut at the line end stays unseen", "a\x1b[12", 20, false, "a", "a", false},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    LineInput in;
    in.start(c.limit, c.masked);
    const Typed t = type(in, c.bytes);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.echo, c.echo);
    EXPECT_EQ(t.done, c.done);
  }
}

TEST(LineInput, ACrLfOrCrNulIsOneLineEndAndEscapesCarryOver) {
  LineInput in;
  in.start(20, false);
  EXPECT_EQ(type(in, "one\r").text, "one");
  in.start(20, false);
  // The length is given because a string built from the bare literal would end at the NUL.
  Typed t = type(in, std::string("\n\0two\r", 6));  // the LF and the NUL end nothing
  EXPECT_EQ(t.text, "two");
  EXPECT_TRUE(t.done);
  in.start(20, false);
  EXPECT_EQ(type(in, "\r").text, "");  // but a second CR is an empty line
  in.start(20, false);
  type(in, "\x1b[");
  EXPECT_EQ(in.done(), false);
  in.start(20, false);  // the sequence began in the last entry and ends in this one
  // Had start() forgotten the open sequence, the text would be "5~ok".
  t = type(in, "5~ok\r");
  EXPECT_EQ(t.text, "ok");
  EXPECT_EQ(t.echo, "ok\r\n");
}

}  // namespace
}  // namespace krm::login
