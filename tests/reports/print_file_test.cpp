// The print file on disk: its name and private folder, its exclusive
// creation, and what a failing disk does to it.
#include "reports/print_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "print_file_bytes.h"
#include "reports/print_writers.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::ReadFileBytes;
using test::TempFolder;

// The question after a failed write, naming the file and the reason.
std::string WriteFailureText(const std::string& name, const std::string& reason) {
  return "An error occurred while writing to the printer output file.\r\n" + name + "\r\n" + reason +
         "\r\n\r\nDo you want to cancel printing?\r\n\r\nClick Yes to cancel or No to try again.";
}

TEST(PrintFileName, IsTheStartTagAndTheJobSuffixInTheFolder) {
  TFolderAndJobCombo combo;
  combo.Job.FilenameSuffix = "_0012";
  combo.Folder.WorkingDirectory = "/data/Data_0003";
  EXPECT_EQ(PrintFileName("/home/u/.cache/kelvatro/temp", "134502", combo),
            "/home/u/.cache/kelvatro/temp/134502_PrntData._0012");
}

TEST(PrintFileFolder, IsPrivateToTheUser) {
  TempFolder home;
  test::ScopedEnvironment env("XDG_CACHE_HOME", home.Path());
  const std::string folder = PrintFileFolder();
  EXPECT_EQ(folder.rfind(home.Path(), 0), 0u);
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(PrintFileFolder, RefusesALinkInItsPlace) {
  TempFolder home;
  TempFolder elsewhere;
  ASSERT_EQ(mkdir((home / "kelvatro").c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), (home / "kelvatro/temp").c_str()), 0);
  test::ScopedEnvironment env("XDG_CACHE_HOME", home.Path());
  try {
    PrintFileFolder();
    ADD_FAILURE() << "a link was taken for the folder";
  } catch (const KvError& e) {
    EXPECT_EQ(std::string(e.what()), "The private temporary folder " + home / "kelvatro/temp" +
                                         " for the printer output file could not be prepared: it cannot be "
                                         "made, it is a link or another user's, another user may change a "
                                         "folder above it, or it lies on a network share whose client shows "
                                         "owners of its own making and the user has no runtime folder "
                                         "(XDG_RUNTIME_DIR) to use instead.");
  }
}

TEST(PrintFileCreate, ReplacesTheLastRunsFileAndNeverFollowsALink) {
  TempFolder folder;
  test::WriteFileBytes(folder / "old.prn", "LAST RUN");
  test::WriteFileBytes(folder / "target", "NOT MINE");
  ASSERT_EQ(symlink((folder / "target").c_str(), (folder / "link.prn").c_str()), 0);

  for (const char* name : {"old.prn", "link.prn"}) {
    SCOPED_TRACE(name);
    TPrintFile f;
    f.Create(folder / name);
    WriteLineToPrintFile(f, "NEW");
    f.Close();
    struct stat st {};
    ASSERT_EQ(lstat((folder / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFileBytes(folder / name), "NEW\r\n");
  }
  EXPECT_EQ(ReadFileBytes(folder / "target"), "NOT MINE");
}

// A write that gets part of the text out and then fails three times: the
// user is asked, and the answer decides.
class PrintFileWriteFailure : public ::testing::Test {
 protected:
  void SetUp() override { file_.Create(folder_ / "print.prn"); }

  // The text reaches the disk at Flush; the first call writes 9 bytes
  // ("ROW 1 TEX"), the next three fail.
  void FailMidLine() {
    faults_.Shorten(posix::Call::Write, 9).Fail(posix::Call::Write, EIO, 3);
    WriteLineToPrintFile(file_, "ROW 1 TEXT");
    WriteLineToPrintFile(file_, "ROW 2 TEXT");
    file_.Flush();
  }

  TempFolder folder_;
  TPrintFile file_;
  test::FakeSleeper sleeper_;
  test::ScriptedUserMessages messages_;
  posix::FaultInjector faults_;
};

TEST_F(PrintFileWriteFailure, NoTriesAgainWithOnlyWhatWasNotWritten) {
  messages_.Answer(MessageButton::No);
  FailMidLine();
  WriteLineToPrintFile(file_, "ROW 3 TEXT");
  file_.Close();

  EXPECT_EQ(ReadFileBytes(folder_ / "print.prn"), "ROW 1 TEXT\r\nROW 2 TEXT\r\nROW 3 TEXT\r\n");
  EXPECT_FALSE(file_.CancelPrinting());
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].text, WriteFailureText(folder_ / "print.prn", "Input/output error"));
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages_.Shown()[0].buttons,
            (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No}));
  // Two pauses between the three failed tries; none after the last.
  EXPECT_EQ(sleeper_.Pauses(), (std::vector<int>{500, 500}));
}

