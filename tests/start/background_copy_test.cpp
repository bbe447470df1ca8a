// The background copy of program files into the user's private folder.
#include "start/background_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QThreadPool>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "start/forms/background_copy_task.h"
#include "start/startup_checks.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::ReadFileBytes;
using test::TempFolder;
using test::WriteFileBytes;

posix::FileStatus StatusOf(const std::string& path) {
  posix::FileStatus status;
  posix::Status(path, false, status);
  return status;
}

// Gives each test its own program folder and cache folder. dir_ must stay declared first, because
// cache_ is built from it.
class BackgroundCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(dir_ / "Morvane");
    shadow32_ = ProgramFolder + "/Shadow/Oru32";
    ForceDirectoriesWithRetries(shadow32_);
    WriteFileBytes(shadow32_ + "/Oru32.Exe", "new program");
    // An even second: file dates are kept in two-second steps.
    ASSERT_TRUE(posix::SetModificationTime(shadow32_ + "/Oru32.Exe", 1700000000).Ok());
    // Lies under the XDG_CACHE_HOME that cache_ sets, so the user's real cache is not touched.
    local_ = dir_ / "cache/kelvatro/temp";
  }
  // The program folder is global and would otherwise still point into this test's folder.
  void TearDown() override { SetProgramFolder(""); }

  TempFolder dir_;
  test::ScopedEnvironment cache_{"XDG_CACHE_HOME", dir_ / "cache"};
  // Counts the waits between retries, which the failing copy's test reads.
  test::FakeSleeper sleeper_;
  std::string shadow32_, local_;
};

TEST_F(BackgroundCopy, CopiesThe32BitProgramWithItsDateIntoThePrivateFolder) {
  CopyProgramFilesToLocalTemp();
  EXPECT_EQ(ReadFileBytes(local_ + "/Oru32/Oru32.Exe"), "new program");
  const posix::FileStatus copy = StatusOf(local_ + "/Oru32/Oru32.Exe");
  EXPECT_EQ(copy.modifiedSeconds, 1700000000);
  // Everyone may read and run the copy itself, but the 0700 folder above it lets only its owner
  // reach it.
  EXPECT_EQ(copy.mode & 0777, 0755u);
  EXPECT_EQ(StatusOf(local_).mode & 0777, 0700u);
  // SetUp puts only the Oru32 program in the shadow, so the Oru64 folder is made and stays empty.
  EXPECT_EQ(StatusOf(local_ + "/Oru64").type, posix::FileType::Directory);
  EXPECT_TRUE(FolderIsEmpty(local_ + "/Oru64"));
  std::vector<posix::DirectoryEntry> entries;
  ASSERT_TRUE(posix::ListDirectory(local_ + "/Oru32", entries).Ok());
  EXPECT_EQ(entries.size(), 1u) << "no temporary file is left";
}

TEST_F(BackgroundCopy, AnOlderCopyIsReplacedAndTakesTheShadowsDate) {
  ForceDirectoriesWithRetries(local_ + "/Oru32");
  // Longer than the new text, so a copy written over it without truncation would leave a tail and
  // fail the comparison.
  WriteFileBytes(local_ + "/Oru32/Oru32.Exe", "old program, longer than the new one");
  CopyProgramFilesToLocalTemp();
  EXPECT_EQ(ReadFileBytes(local_ + "/Oru32/Oru32.Exe"), "new program");
  EXPECT_EQ(StatusOf(local_ + "/Oru32/Oru32.Exe").modifiedSeconds, 1700000000);
}

TEST_F(BackgroundCopy, AFailingCopyIsSilentAndKeepsTheOldCopy) {
  ForceDirectoriesWithRetries(local_ + "/Oru32");
  WriteFileBytes(local_ + "/Oru32/Oru32.Exe", "old program");
  test::ScriptedUserMessages messages;
  {
    // Confined to this block, so that the reads of Oru32.Exe below do not meet the fault too.
    posix::FaultInjector faults;
    // The shadow's program is opened by its name in the folder as opened.
    faults.Fail(posix::Call::Open, EIO, 1000, 0, "Oru32.Exe");
    CopyProgramFilesToLocalTemp();
  }
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(ReadFileBytes(local_ + "/Oru32/Oru32.Exe"), "old program");
  std::vector<posix::DirectoryEntry> entries;
  ASSERT_TRUE(posix::ListDirectory(local_ + "/Oru32", entries).Ok());
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_GT(sleeper_.Count(), 0) << "the copy was retried before it gave up";
}

TEST_F(BackgroundCopy, StartsOncePerRunAndOnlyWhenAsked) {
  BackgroundCopyRequested = false;
  EXPECT_FALSE(StartBackgroundCopyIfRequested());
  BackgroundCopyRequested = true;
  EXPECT_TRUE(StartBackgroundCopyIfRequested());
  // Starting uses up the request, which is why the next call starts nothing.
  EXPECT_FALSE(BackgroundCopyRequested);
  EXPECT_FALSE(StartBackgroundCopyIfRequested());
  // The copy runs on the global thread pool, so it must finish before its result is read and
  // before TearDown clears the program folder.
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(ReadFileBytes(local_ + "/Oru32/Oru32.Exe"), "new program");
}

// Last: the stop request lasts for the rest of the process.
TEST_F(BackgroundCopy, TheEndOfTheProgramStopsOnlyTheCopysRetries) {
  EXPECT_FALSE(BackgroundCopyStopRequested());
  RequestBackgroundCopyStop();
  EXPECT_FALSE(BackgroundCopyStopRequested()) << "other threads keep retrying";
  // Marks the current thread as the copy's for as long as it lives. The request made above was
  // already standing, but it is seen only from a thread so marked.
  BackgroundCopyThreadScope scope;
  EXPECT_TRUE(BackgroundCopyStopRequested());
}

}  // namespace
}  // namespace kv
