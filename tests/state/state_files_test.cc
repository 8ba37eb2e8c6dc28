/*
 * Exercises the state files end to end: reading them, building the images of a save, committing
 * those images, and recovering after a save that stopped part way. Most tests build a world from a
 * seed, turn it into images with saveImages, put these in a GameDir, run one operation, then
 * compare both the bytes and the directory listing. The listing matters as much as the bytes,
 * since a leftover .new file or marker would change what a later recovery does. The crash tests
 * lay out half-finished saves by hand, and the last ones kill a real saving process with SIGKILL.
 */
#include "state/state_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/io_error.h"
#include "state/codecs.h"
#include "support/game_dir.h"

namespace krm {
namespace {

namespace fs = std::filesystem;

// The same size and seed give the same bytes on every run, because the output of std::mt19937 is
// fixed by the standard. Two sizes with one seed share their beginning, which is why makeWorld
// uses a different seed for each file.
std::string patternBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// A world whose every file differs from the world of another seed.
GameState makeWorld(unsigned seed) {
  GameState s;
  // Random bytes go through the decoders, so the state holds what a load of such files would have
  // produced. The offsets of 100, 200 and 300 keep the four files of one world from starting with
  // the same bytes.
  decodePlayersFile(patternBytes(kPlayersFileSize, seed), s);
  decodeShellFile(patternBytes(kShellFileSize, seed + 100), s);
  decodeMessageFile(patternBytes(kMessageFileSize, seed + 200), s);
  decodeMapFile(patternBytes(kMapFileSize, seed + 300), s);
  // Player slots count from 1. Numbers do not overlap between worlds while there are fewer than
  // 100 slots: slot 3 of world 7 is "CMDR 703".
  for (int k = 1; k <= kPlayerSlots; ++k) s.names[k] = "CMDR " + std::to_string(seed * 100 + k);
  // Keeps the day within 1 to 31: seed 5 gives day 6, and seed 31 wraps round to day 1.
  s.turn.day = static_cast<int16_t>(seed % 31 + 1);
  s.turn.resultLog = "Day of world " + std::to_string(seed) + "\r\n";
  for (size_t i = 0; i < s.turn.strikeList.size(); ++i) {
    s.turn.strikeList[i] = static_cast<uint8_t>(seed + i);
  }
  // A pending turn makes saveImages add the three turn files, so these worlds give eight images
  // instead of five.
  s.turn.pending = true;
  return s;
}

// Writes the files directly, not by a commit, so no generation file appears. Tests rely on this to
// tell from the listing whether a commit has begun.
void writeImages(const test::GameDir& dir, const std::vector<FileImage>& images) {
  for (const FileImage& f : images) dir.write(f.name, f.bytes);
}

// Lists one level, with subdirectories included by name. Comparing the whole set catches leftovers
// that no test thought to ask for.
std::set<std::string> listDir(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::set<std::string> namesOf(const std::vector<FileImage>& images) {
  std::set<std::string> names;
  for (const FileImage& f : images) names.insert(f.name);
  return names;
}

// What a directory holds once a commit has begun in it: the files and the generation file
// that every commit replaces first.
std::set<std::string> afterCommit(std::set<std::string> names) {
  names.insert(kGenerationFile);
  return names;
}

// Builds a whole marker: the header line, one name to a line in the given order, then the end
// line, each closed by a bare LF. Tests that need a damaged marker cut this text or put one
// together by hand.
std::string markerFor(const std::vector<std::string>& names) {
  std::string text = std::string(kCommitMarkerHeader) + "\n";
  for (const std::string& n : names) text += n + "\n";
  return text + kCommitMarkerEnd + "\n";
}

// Expects every image's file in dir to hold exactly that image.
void expectFiles(const test::GameDir& dir, const std::vector<FileImage>& images,
                 const std::string& label) {
  for (const FileImage& f : images) {
    // A failed ASSERT leaves this helper but not the test that called it. The bytes are compared
    // inside EXPECT_TRUE so that a mismatch prints the label and file name instead of thousands of
    // binary bytes.
    ASSERT_TRUE(dir.exists(f.name)) << label << ": " << f.name;
    EXPECT_TRUE(dir.read(f.name) == f.bytes) << label << ": " << f.name << " differs";
  }
}

// Hands the exception back by value so that a test can check its code, operation and file
// separately. When nothing is thrown, the failure is recorded and a dummy with code 0 is returned,
// so the caller goes on. Exceptions of other types pass through.
IoError catchIoError(const std::function<void()>& f) {
  try {
    f();
  } catch (const IoError& e) {
    return e;
  }
  ADD_FAILURE() << "no IoError";
  return IoError(0, "", "");
}

// --- reading -------------------------------------------------------------------------------

TEST(ReadFileTest, ReadsEveryByte) {
  test::GameDir dir;
  // The length 6 is given because the literal holds a NUL, at which a plain C string would end.
  // NUL, 0x1A and CR LF are the bytes a text-minded reader would cut or convert.
  const std::string bytes = std::string("a\0b\x1a\r\n", 6) + patternBytes(100000, 9);
  dir.write("result.tnk", bytes);
  EXPECT_EQ(readWholeFile(dir.path(), "result.tnk"), bytes);
  dir.write("empty", "");
  EXPECT_EQ(readWholeFile(dir.path(), "empty"), "");
}

TEST(ReadFileTest, MissingFileIsError2NamingTheFile) {
  test::GameDir dir;
  const IoError e = catchIoError([&] { readWholeFile(dir.path(), "players.tnk"); });
  // Code 2 is ENOENT, the system's own error number. A file that exists but is too short is
  // reported as 100 in the tests below.
  EXPECT_EQ(e.code(), 2);
  EXPECT_EQ(e.operation(), "open");
  EXPECT_EQ(e.file(), "players.tnk");
}

TEST(LoadWorldTest, ReadsEveryWorldFile) {
  test::GameDir dir;
  const GameState world = makeWorld(1);
  writeImages(dir, saveImages(world));
  GameState loaded;
  loadWorld(dir.path(), loaded);
  EXPECT_EQ(loaded.players, world.players);
  EXPECT_EQ(loaded.strikes, world.strikes);
  EXPECT_EQ(loaded.messages, world.messages);
  EXPECT_EQ(loaded.names, world.names);
  EXPECT_EQ(loaded.map, world.map);
}

TEST(LoadWorldTest, DamagedFilesStopTheLoadWithTheRightErrorAndFile) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, int>> damage;  // file, new length (-1 = remove)
    int code;
    const char* file;
  };
  // Rows with one damaged file check the code: one byte under the full size is already too short,
  // so 389 fails where 390 would do. Rows with two damaged files check the order of loading, since
  // the file read first is the one reported. Together they fix it as message, names, shell,
  // players, map. For example, with map.tnk and message.tnk both gone, the error names
  // message.tnk.
  const std::vector<Case> cases = {
      {"players one byte short", {{"players.tnk", 389}}, 100, "players.tnk"},
      {"players empty", {{"players.tnk", 0}}, 100, "players.tnk"},
      {"shell short", {{"shell.tnk", 399}}, 100, "shell.tnk"},
      {"message short", {{"message.tnk", 4149}}, 100, "message.tnk"},
      {"map short", {{"map.tnk", 39999}}, 100, "map.tnk"},
      {"map missing", {{"map.tnk", -1}}, 2, "map.tnk"},
      {"names missing", {{"names.tnk", -1}}, 2, "names.tnk"},
      {"message before map", {{"map.tnk", -1}, {"message.tnk", -1}}, 2, "message.tnk"},
      {"message before names", {{"names.tnk", -1}, {"message.tnk", 10}}, 100, "message.tnk"},
      {"names before shell", {{"shell.tnk", -1}, {"names.tnk", -1}}, 2, "names.tnk"},
      {"shell before players", {{"players.tnk", 1}, {"shell.tnk", 1}}, 100, "shell.tnk"},
      {"players before map", {{"map.tnk", 5}, {"players.tnk", -1}}, 2, "players.tnk"},
  };
  for (const Case& c : cases) {
    test::GameDir dir;
    writeImages(dir, saveImages(makeWorld(2)));
    for (const auto& [file, length] : c.damage) {
      if (length < 0) {
        fs::remove(dir / file);
      } else {
        fs::resize_file(dir / file, static_cast<uintmax_t>(length));
      }
    }
    GameState s;
    const IoError e = catchIoError([&] { loadWorld(dir.path(), s); });
    EXPECT_EQ(e.code(), c.code) << c.label;
    EXPECT_EQ(e.file(), c.file) << c.label;
  }
}

TEST(LoadWorldTest, LongerFilesAreAcceptedAndAnEmptyNamesFileGivesNoNames) {
  test::GameDir dir;
  const GameState world = makeWorld(3);
  // For the files of fixed size, bytes after the last record are ignored. The names file is text,
  // where extra bytes could count as content, so it is emptied separately below.
  for (const FileImage& f : saveImages(world)) dir.write(f.name, f.bytes + "trailing junk");
  dir.write("names.tnk", "");
  GameState loaded;
  // Filled beforehand so that the final loop proves the load clears every slot. With fresh empty
  // names the test would pass even if the load left them alone.
  loaded.names.fill("stale");
  loadWorld(dir.path(), loaded);
  EXPECT_EQ(loaded.players, world.players);
  EXPECT_EQ(loaded.strikes, world.strikes);
  EXPECT_EQ(loaded.messages, world.messages);
  EXPECT_EQ(loaded.map, world.map);
  for (int k = 1; k <= kPlayerSlots; ++k) EXPECT_EQ(loaded.names[k], "") << k;
}

TEST(LoadWorldTest, LoadAndSaveWithoutChangesGivesTheSameFiles) {
  test::GameDir dir;
  // Files as another program might have left them: message bytes beyond each text's length
  // hold leftovers, and players.tnk is longer than its records.
  const std::string players = patternBytes(kPlayersFileSize + 3, 11);
  const std::string shell = patternBytes(kShellFileSize, 12);
  const std::string map = patternBytes(kMapFileSize, 13);
  std::string message = patternBytes(kMessageFileSize, 14);
  // Sets the length byte, the third of each 83-byte record, to a value from 0 to 80, since random
  // bytes could exceed the 80 bytes of text that fit. Record index 11 gets 77, and index 12 gets
  // 84 % 81 = 3.
  for (int k = 0; k < kMessageSlots; ++k) message[83 * k + 2] = static_cast<char>(k * 7 % 81);
  // The blank lines belong to the check: a save that dropped or moved them would change the bytes
  // and put later names in other places.
  const std::string names = "ALICE\r\n\r\nBOB\r\n\r\n\r\n\r\n\r\n\r\n\r\nZED\r\n";
  dir.write("players.tnk", players);
  dir.write("shell.tnk", shell);
  dir.write("map.tnk", map);
  dir.write("message.tnk", message);
  dir.write("names.tnk", names);

  GameState s;
  loadWorld(dir.path(), s);
  commitFiles(dir.path(), saveImages(s));

  // The three extra bytes are gone after the save, because it writes the records and nothing more.
  EXPECT_TRUE(dir.read("players.tnk") == players.substr(0, kPlayersFileSize));
  EXPECT_TRUE(dir.read("shell.tnk") == shell);
  EXPECT_TRUE(dir.read("map.tnk") == map);
  EXPECT_EQ(dir.read("names.tnk"), names);
  const std::string saved = dir.read("message.tnk");
  ASSERT_EQ(saved.size(), kMessageFileSize);
  for (int k = 0; k < kMessageSlots; ++k) {
    const size_t at = 83 * k;
    const size_t length = std::min<size_t>(static_cast<uint8_t>(message[at + 2]), 80);
    // Compares the two leading bytes, the length byte and the text in use. The rest of a record
    // may change in a save. At index 1 the length is 7, so 10 bytes from offset 83 must match.
    EXPECT_EQ(saved.substr(at, 3 + length), message.substr(at, 3 + length)) << "record " << k + 1;
  }
}

// Other tests index into this order, with players.tnk at 3 and map.tnk at 4, so a change of order
// here must be carried through to them.
TEST(SaveImagesTest, WorldFilesInSaveOrderThenThePendingTurnsFiles) {
  GameState s = makeWorld(4);
  s.turn.pending = false;
  std::vector<std::string> names;
  for (const FileImage& f : saveImages(s)) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"message.tnk", "names.tnk", "shell.tnk", "players.tnk",
                                             "map.tnk"}));

  s.turn.pending = true;
  const std::vector<FileImage> images = saveImages(s);
  ASSERT_EQ(images.size(), 8u);
  EXPECT_EQ(images[5].name, "date.tnk");
  EXPECT_EQ(images[5].bytes, encodeDateFile(s.turn.day));
  EXPECT_EQ(images[6].name, "result.tnk");
  EXPECT_EQ(images[6].bytes, s.turn.resultLog);
  EXPECT_EQ(images[7].name, "result2.tnk");
  ASSERT_EQ(images[7].bytes.size(), kStrikeListFileSize);
  for (size_t i = 0; i < kStrikeListFileSize; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(images[7].bytes[i]), s.turn.strikeList[i]) << i;
  }
}

