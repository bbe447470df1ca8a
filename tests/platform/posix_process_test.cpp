// How a started program ended, as the waits tell it, and a wait that can
// tell nothing.
#include "platform/posix_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/ignored_child_signal.h"

namespace kv::posix {
namespace {

const struct {
  const char* name;
  bool ignoreChildSignal;
  int waitError;
} kCases[] = {
    {"a child waited for", false, 0},
    {"a child the kernel reaped", true, ECHILD},
};

TEST(ChildProcesses, AWaitThatFailedIsToldAndNeverReadAsAnExitCode) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const test::IgnoredChildSignal signal(c.ignoreChildSignal);

    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sh", {"-c", "exit 3"}, ""), 0);
    ASSERT_TRUE(child.WaitForExit(-1));
    EXPECT_EQ(child.WaitError(), c.waitError);
    EXPECT_EQ(child.ExitCode(), c.waitError == 0 ? 3 : -1);
    // Once ended it stays so, and the next wait tells the same.
    EXPECT_TRUE(child.WaitForExit(0));
    EXPECT_EQ(child.WaitError(), c.waitError);

    // The same for a program whose output is read; one that exits 0 shows
    // that a failed wait is no success.
    std::string output;
    int exitCode = -2;
    EXPECT_EQ(RunAndCaptureOutput("/bin/sh", {"-c", "echo shop"}, 10'000, 100, output, exitCode),
              c.waitError);
    EXPECT_EQ(output, "shop\n");
    if (c.waitError == 0) {
      EXPECT_EQ(exitCode, 0);
    }
  }
}

}  // namespace
}  // namespace kv::posix