TEST_F(PrintFileWriteFailure, YesCancelsAndNothingMoreIsWritten) {
  messages_.Answer(MessageButton::Yes);
  FailMidLine();
  EXPECT_TRUE(file_.CancelPrinting());
  WriteLineToPrintFile(file_, "ROW 3 TEXT");
  FinishPrintPage(file_, TPrintoutInfo{});
  file_.Close();

  EXPECT_EQ(ReadFileBytes(folder_ / "print.prn"), "ROW 1 TEX");
  EXPECT_EQ(messages_.Shown().size(), 1u);
}

TEST_F(PrintFileWriteFailure, AskAgainWhileEveryRetryFails) {
  faults_.Fail(posix::Call::Write, ENOSPC, 6);
  messages_.Answer(MessageButton::No).Answer(MessageButton::No);
  WriteLineToPrintFile(file_, "ONLY ONCE");
  file_.Close();

  EXPECT_EQ(ReadFileBytes(folder_ / "print.prn"), "ONLY ONCE\r\n");
  EXPECT_EQ(messages_.Shown().size(), 2u);
  EXPECT_EQ(sleeper_.Count(), 4);
}

TEST_F(PrintFileWriteFailure, ABoxClosedWithoutAnAnswerIsShownAgain) {
  faults_.Fail(posix::Call::Write, EIO, 3);
  messages_.Answer(MessageButton::Cancel).Answer(MessageButton::Yes);
  WriteLineToPrintFile(file_, "LOST");
  file_.Flush();
  EXPECT_TRUE(file_.CancelPrinting());
  EXPECT_EQ(messages_.Shown().size(), 2u);
}

// Only a failure that can pass is written again (three tries, 500 ms
// apart); any other is put to the user at its first failure, with the file
// and the reason. Either way No writes the text whole, once.
TEST_F(PrintFileWriteFailure, OnlyAFailureThatCanPassIsTriedAgain) {
  struct Case {
    int error;
    std::vector<int> pauses;
    const char* reason;
  } cases[] = {
      {EIO, {500, 500}, "Input/output error"}, {ENOSPC, {500, 500}, "No space left on device"},
      {EFBIG, {}, "File too large"},           {EBADF, {}, "Bad file descriptor"},
      {EROFS, {}, "Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string name = folder_ / "print.prn";
    file_.Create(name);
    sleeper_.Clear();
    messages_.Clear();
    faults_.ClearRules();
    const int failures = c.pauses.empty() ? 1 : 3;
    faults_.Fail(posix::Call::Write, c.error, failures);
    messages_.Answer(MessageButton::No);
    WriteLineToPrintFile(file_, "ROW 1 TEXT");
    file_.Close();
    EXPECT_EQ(sleeper_.Pauses(), c.pauses);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].text, WriteFailureText(name, c.reason));
    EXPECT_EQ(ReadFileBytes(name), "ROW 1 TEXT\r\n");
  }
}

// The end of a run: a file that cannot be closed holds a report cut short,
// so it goes and the run raises why; a cancelled run's file goes silently.
TEST_F(PrintFileWriteFailure, AFileThatCannotBeClosedEndsTheRunWithItsErrorNotACancel) {
  const std::string name = folder_ / "print.prn";
  WriteLineToPrintFile(file_, "ROW 1 TEXT");
  faults_.Fail(posix::Call::Close, EIO);
  try {
    FinishPrintFile(file_, name);
    ADD_FAILURE() << "no error was raised";
  } catch (const KvError& e) {
    EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(file_.IsOpen());
  EXPECT_FALSE(FileExists(name).Present());
  EXPECT_TRUE(messages_.Shown().empty());

  file_.Create(name);
  WriteLineToPrintFile(file_, "ROW 1 TEXT");
  file_.SetCancelPrinting();
  EXPECT_TRUE(FinishPrintFile(file_, name));
  EXPECT_FALSE(FileExists(name).Present());

  file_.Create(name);
  WriteLineToPrintFile(file_, "ROW 1 TEXT");
  EXPECT_FALSE(FinishPrintFile(file_, name));
  EXPECT_EQ(ReadFileBytes(name), "ROW 1 TEXT\r\n");
}

}  // namespace
}  // namespace kv