TEST(TurnFilesTest, StoredDayAndStrikeList) {
  test::GameDir dir;
  const GameState world = makeWorld(5);
  writeImages(dir, saveImages(world));
  EXPECT_EQ(readStoredDay(dir.path()), world.turn.day);
  EXPECT_EQ(readStrikeList(dir.path()), world.turn.strikeList);

  // The day is the first two bytes, low byte first: 07 00 gives 7, and "junk" is ignored. Without
  // the explicit length the literal would end at its NUL, leaving one byte, which is an error.
  dir.write("date.tnk", std::string("\x07\x00junk", 6));
  EXPECT_EQ(readStoredDay(dir.path()), 7);
}

TEST(TurnFilesTest, ShortOrMissingTurnFilesAreErrors) {
  struct Case {
    const char* file;
    std::string bytes;  // written unless removed
    bool remove;
    int code;
  };
  const std::vector<Case> cases = {
      {"date.tnk", "\x05", false, 100}, {"date.tnk", "", false, 100},
      {"date.tnk", "", true, 2},        {"result2.tnk", std::string(79, '\0'), false, 100},
      {"result2.tnk", "", true, 2},
  };
  for (const Case& c : cases) {
    test::GameDir dir;
    writeImages(dir, saveImages(makeWorld(6)));
    if (c.remove) {
      fs::remove(dir / c.file);
    } else {
      dir.write(c.file, c.bytes);
    }
    const IoError e = catchIoError([&] {
      // Converted to std::string so that the text is compared; two const char pointers would be
      // compared by address.
      if (std::string(c.file) == "date.tnk") {
        readStoredDay(dir.path());
      } else {
        readStrikeList(dir.path());
      }
    });
    EXPECT_EQ(e.code(), c.code) << c.file;
    EXPECT_EQ(e.file(), c.file);
  }
}

