// Drives and the folder write test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "files/drives.h"
#include "platform/posix_io.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::FakeSleeper;
using test::ReadFileBytes;
using test::ScriptedUserMessages;
using test::TempFolder;
using test::WriteFileBytes;

// Head, folder path, middle, one line per step taken, then tail make up the whole expected
// message. The tests compare it exactly, so a change of wording, spacing or line end in the
// program must be made here too.
const char kSummaryHead[] = "A test-write to the following folder failed:\r\n";
const char kSummaryMiddle[] =
    "\r\n\r\nHardware failure is a remote possibility, but the problem is most likely that you do not full "
    "access "
    "rights to that location.\r\n\r\nHere is a summary of the test results:\r\n";
const char kSummaryTail[] =
    "\r\nKelvatro's built-in User's Guide is available in the program's Help Menu once the system is "
    "installed or at "
    "its Setup screen before installation.  Full coverage of network permissions issues is presented in "
    "Section 3-7 "
    "of that book.  Please refer to Section 3-7, and contact your network administrator for assistance.";

// Sorted, because a directory listing comes in no set order and the callers compare whole vectors.
// A listing that fails is recorded as a test failure but does not stop the test.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<posix::DirectoryEntry> entries;
  EXPECT_TRUE(posix::ListDirectory(folder, entries).Ok());
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A pass has to leave no trace: the test's own files and subfolder are gone again, the data file
// keeps its bytes, and no pause shows that no step had to be retried.
TEST(FolderWriteTest, AWritableFolderPassesAndKeepsOnlyWhatItHad) {
  TempFolder dir;
  WriteFileBytes(dir / "data.txt", "keep");
  FakeSleeper sleeper;
  // The path ends in a slash here and in none of the other tests, so both forms have to work.
  EXPECT_TRUE(TestFolderWriteAccess(dir.Path() + "/", true, true));
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"data.txt"});
  EXPECT_EQ(ReadFileBytes(dir / "data.txt"), "keep");
  EXPECT_EQ(sleeper.Count(), 0);
}

// Covers the kinds of entry the open step must pass over: a running program, programs told by mode
// or name, a hidden file, a pipe and a link.
TEST(FolderWriteTest, FilesThatAreProgramsAreNeverOpened) {
  TempFolder dir;
  // The running test program itself, linked into the folder: opening it for
  // writing fails with "text file busy" and must never be tried.
  char self[4096] = {};
  // readlink adds no terminating zero. The zeroed buffer and the size less one keep the path a
  // proper C string.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  // A hard link fails when the temporary folder is on another file system than the test program.
  // The test then goes on without this entry.
  const bool linkedSelf = link(self, (dir / "running_program").c_str()) == 0;
  WriteFileBytes(dir / "tool", "#!/bin/sh\n");
  // The name says nothing of a program here; only the owner's execute bit and the script line do.
  ASSERT_EQ(chmod((dir / "tool").c_str(), 0744), 0);
  WriteFileBytes(dir / "Oru.Exe", "MZ");
  WriteFileBytes(dir / "libkv.so.1", "ELF");
  WriteFileBytes(dir / ".hidden", "x");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  // The link points outside the folder, so opening it would touch a file that is not the folder's.
  ASSERT_EQ(symlink("/etc/hostname", (dir / "link").c_str()), 0);
  FakeSleeper sleeper;
  // An open of any of them would fail, and the test would report it.
  posix::FaultInjector faults;
  // 1000 failures outlast the retries, so a single attempt on one of these names could not end in
  // success.
  for (const char* name : {"tool", "Oru.Exe", "libkv.so.1", ".hidden", "pipe", "link"})
    faults.Fail(posix::Call::Open, EACCES, 1000, 0, name);
  EXPECT_TRUE(TestFolderWriteAccess(dir.Path(), true, false));
  EXPECT_EQ(sleeper.Count(), 0);
  if (linkedSelf) unlink((dir / "running_program").c_str());
}

