// The generation stamp of the state files: current until any of them is replaced, made or
// removed, whatever the new file's size, time or inode number would be.
#include "state/generation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/io_error.h"
#include "base/regular_file.h"
#include "state/state_files.h"
#include "state/visit_locks.h"
#include "support/game_dir.h"

namespace krm {
namespace {

using test::GameDir;

// Gives each state file 40 bytes of x. All of them exist before a stamp is taken, so a later
// difference comes from the change under test.
void writeAllFiles(const GameDir& dir) {
  for (const char* name : kStateFileNames) dir.write(name, std::string(40, 'x'));
}

struct ChangeCase {
  const char* name;
  std::function<void(const GameDir&)> change;
  bool stillCurrent;
  bool noCommitSeen;  // what the one look at the generation file says
};

class StampChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(StampChange, TellsWhetherAnotherProgramCommitted) {
  GameDir dir;
  writeAllFiles(dir);
  dir.write("krm.log", "a visit\n");
  const GenerationStamp stamp = GenerationStamp::take(dir.path());
  ASSERT_TRUE(stamp.current(dir.path()));
  ASSERT_TRUE(stamp.noCommitSince(dir.path()));
  GetParam().change(dir);
  EXPECT_EQ(stamp.current(dir.path()), GetParam().stillCurrent);
  EXPECT_EQ(stamp.noCommitSince(dir.path()), GetParam().noCommitSeen);
}

// A visit stamps the files its load just read through the load's own descriptors: the stamp
// must tell every change as one that opened the files itself.
TEST_P(StampChange, TellsTheSameThroughTheDescriptorsOfALoad) {
  GameDir dir;
  writeAllFiles(dir);
  dir.write("krm.log", "a visit\n");
  OpenedStateFiles opened;
  for (size_t i = 0; i + 1 < kStateFileNames.size(); ++i) {  // result2.tnk stamped by name
    struct stat status {};
    opened.fds[i] = openRegularFile(dir / kStateFileNames[i], 0, &status);
    ASSERT_GE(opened.fds[i], 0);
    opened.ids[i] = {status.st_dev, status.st_ino};
  }
  const GenerationStamp stamp = GenerationStamp::take(dir.path(), &opened);
  for (const int fd : opened.fds) EXPECT_EQ(fd, -1) << "the stamp takes the descriptors over";
  ASSERT_TRUE(stamp.current(dir.path()));
  GetParam().change(dir);
  EXPECT_EQ(stamp.current(dir.path()), GetParam().stillCurrent);
  EXPECT_EQ(stamp.noCommitSince(dir.path()), GetParam().noCommitSeen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampChange,
    ::testing::Values(
        ChangeCase{"NothingDone", [](const GameDir&) {}, true, true},
        ChangeCase{"FilesOutsideTheStateAppended",
                   [](const GameDir& d) { d.write("krm.log", "a visit\nanother\n"); }, true, true},
        // The same bytes, the same size, within the same tick of the file clock: only
        // the inode tells, and the stamp keeps the old one from being used again.
        ChangeCase{"SameBytesCommittedAgain",
                   [](const GameDir& d) {
                     commitFiles(d.path(), {{kPlayersFile, std::string(40, 'x')}});
                   },
                   false, false},
        ChangeCase{"TurnFileCommitted",
                   [](const GameDir& d) {
                     commitFiles(d.path(), {{kDateFile, "15"}});
                   },
                   false, false},
        ChangeCase{
            "SeveralFilesCommitted",
            [](const GameDir& d) {
              commitFiles(d.path(), {{kDateFile, "16"}, {kStrikeListFile, std::string(80, 'y')}});
            },
            false, false},
        // A commit that fails before its first rename changes no state file, but
        // a look without the lock cannot tell that from one under way.
        ChangeCase{"CommitThatFailedOnItsFirstFile",
                   [](const GameDir& d) {
                     std::filesystem::create_directory(d / "players.tnk.new");
                     std::filesystem::create_directory(d / "players.tnk.new" / "x");
                     EXPECT_THROW(commitFiles(d.path(), {{kPlayersFile, std::string(40, 'z')},
                                                         {kDateFile, "17"}}),
                                  IoError);
                   },
                   false, false},
        // Written otherwise than by a commit: only the whole stamp sees it.
        ChangeCase{"FileRemoved", [](const GameDir& d) { ::unlink((d / kResultFile).c_str()); },
                   false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A stamp also covers absence: taken without the result file it is current, and it stops being so
// once the file appears.
TEST(GenerationStamp, AMissingFileThatAppearsIsAChange) {
  GameDir dir;
  writeAllFiles(dir);
  ::unlink((dir / kResultFile).c_str());
  const GenerationStamp stamp = GenerationStamp::take(dir.path());
  EXPECT_TRUE(stamp.current(dir.path()));
  dir.write(kResultFile, "");
  EXPECT_FALSE(stamp.current(dir.path()));
}

// Moving hands over what was recorded: second answers as first did, while first falls back to the
// answer of a default-made stamp, false, although no file changed.
TEST(GenerationStamp, AnEmptyOrMovedFromStampIsNeverCurrent) {
  GameDir dir;
  writeAllFiles(dir);
  EXPECT_FALSE(GenerationStamp().current(dir.path()));
  GenerationStamp first = GenerationStamp::take(dir.path());
  GenerationStamp second = std::move(first);
  EXPECT_TRUE(second.current(dir.path()));
  EXPECT_FALSE(first.current(dir.path()));  // NOLINT(bugprone-use-after-move): the point
}

// Each LockFile object counts as a holder of its own, even inside one process, so several visits
// can be played without forking.
TEST(VisitLocks, APresentVisitAndAWaiterAreSeenByOthersOnly) {
  GameDir dir;
  EXPECT_FALSE(visitInGame(dir.path()));
  {
    LockFile presence(dir.path(), kPresenceFile);
    presence.holdShared();
    LockFile second(dir.path(), kPresenceFile);
    second.holdShared();  // any number of visits at once
    EXPECT_TRUE(visitInGame(dir.path()));
    // second still holds its shared lock, so giving up this one must not end the presence.
    presence.release();
    EXPECT_TRUE(visitInGame(dir.path()));
  }
  // second was never released by hand; leaving the block destroyed it, and that gave up its lock.
  EXPECT_FALSE(visitInGame(dir.path())) << "closed with the visit";

  // holder only asks and never calls holdShared, so its answer follows waiter alone.
  LockFile holder(dir.path(), kWaitFile);
  EXPECT_FALSE(holder.heldByOthers());
  LockFile waiter(dir.path(), kWaitFile);
  waiter.holdShared();
  EXPECT_TRUE(holder.heldByOthers());
  waiter.release();
  EXPECT_FALSE(holder.heldByOthers());
}

TEST(VisitLocks, ALockFileThatIsASymbolicLinkIsRefused) {
  GameDir dir;
  // The link's target exists, so the error comes from the link and not from a missing file.
  dir.write("elsewhere", "");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / kPresenceFile).c_str()), 0);
  EXPECT_THROW(LockFile(dir.path(), kPresenceFile), IoError);
}

}  // namespace
}  // namespace krm