// --- the commit ----------------------------------------------------------------------------

TEST(CommitTest, ReplacesEveryFileAndLeavesNothingElse) {
  test::GameDir dir;
  const std::vector<FileImage> oldImages = saveImages(makeWorld(7));
  writeImages(dir, oldImages);
  dir.write("tankcfg.cfg", "1{x}\r\n");
  const std::vector<FileImage> newImages = saveImages(makeWorld(8));
  commitFiles(dir.path(), newImages);
  expectFiles(dir, newImages, "after commit");
  // The generation file is the one addition allowed. The settings file, which is no part of the
  // state, must still be there, and every .new file and marker must be gone.
  std::set<std::string> expected = afterCommit(namesOf(newImages));
  expected.insert("tankcfg.cfg");
  EXPECT_EQ(listDir(dir.path()), expected);
}

TEST(CommitTest, CreatesFilesThatDidNotExist) {
  test::GameDir dir;
  const std::vector<FileImage> images = saveImages(makeWorld(9));
  commitFiles(dir.path(), images);
  expectFiles(dir, images, "fresh directory");
  EXPECT_EQ(listDir(dir.path()), afterCommit(namesOf(images)));
}

TEST(CommitTest, WritesEachFileAnewInsteadOfThroughOtherLinks) {
  test::GameDir dir;
  writeImages(dir, saveImages(makeWorld(10)));
  const std::string before = dir.read("players.tnk");
  // Both names now lead to the same inode. Writing into players.tnk in place would change
  // backup.bin too, while renaming a new file over it leaves the linked one as it was.
  fs::create_hard_link(dir / "players.tnk", dir / "backup.bin");
  commitFiles(dir.path(), saveImages(makeWorld(11)));
  EXPECT_TRUE(dir.read("backup.bin") == before);
  EXPECT_FALSE(dir.read("players.tnk") == before);
}