TEST(FolderWriteTest, CreateButNotDeleteReportsEveryStep) {
  TempFolder dir;
  WriteFileBytes(dir / "data.txt", "keep");
  FakeSleeper sleeper;
  ScriptedUserMessages messages;
  posix::FaultInjector faults;
  // Both kinds of delete are refused for longer than the retries last, while creating and opening
  // still work.
  faults.Fail(posix::Call::Unlink, EACCES, 1000).Fail(posix::Call::RemoveDirectory, EACCES, 1000);
  EXPECT_FALSE(TestFolderWriteAccess(dir.Path(), true, true));

  // The failing steps share one message and one beep. This is an ASSERT because the lines below
  // index the first message.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Beeps(), 1);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  // The open step within the subfolder is listed because the file there could not be deleted. In
  // AFolderOfProgramsOnlyListsNoOpenSteps that file is deleted, and the line is missing.
  EXPECT_EQ(messages.Texts()[0],
            kSummaryHead + dir.Path() + kSummaryMiddle +
                "     Create new subfolder: Success.\r\n"
                "     Delete subfolder: Failure.\r\n"
                "     Create new file within subfolder: Success.\r\n"
                "     Delete file within subfolder: Failure.\r\n"
                "     Open existing file within subfolder for Read/Write access: Success.\r\n"
                "     Create new file at top level of path: Success.\r\n"
                "     Delete file at top level of path: Failure.\r\n"
                "     Open existing file at top level of path for Read/Write access: Success.\r\n" +
                kSummaryTail);
  // Three failing steps, each tried three times with two pauses of 300 ms.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(6, 300));
}

TEST(FolderWriteTest, AFileMadeThatThenCannotBeHeldIsNotLeftBehind) {
  TempFolder dir;
  WriteFileBytes(dir / "data.txt", "keep");
  FakeSleeper sleeper;
  ScriptedUserMessages messages;
  posix::FaultInjector faults;
  // The first test file is made, and its share locks cannot be placed.
  faults.Fail(posix::Call::Lock, EIO, 1);
  EXPECT_FALSE(TestFolderWriteAccess(dir.Path(), true, true));
  ASSERT_EQ(messages.Texts().size(), 1u);
  // The one failed lock makes the create step a failure, and the subfolder's delete step is then
  // left out, as there is no file for it. The top level is still tested in full.
  EXPECT_EQ(messages.Texts()[0],
            kSummaryHead + dir.Path() + kSummaryMiddle +
                "     Create new subfolder: Success.\r\n"
                "     Delete subfolder: Success.\r\n"
                "     Create new file within subfolder: Failure.\r\n"
                "     Create new file at top level of path: Success.\r\n"
                "     Delete file at top level of path: Success.\r\n"
                "     Open existing file at top level of path for Read/Write access: Success.\r\n" +
                kSummaryTail);
  // The file existed on disk before its lock failed, so this shows that it was removed along with
  // the subfolder.
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"data.txt"});
}

// Once the test's own file is deleted, only programs remain at the top level, so there is nothing
// to open and no line for it.
TEST(FolderWriteTest, AFolderOfProgramsOnlyListsNoOpenSteps) {
  TempFolder dir;
  WriteFileBytes(dir / "Oru.Exe", "MZ");
  WriteFileBytes(dir / "ZIP.DLL", "MZ");
  FakeSleeper sleeper;
  ScriptedUserMessages messages;
  posix::FaultInjector faults;
  // The steps can be read only from the failure message, so one step is made to fail. Removing the
  // subfolder is chosen because it leaves the file steps untouched.
  faults.Fail(posix::Call::RemoveDirectory, EBUSY, 1000);
  EXPECT_FALSE(TestFolderWriteAccess(dir.Path(), true, true));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], kSummaryHead + dir.Path() + kSummaryMiddle +
                                     "     Create new subfolder: Success.\r\n"
                                     "     Delete subfolder: Failure.\r\n"
                                     "     Create new file within subfolder: Success.\r\n"
                                     "     Delete file within subfolder: Success.\r\n"
                                     "     Create new file at top level of path: Success.\r\n"
                                     "     Delete file at top level of path: Success.\r\n" +
                                     kSummaryTail);
}

