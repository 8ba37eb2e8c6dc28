/*
 * Checks what an IoError carries, the one-line report made from it and the exit code it leads to.
 */
#include "base/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace krm {
namespace {

TEST(IoErrorTest, ReportIsOneLineNamingCodeOperationAndFile) {
  struct Case {
    int code;
    const char* operation;
    const char* file;
    std::string report;
  };
  // Codes 2 and 100 have fixed texts here. The number and wording of ENOSPC depend on the
  // platform, so that expectation is built from the macro and strerror.
  const std::vector<Case> cases = {
      {2, "open", "players.tnk",
       "krm: run-time error 2 (open players.tnk): No such file or directory"},
      {100, "read", "map.tnk", "krm: run-time error 100 (read map.tnk): file too short"},
      {ENOSPC, "write", "shell.tnk.new",
       "krm: run-time error " + std::to_string(ENOSPC) +
           " (write shell.tnk.new): " + std::strerror(ENOSPC)},
  };
  for (const Case& c : cases) {
    const IoError e(c.code, c.operation, c.file);
    EXPECT_EQ(runTimeErrorReport("krm", e), c.report);
    EXPECT_EQ(runTimeErrorReport("krm", e).find('\n'), std::string::npos);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.operation(), c.operation);
    EXPECT_EQ(e.file(), c.file);
  }
}

TEST(IoErrorTest, ExitCodeIsTheErrorClampedToOneThrough255) {
  // A POSIX exit status keeps only the low eight bits, so an unclamped 256 would arrive as 0 and
  // look like success. Zero and negative codes become 1 for the same reason: an error must never
  // exit as 0.
  const std::vector<std::pair<int, int>> cases = {
      {2, 2}, {100, 100}, {255, 255}, {256, 255}, {100000, 255}, {0, 1}, {-5, 1},
  };
  for (const auto& [code, exitCode] : cases) {
    EXPECT_EQ(exitCodeFor(IoError(code, "open", "x")), exitCode) << code;
  }
}

TEST(IoErrorTest, IsARuntimeErrorWithAMessage) {
  try {
    // If IoError did not derive from std::runtime_error, it would pass the handler below and fail
    // the test.
    throw IoError(2, "open", "tankcfg.cfg");
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("tankcfg.cfg"), std::string::npos);
  }
}

}  // namespace
}  // namespace krm