// A sysop's chmod 600 message.tnk, or a group set for the BBS's user, outlives every save; a
// file that did not exist yet gets what the umask gives.
TEST(CommitTest, EachFileKeepsTheModeOwnerAndGroupOfTheFileItReplaces) {
  test::GameDir dir;
  writeImages(dir, saveImages(makeWorld(12)));
  fs::remove(dir / "result2.tnk");
  struct Case {
    const char* name;
    mode_t mode;
  };
  // Several of these modes hold bits that the umask of 027 set below would strip: 0664 would come
  // out as 0640 and 0604 as 0600. They can survive only if the commit sets the mode explicitly.
  // The read-only 0444 shows that the old file need not be writable, as a rename needs rights on
  // the directory.
  const Case cases[] = {{"message.tnk", 0600}, {"players.tnk", 0640}, {"map.tnk", 0664},
                        {"names.tnk", 0444},   {"shell.tnk", 0660},   {"date.tnk", 0604}};
  for (const Case& c : cases) ASSERT_EQ(chmod((dir / c.name).c_str(), c.mode), 0) << c.name;
  // Another owner and group where the test may set them: root may give any, others only a
  // group they belong to.
  const bool root = geteuid() == 0;
  gid_t group = getegid();
  if (root) {
    group = 4321;
  } else {
    // Takes the last supplementary group that differs from the effective one. If there is none, or
    // getgroups fails and returns -1, group stays the effective one and the chown below asks for
    // no change.
    gid_t groups[64];
    const int n = getgroups(64, groups);
    for (int k = 0; k < n; ++k) {
      if (groups[k] != getegid()) group = groups[k];
    }
  }
  const uid_t owner = root ? 1234 : geteuid();
  ASSERT_EQ(chown((dir / "players.tnk").c_str(), owner, group), 0);

  // The umask belongs to the whole process, so it is put back right after the commit, before any
  // check can leave the test.
  const mode_t oldMask = umask(027);
  commitFiles(dir.path(), saveImages(makeWorld(13)));
  umask(oldMask);

  auto statOf = [&](const char* name) {
    struct stat st {};
    EXPECT_EQ(lstat((dir / name).c_str(), &st), 0) << name;
    return st;
  };
  for (const Case& c : cases) {
    // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(statOf(c.name).st_mode & 07777, c.mode) << c.name;
  }
  EXPECT_EQ(statOf("players.tnk").st_gid, group);
  EXPECT_EQ(statOf("players.tnk").st_uid, owner);
  // result2.tnk was removed above, so there is no mode to copy: 0666 without the bits of 027 is
  // 0640.
  EXPECT_EQ(statOf("result2.tnk").st_mode & 07777, 0640u) << "a new file gets 0666 less the umask";
}

