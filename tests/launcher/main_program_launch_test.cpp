// The launcher's start of the main program and its wait, with a stand-in
// for the main program in a system folder whose name has blanks.
#include "launcher/main_program_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "shared/clock.h"
#include "support/ignored_child_signal.h"
#include "support/standin_program.h"

namespace kv::test {
namespace {

class MainProgramLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    mkdir(system.c_str(), 0755);
    mkdir(runtime.c_str(), 0700);
    environment.Set("XDG_RUNTIME_DIR", runtime);
    plan.SystemFolder = system;
    plan.BaseFolder = system;
    plan.Program = kMainProgram64;
    plan.MutexName = "Oru_1234_42_main";
    plan.BackgroundCopyWord = "DoBackgroundCopy";
    // Only the 64-bit program is put in place; the test of a missing program relies on Oru32 being
    // absent.
    PlaceStandIn(system + "/Oru64/Oru64.Exe");
  }
  TLaunchState PollUntilDecided(TMainProgramLaunch& launch) {
    // The result of the wait is not checked here: if it gives up, the state is still Waiting and
    // the caller's comparison fails.
    WaitUntil([&] { return launch.Poll() != TLaunchState::Waiting; });
    return launch.State();
  }

  TempFolder root;
  std::string system = root / "Kelvatro system";
  std::string runtime = root / "runtime";
  ScopedEnvironment environment;
  TLaunchPlan plan;
};

TEST_F(MainProgramLaunchTest, TheProgramGetsExactlyTheFourArgumentsAndSignalsThroughTheMutex) {
  StandInScript standIn(root, "signal");
  TMainProgramLaunch launch;
  ASSERT_TRUE(launch.Start(plan));
  EXPECT_EQ(PollUntilDecided(launch), TLaunchState::Signalled);
  ASSERT_TRUE(standIn.WaitForRecord());
  // The first entry is the child's working folder, which must be the system folder; the four
  // arguments follow.
  EXPECT_EQ(standIn.Record(),
            (std::vector<std::string>{system, "Oru_1234_42_main", system, system, "DoBackgroundCopy"}));
}

TEST_F(MainProgramLaunchTest, AProgramThatEndsWithoutSignallingIsReportedWithItsExitCode) {
  StandInScript standIn(root, "exit:3");
  TMainProgramLaunch launch;
  ASSERT_TRUE(launch.Start(plan));
  EXPECT_EQ(PollUntilDecided(launch), TLaunchState::ChildEnded);
  EXPECT_EQ(launch.ChildExitCode(), 3);
  // Zero means that the exit code above was really read from the child.
  EXPECT_EQ(launch.ChildWaitError(), 0);
  EXPECT_EQ(EndedBeforeSignalMessage(plan, 3),
            "The program at " + system + "/Oru64/Oru64.Exe ended before it had started (exit code 3).");
}

// Started from a program that ignores SIGCHLD, the child is reaped by the
// kernel: its end is seen, its exit code never, and none is made up.
TEST_F(MainProgramLaunchTest, AnEndWhoseExitCodeCouldNotBeReadSaysSo) {
  // Has to be in force before the child ends, or its exit code could still be collected.
  const test::IgnoredChildSignal ignored;
  StandInScript standIn(root, "exit:0");
  TMainProgramLaunch launch;
  ASSERT_TRUE(launch.Start(plan));
  EXPECT_EQ(PollUntilDecided(launch), TLaunchState::ChildEnded);
  EXPECT_EQ(launch.ChildWaitError(), ECHILD);
  // A wait error other than 0 replaces the exit code in the message with the system's text for
  // that error.
  EXPECT_EQ(EndedBeforeSignalMessage(plan, launch.ChildExitCode(), launch.ChildWaitError()),
            "The program at " + system +
                "/Oru64/Oru64.Exe ended before it had started; how it ended could not be read (No child "
                "processes).");
}

TEST_F(MainProgramLaunchTest, AMissingProgramCannotBeStarted) {
  plan.Program = kMainProgram32;
  TMainProgramLaunch launch;
  EXPECT_FALSE(launch.Start(plan));
  EXPECT_EQ(launch.StartError(), ENOENT);
  // Polling after a failed start must not answer Waiting, or a caller that polls until a decision
  // would go on for nothing.
  EXPECT_EQ(launch.Poll(), TLaunchState::NotStarted);
  EXPECT_EQ(LaunchFailedMessage(plan),
            "The program at " + system + "/Oru32/Oru32.Exe could not be launched.");
}

TEST_F(MainProgramLaunchTest, TheWaitForAProgramThatNeitherSignalsNorEndsHasALimit) {
  StandInScript standIn(root, "record only");
  ManualClock clock;
  // Installed before the launch, so that the start and the later polls are measured on the same
  // hand-moved clock.
  ScopedClock scopedClock(clock);
  TMainProgramLaunch launch;
  ASSERT_TRUE(launch.Start(plan));
  // Makes sure the child got as far as running; it must also still be alive at the polls, which
  // would otherwise report ChildEnded.
  ASSERT_TRUE(standIn.WaitForRecord());
  // Checks both sides of the limit: one millisecond short of it still waits, and reaching it
  // exactly is already a timeout.
  clock.Advance(kLauncherWaitLimitMilliseconds - 1);
  EXPECT_EQ(launch.Poll(), TLaunchState::Waiting);
  clock.Advance(1);
  EXPECT_EQ(launch.Poll(), TLaunchState::TimedOut);
}

}  // namespace
}  // namespace kv::test