// Mode bits do not hold root back, so a read-only folder is refused only when the write test runs
// as another user. Switching to one needs root.
TEST(FolderWriteTest, ARefusedFolderFailsForAnUnprivilegedUser) {
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty() || geteuid() != 0)
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("needs root and setpriv to act as another user");
  TempFolder dir;
  // Lets the other user pass through the temporary folder to reach both the helper and the folder
  // under test.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string folder = dir / "ro";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteFileBytes(folder + "/data.txt", "x");
  ASSERT_EQ(chmod((folder + "/data.txt").c_str(), 0644), 0);
  // Root owns the folder, so user 65534 gets the last digit, 5: list and pass through, but create
  // nothing. The explicit chmod calls make the modes independent of the umask.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  // The helper runs from a copy in the test's folder: the build folder may
  // lie where the other user cannot reach it (a clone in root's home).
  const std::string helper = dir / "kv_write_test_cli";
  ASSERT_TRUE(QFile::copy(KV_TEST_HELPERS_DIR "/kv_write_test_cli", QString::fromStdString(helper)));
  ASSERT_EQ(chmod(helper.c_str(), 0755), 0);
  // Clearing the groups matters: a supplementary group kept from root could still grant access
  // through the group bits.
  const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                             QString::fromStdString(helper)};

  // Without a folder argument the helper only ends with code 2; anything
  // else means this machine does not let root act as another user.
  QProcess probe;
  probe.start(setpriv, asNobody);
  ASSERT_TRUE(probe.waitForFinished(60000));
  if (probe.exitCode() != 2)
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(
        "setpriv cannot run a program as user 65534 here: " << probe.readAllStandardError().toStdString());

  QProcess process;
  process.start(setpriv, asNobody + QStringList{QString::fromStdString(folder)});
  ASSERT_TRUE(process.waitForFinished(60000));
  const std::string output = process.readAllStandardOutput().toStdString();
  // The helper ends with 0 whether the folder passes or not; the verdict is in its output.
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_NE(output.find("     Create new subfolder: Failure."), std::string::npos) << output;
  EXPECT_NE(output.find("     Create new file at top level of path: Failure."), std::string::npos);
  // The data file opens for reading and writing only for its owner.
  EXPECT_NE(output.find("     Open existing file at top level of path for Read/Write access: Failure."),
            std::string::npos);
  // Nothing could be created, so no delete step may be listed.
  EXPECT_EQ(output.find("Delete"), std::string::npos);
  EXPECT_NE(output.find("<beep>"), std::string::npos);
  // The leading line break makes "false" a whole line of its own. The number of calls is left
  // open.
  EXPECT_NE(output.find("\nfalse\ncalls "), std::string::npos) << output;
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"data.txt"});
}

TEST(Drives, LocalAndWritablePathRules) {
  TempFolder dir;
  FakeSleeper sleeper;
  EXPECT_TRUE(PathIsLocalAndWritable(dir.Path()));
  EXPECT_FALSE(PathIsLocalAndWritable("relative/path"));
  EXPECT_FALSE(PathIsLocalAndWritable(""));
  // A missing folder is not writable, yet below it is not remote either: a false answer here does
  // not mean a network drive.
  EXPECT_FALSE(PathIsLocalAndWritable(dir / "missing"));
  EXPECT_FALSE(DriveIsRemote(dir.Path()));
  EXPECT_FALSE(DriveIsRemote(dir / "missing"));
}

TEST(Drives, VolumeSerialIsStableEightHexDigits) {
  TempFolder dir;
  const std::string machine = VolumeSerialOfDrive("/");
  EXPECT_EQ(machine.size(), 8u);
  EXPECT_EQ(machine.find_first_not_of("0123456789ABCDEF"), std::string::npos) << machine;
  EXPECT_EQ(VolumeSerialOfDrive("/"), machine);
  // Eight zeros are the answer for a path that does not exist, as checked below, so a real drive
  // must give something else.
  EXPECT_NE(machine, "00000000");
  // With false the same number comes in decimal: "000000FF" would come as 255, and both strings
  // are read back to compare the values.
  const std::string decimal = VolumeSerialOfDrive("/", false);
  EXPECT_EQ(std::stoul(decimal), std::stoul(machine, nullptr, 16));
  EXPECT_EQ(VolumeSerialOfDrive(dir / "missing"), "00000000");
  EXPECT_EQ(VolumeSerialOfDrive(dir.Path()).size(), 8u);
}

}  // namespace
}  // namespace kv