TEST(CommitTest, RefusesNamesOutsideTheStateWithoutWritingAnything) {
  // Two of the lists start with a good name, so a commit that checked names one at a time while
  // writing would already have touched a file. A name given twice is refused as well.
  const std::vector<std::vector<FileImage>> cases = {
      {{"players.tnk", "x"}, {"../escape.tnk", "y"}},
      {{"tankcfg.cfg", "1{x}"}},
      {{"/tmp/abs.tnk", "z"}},
      {{"shell.tnk", "a"}, {"shell.tnk", "b"}},
      {{"commit.tnk", "c"}},
  };
  for (const auto& images : cases) {
    test::GameDir dir;
    writeImages(dir, saveImages(makeWorld(12)));
    const std::set<std::string> before = listDir(dir.path());
    const std::string players = dir.read("players.tnk");
    EXPECT_THROW(commitFiles(dir.path(), images), std::invalid_argument) << images.back().name;
    // The listing taken before has no generation file, so this also shows that the names are
    // checked before the commit replaces that file.
    EXPECT_EQ(listDir(dir.path()), before) << images.back().name;
    EXPECT_TRUE(dir.read("players.tnk") == players);
  }
}

// The directory at each moment of a save that a crash can freeze; recovery must give either
// the whole old state or the whole new one.
TEST(CommitTest, RecoveryAfterACrashAtAnyStepGivesOldOrNewStateWhole) {
  enum Outcome { kOld, kNew };
  struct Case {
    const char* label;
    int newFilesWritten;  // how many NAME.new files exist (in save order)
    int newFilePartial;   // bytes of the next NAME.new (-1: none)
    int tempMarker;       // 0 none, 1 partial, 2 whole
    bool marker;          // the marker is in place
    int renamed;          // how many NAME.new were renamed over NAME
    Outcome outcome;
  };
  // The outcome turns on one thing, whether the marker is in place under its final name. Before
  // that the old files are all untouched and the new ones are dropped; after it every new file is
  // complete and the renames can be finished. With five files renamed, the world files are new
  // already and recovery still has to move the date and the two result files.
  const std::vector<Case> cases = {
      {"nothing written yet", 0, -1, 0, false, 0, kOld},
      {"first new file half written", 0, 100, 0, false, 0, kOld},
      {"some new files written", 3, 10, 0, false, 0, kOld},
      {"all new files written", 8, -1, 0, false, 0, kOld},
      {"temporary marker half written", 8, -1, 1, false, 0, kOld},
      {"temporary marker whole", 8, -1, 2, false, 0, kOld},
      {"marker in place", 8, -1, 0, true, 0, kNew},
      {"one file renamed", 8, -1, 0, true, 1, kNew},
      {"five files renamed", 8, -1, 0, true, 5, kNew},
      {"all files renamed", 8, -1, 0, true, 8, kNew},
  };
  const std::vector<FileImage> oldImages = saveImages(makeWorld(13));
  const std::vector<FileImage> newImages = saveImages(makeWorld(14));
  std::vector<std::string> names;
  for (const FileImage& f : newImages) names.push_back(f.name);

  for (const Case& c : cases) {
    test::GameDir dir;
    writeImages(dir, oldImages);
    for (int i = 0; i < c.newFilesWritten; ++i) {
      dir.write(newImages[i].name + ".new", newImages[i].bytes);
    }
    if (c.newFilePartial >= 0) {
      // The partial file is the next one in save order: with three files written, index 3 is
      // players.tnk, which gets its first 10 bytes.
      const FileImage& f = newImages[c.newFilesWritten];
      dir.write(f.name + ".new", f.bytes.substr(0, c.newFilePartial));
    }
    if (c.tempMarker > 0) {
      const std::string text = markerFor(names);
      // Even a whole temporary marker counts for nothing, because its rename to the final name is
      // the step that commits the save.
      dir.write(kCommitMarkerTemp, c.tempMarker == 2 ? text : text.substr(0, text.size() / 2));
    }
    // The marker lists all eight names even when some were renamed already, as it would after a
    // real crash, since it is written once before the first rename.
    if (c.marker) dir.write(kCommitMarker, markerFor(names));
    for (int i = 0; i < c.renamed; ++i) {
      fs::rename(dir / (names[i] + ".new"), dir / names[i]);
    }

    recoverCommit(dir.path());

    expectFiles(dir, c.outcome == kNew ? newImages : oldImages, c.label);
    EXPECT_EQ(listDir(dir.path()), namesOf(newImages)) << c.label;
  }
}

TEST(CommitTest, RecoveryWithNothingToDoChangesNothing) {
  test::GameDir dir;
  const std::vector<FileImage> images = saveImages(makeWorld(15));
  writeImages(dir, images);
  recoverCommit(dir.path());
  // The second call runs on what the first one left, so recovery must be harmless to repeat.
  recoverCommit(dir.path());
  expectFiles(dir, images, "untouched");
  EXPECT_EQ(listDir(dir.path()), namesOf(images));
}

TEST(CommitTest, MarkerWhoseNewFileIsGoneFinishesTheRest) {
  test::GameDir dir;
  writeImages(dir, saveImages(makeWorld(16)));
  dir.write("players.tnk", "already renamed players");
  dir.write("shell.tnk.new", "new shell");
  // players.tnk is listed but has no .new file, which recovery must read as already renamed. If it
  // took this for an error, a crash between two renames could never be completed.
  dir.write(kCommitMarker, markerFor({"players.tnk", "shell.tnk"}));
  recoverCommit(dir.path());
  EXPECT_EQ(dir.read("players.tnk"), "already renamed players");
  EXPECT_EQ(dir.read("shell.tnk"), "new shell");
  EXPECT_FALSE(dir.exists(kCommitMarker));
  EXPECT_FALSE(dir.exists("shell.tnk.new"));
}

TEST(CommitTest, StrayNewFilesBesidesACompleteMarkerAreDropped) {
  test::GameDir dir;
  const std::vector<FileImage> images = saveImages(makeWorld(17));
  writeImages(dir, images);
  dir.write("shell.tnk.new", "new shell");
  dir.write("map.tnk.new", "not listed");
  // The marker decides file by file: shell.tnk.new is listed and moved into place, while
  // map.tnk.new is not listed and is deleted, leaving the old map.
  dir.write(kCommitMarker, markerFor({"shell.tnk"}));
  recoverCommit(dir.path());
  EXPECT_EQ(dir.read("shell.tnk"), "new shell");
  EXPECT_TRUE(dir.read("map.tnk") == images[4].bytes);
  EXPECT_EQ(listDir(dir.path()), namesOf(images));
}

// A marker is read from the disk; one that is not whole and ours must not move any file.
TEST(CommitTest, DamagedOrForeignMarkersAreNotFollowed) {
  struct Case {
    const char* label;
    std::string marker;
  };
  const std::string header = std::string(kCommitMarkerHeader) + "\n";
  const std::string end = std::string(kCommitMarkerEnd) + "\n";
  // Most of these markers list players.tnk first, a name that would be valid alone. Code that
  // renamed as it read would replace that file before it met the bad line, so the whole marker has
  // to be checked before the first rename.
  const std::vector<Case> cases = {
      {"names a path outside", header + "players.tnk\n../x\n" + end},
      {"names an absolute path", header + "players.tnk\n/tmp/x\n" + end},
      {"names another file", header + "players.tnk\ntankcfg.cfg\n" + end},
      {"names a subdirectory", header + "players.tnk\nsub/players.tnk\n" + end},
      {"cut before its end line", header + "players.tnk\nshell.tnk\n"},
      {"cut inside a name", header + "players.tnk\nshe"},
      {"cut inside its end line", header + "players.tnk\n" + end.substr(0, 2)},
      {"empty", ""},
      {"no header", "players.tnk\n" + end},
      {"no names", header + end},
      {"a name twice", header + "players.tnk\nplayers.tnk\n" + end},
      {"something after the end line", header + "players.tnk\n" + end + "shell.tnk\n"},
      {"CR LF line ends", std::string(kCommitMarkerHeader) + "\r\nplayers.tnk\r\nend\r\n"},
      {"a name with a blank", header + "players.tnk \n" + end},
      {"far too long", header + std::string(10000, 'p') + "\n" + end},
  };
  for (const Case& c : cases) {
    // The game directory sits inside a parent that holds "x", so "../x" would reach it.
    test::GameDir parent;
    const fs::path game = parent / "game";
    fs::create_directory(game);
    parent.write("x", "outside");
    parent.write("x.new", "outside replaced");
    fs::create_directory(game / "sub");
    const std::vector<FileImage> images = saveImages(makeWorld(18));
    for (const FileImage& f : images) {
      // The temporary stream is destroyed at the end of the statement, which flushes and closes
      // the file before recoverCommit looks at it.
      std::ofstream(game / f.name, std::ios::binary) << f.bytes;
    }
    // Gives a wrongly accepted marker something to move. Without this file, players.tnk would stay
    // the same whether or not the marker was followed.
    std::ofstream(game / "players.tnk.new", std::ios::binary) << "new players";
    std::ofstream(game / "tankcfg.cfg.new", std::ios::binary) << "new settings";
    std::ofstream(game / kCommitMarker, std::ios::binary) << c.marker;

    recoverCommit(game);

    EXPECT_EQ(parent.read("x"), "outside") << c.label;
    EXPECT_EQ(parent.read("x.new"), "outside replaced") << c.label;
    std::ifstream in(game / "players.tnk", std::ios::binary);
    const std::string players((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(players == images[3].bytes) << c.label << ": players.tnk was replaced";
    EXPECT_FALSE(fs::exists(game / kCommitMarker)) << c.label;
    EXPECT_FALSE(fs::exists(game / "players.tnk.new")) << c.label;
    // Only the state's own .new files are ever removed.
    EXPECT_TRUE(fs::exists(game / "tankcfg.cfg.new")) << c.label;
  }
}

TEST(CommitTest, StrayNewFilesWithoutAMarkerAreDroppedAndTheOldStateKept) {
  test::GameDir dir;
  const std::vector<FileImage> images = saveImages(makeWorld(19));
  writeImages(dir, images);
  for (const char* name : kStateFileNames) dir.write(std::string(name) + ".new", "stray");
  // This temporary marker is whole and names a file whose .new exists, yet it must be dropped like
  // the rest because it never got its final name.
  dir.write(kCommitMarkerTemp, markerFor({"players.tnk"}));
  recoverCommit(dir.path());
  expectFiles(dir, images, "old state");
  EXPECT_EQ(listDir(dir.path()), namesOf(images));
}

TEST(CommitTest, AStaleMarkerCannotClaimTheNextSavesFiles) {
  test::GameDir dir;
  writeImages(dir, saveImages(makeWorld(20)));
  // A save that was interrupted after its marker, and never recovered.
  dir.write("players.tnk.new", "players of the interrupted save");
  dir.write(kCommitMarker, markerFor({"players.tnk"}));
  // The commit has to finish the interrupted save before it starts its own. If it first cleared
  // the .new files or replaced the marker, the players of a save that had already been committed
  // would be lost.
  commitFiles(dir.path(), {{"shell.tnk", "next shell"}});
  EXPECT_EQ(dir.read("players.tnk"), "players of the interrupted save");
  EXPECT_EQ(dir.read("shell.tnk"), "next shell");
  EXPECT_FALSE(dir.exists(kCommitMarker));
  EXPECT_FALSE(dir.exists("players.tnk.new"));
}

TEST(CommitTest, ASaveThatFailsPartWayLeavesTheOldFiles) {
  test::GameDir dir;
  const std::vector<FileImage> oldImages = saveImages(makeWorld(21));
  writeImages(dir, oldImages);
  // map.tnk.new cannot be created: a directory with a file in it stands in its place.
  fs::create_directory(dir / "map.tnk.new");
  dir.write("map.tnk.new/keep", "");
  // map.tnk is fifth in save order, so four new files are already on the disk when this error
  // comes. They must be removed again, as the listing below checks.
  const IoError e = catchIoError([&] { commitFiles(dir.path(), saveImages(makeWorld(22))); });
  EXPECT_EQ(e.file(), "map.tnk.new");
  expectFiles(dir, oldImages, "after the failed save");
  // The generation file is there although the save failed, because it is replaced before any state
  // file is written. The blocking directory stays because it is not empty.
  std::set<std::string> expected = afterCommit(namesOf(oldImages));
  expected.insert("map.tnk.new");
  EXPECT_EQ(listDir(dir.path()), expected);
}

// A full disk: the size limit makes the write of the map's new file fail half way, after the
// smaller files were written whole.
TEST(CommitTest, ADiskFullPartWayLeavesTheOldFiles) {
  test::GameDir dir;
  const std::vector<FileImage> oldImages = saveImages(makeWorld(23));
  writeImages(dir, oldImages);
  const std::vector<FileImage> newImages = saveImages(makeWorld(24));

  // The size limit cannot be raised again without privilege and would bind every later test, so it
  // is set in a child process. The child reports by exit status, since a failed expectation
  // recorded there would not reach the parent.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process. With the signal ignored, the write that passes the
    // limit fails with EFBIG, which the commit can report as an error.
    signal(SIGXFSZ, SIG_IGN);
    // 20000 bytes lets message.tnk with its 4150 bytes through and stops map.tnk, which needs
    // 40000, half way.
    const rlimit limit{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      commitFiles(dir.path(), newImages);
    } catch (const IoError& e) {
      // _exit ends the child without running the exit handlers or flushing the buffers it
      // inherited from the test program.
      _exit(e.code() == EFBIG && e.file() == "map.tnk.new" ? 0 : 3);
    } catch (...) {
      _exit(4);
    }
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: other error, 4: other exception, 5: no error";
  expectFiles(dir, oldImages, "after the failed save");
  EXPECT_EQ(listDir(dir.path()), afterCommit(namesOf(oldImages)));
}

// Runs save(i) for i = 0, 1, 2... in a child process and kills it with SIGKILL somewhere inside
// one of the saves after the first one to three (by round), at a moment that gen picks.
void killDuringSaves(const std::function<void(int)>& save, int round, std::mt19937& gen) {
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(progress[0]);
    try {
      // The loop has no end of its own: the child stops when it is killed, or exits with 1 if a
      // save or the progress write fails. It never returns into the test code.
      for (int i = 0;; ++i) {
        save(i);
        if (write(progress[1], "s", 1) != 1) _exit(1);
      }
    } catch (...) {
      _exit(1);
    }
  }
  // With the parent's copy of the write end closed, a child that dies early makes the read below
  // return 0 and fail the assertion, instead of blocking for ever.
  close(progress[1]);
  char c;
  for (int i = 0; i < 1 + round % 3; ++i) ASSERT_EQ(read(progress[0], &c, 1), 1);
  // The average time of the saves completed so far, with the start of the child included. In round
  // 5 the parent waits for 1 + 5 % 3 = 3 saves; if they took 6 ms, one save counts as 2 ms, and a
  // pick of 50 sleeps for 1 ms before the kill.
  const auto oneSave = (std::chrono::steady_clock::now() - started) / (1 + round % 3);
  std::this_thread::sleep_for(oneSave * static_cast<int>(gen() % 100) / 100);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(progress[0]);
  // A child that exited by itself was not interrupted in a save, so the round would prove nothing.
  // This and the other assertions leave only the helper, so callers must check HasFatalFailure.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process failed on its own";
}

// A visit killed at any moment of its save: after recovery the directory holds one save's
// files, never a mix.
TEST(CommitTest, KillNineDuringOneFileSavesLeavesTheOldOrTheNewFileWhole) {
  const std::vector<FileImage> a = saveImages(makeWorld(27));
  const std::vector<FileImage> b = saveImages(makeWorld(28));
  const std::vector<FileImage> onlyPlayersA = {a[3]};
  const std::vector<FileImage> onlyPlayersB = {b[3]};
  std::mt19937 gen(78);
  for (int round = 0; round < 20; ++round) {
    test::GameDir dir;
    writeImages(dir, a);
    // The directory starts with state a, so the first save writes b and they alternate from there.
    // Each save thus changes the contents, and a torn one could be seen.
    killDuringSaves(
        [&](int i) { commitFiles(dir.path(), i % 2 == 0 ? onlyPlayersB : onlyPlayersA); }, round,
        gen);
    if (HasFatalFailure()) return;

    recoverCommit(dir.path());
    // At least one save completed before the kill, so the generation file must exist, while no
    // .new file or marker may be left.
    EXPECT_EQ(listDir(dir.path()), afterCommit(namesOf(a))) << "round " << round;
    const std::string players = dir.read("players.tnk");
    EXPECT_TRUE(players == a[3].bytes || players == b[3].bytes) << "round " << round;
    std::vector<FileImage> others(a.begin(), a.end());
    // Index 3 is players.tnk, the one file these saves touch. The other seven must still be those
    // of a.
    others.erase(others.begin() + 3);
    expectFiles(dir, others, "round " + std::to_string(round));
  }
}

TEST(CommitTest, KillNineDuringSavesNeverMixesTwoStates) {
  const std::vector<FileImage> a = saveImages(makeWorld(25));
  const std::vector<FileImage> b = saveImages(makeWorld(26));
  std::mt19937 gen(77);
  for (int round = 0; round < 20; ++round) {
    test::GameDir dir;
    writeImages(dir, a);
    // Let a few saves complete, then kill somewhere inside one of the next ones.
    killDuringSaves([&](int i) { commitFiles(dir.path(), i % 2 == 0 ? b : a); }, round, gen);
    if (HasFatalFailure()) return;

    recoverCommit(dir.path());
    EXPECT_EQ(listDir(dir.path()), afterCommit(namesOf(a))) << "round " << round;
    // players.tnk decides which state is expected, and then all eight files must belong to it. If
    // it matches neither state, b is expected and the comparison fails, so a torn players.tnk is
    // caught too.
    const bool isA = dir.read("players.tnk") == a[3].bytes;
    expectFiles(dir, isA ? a : b, "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace krm
