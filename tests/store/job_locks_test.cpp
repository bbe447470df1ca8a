// Job locks: one holder at a time, in this program and across processes;
// a lock left by a program that was killed is free; only the holder removes
// a lock file.
#include "store/job_locks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/retry_policy.h"
#include "hold/hold_timing.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "store/data_tree.h"
#include "store/folder_restore_lock.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr const char* kRestartAdvice =
    "Job could not be locked.\r\n\r\nClose the Kelvatro program as well as all other applications.  Once "
    "this is "
    "done, shut down and re-start the PC.  You should then re-try the operation that failed.";

// The start of the message for a lock file that could not be made or
// opened; the reason follows.
std::string LockFailureText(const std::string& path) {
  return "Job could not be locked.\r\n\r\nThe following file could not be opened with Rewrite: \r\n" + path +
         "\r\n\r\nStandard exception message: ";
}

TFolderAndJobCombo Record(int folder, int job) {
  TFolderAndJobCombo record;
  record.Folder.Index = folder;
  record.Folder.Name = "Shop";
  record.Job.Index = job;
  record.Job.Name = "Job A";
  return record;
}

QString Helper() { return QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop"); }

class JobLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ScriptedUserMessages quiet;
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), 7);
  }

  QStringList Args(const QString& op, int job) const {
    return {op, QString::fromStdString(root_.Path()), "7", QString::number(job)};
  }

  // Runs the helper to its end and returns its standard output, trimmed.
  QString Run(const QStringList& args) {
    QProcess process;
    process.start(Helper(), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(JobLocksTest, OneHolderInThisProgramAndTheProbeSeesOurOwnLock) {
  const std::string path = JobLockFilePathUnder(root_.Path(), 7, 12);
  EXPECT_EQ(path, root_.Path() + "/Data/Data_0007/Job_0012.Lck");
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));

  FileVariable first;
  ASSERT_TRUE(LockJob(root_.Path(), 7, 12, first));
  // The claim is a folder at the lock's name, holding the lease we hold.
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(std::filesystem::path(first.Name()).parent_path().string(), path);
  EXPECT_TRUE(NameStillNamesOpenFile(first));
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 13));

  // A second lock of the same job, even from this program, waits and fails.
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  FileVariable second;
  EXPECT_FALSE(LockJob(root_.Path(), 7, 12, second));
  EXPECT_FALSE(second.IsOpen());
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], kRestartAdvice);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Beeps(), 1);
  EXPECT_GE(sleeper_.Count(), 1);

  TFolderAndJobCombo record = Record(7, 12);
  UnlockJob(record, first);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_FALSE(FileExists(path).Present());
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));
  EXPECT_EQ(record.Folder.Index, 0);
  EXPECT_EQ(record.Job.Index, 0);
  EXPECT_EQ(record.Job.Name, "Job A");
  EXPECT_EQ(record.Folder.Name, "Shop");
}

TEST_F(JobLocksTest, UnlockWithoutAJobOrWithoutTheLockRemovesNothing) {
  FileVariable mine;
  ASSERT_TRUE(LockJob(root_.Path(), 7, 12, mine));

  // A record without a folder or job number: nothing happens at all.
  TFolderAndJobCombo noFolder = Record(0, 12);
  UnlockJob(noFolder, mine);
  EXPECT_TRUE(mine.IsOpen());
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));

  // A slot that names the job but never got its lock must not remove the
  // lock file of whoever holds it.
  TFolderAndJobCombo stranger = Record(7, 12);
  FileVariable neverLocked;
  UnlockJob(stranger, neverLocked);
  EXPECT_EQ(stranger.Job.Index, 0);
  EXPECT_TRUE(std::filesystem::is_directory(JobLockFilePathUnder(root_.Path(), 7, 12)));
  EXPECT_TRUE(NameStillNamesOpenFile(mine));
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));

  TFolderAndJobCombo record = Record(7, 12);
  UnlockJob(record, mine);
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));
}

TEST_F(JobLocksTest, LeftoverLockFileIsFreeAndIsNotReplaced) {
  const std::string path = JobLockFilePathUnder(root_.Path(), 7, 12);
  test::WriteFileBytes(path, "");
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));
  FileVariable lock;
  ASSERT_TRUE(LockJob(root_.Path(), 7, 12, lock));
  EXPECT_EQ(sleeper_.Count(), 0);
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));
  TFolderAndJobCombo record = Record(7, 12);
  UnlockJob(record, lock);
  EXPECT_FALSE(FileExists(path).Present());
}

// A missing folder may be back in a moment (a swap of the folder between its
// two renames): the lock is tried like any open, then told with the file and
// the reason.
TEST_F(JobLocksTest, LockInAMissingFolderIsToldAfterTheRetriesWithTheFileAndTheReason) {
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  FileVariable lock;
  EXPECT_FALSE(LockJob(root_.Path(), 55, 1, lock));
  EXPECT_FALSE(lock.IsOpen());
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind(
                LockFailureText(JobLockFilePathUnder(root_.Path(), 55, 1)) + "No such file or directory", 0),
            0u)
      << messages.Texts()[0];
  EXPECT_EQ(messages.Beeps(), 1);
  EXPECT_EQ(sleeper_.Pauses(), std::vector<int>(17, 1000));
}

// Another member renames the job's folder, or Data on its way, aside and
// puts a link to a folder elsewhere at its name, or a file: the opening
// makes no claim where the link leads, is refused at once (no wait: nothing
// there will become the folder), and says what stands where, and whose it is.
TEST_F(JobLocksTest, ALinkOrAFileAtAFolderOnTheWayGetsNoClaimAndIsToldWithItsOwner) {
  namespace fs = std::filesystem;
  const std::string root = root_.Path();
  const std::string folder = GetFolderDirectory(root, 7);
  struct Case {
    std::string at;  // below the data root
    bool link;
    std::string told;
  };
  const Case cases[] = {
      {"Data/Data_0007", true, "a link stands at its name, which is not followed."},
      {"Data/Data_0007", false, "a file stands at its name."},
      {"Data", true, "a link stands at " + root + "/Data, a folder on its way, which is not followed."},
  };
  const std::string owner = posix::UserNameOfId(posix::EffectiveUserId());
  ASSERT_FALSE(owner.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link ? "a link" : "a file") + " at " + c.at);
    test::TempFolder elsewhere;
    fs::create_directories(GetFolderDirectory(elsewhere.Path(), 7));
    const std::string theirs = GetFolderDirectory(elsewhere.Path(), 7);
    struct stat before {};
    ASSERT_EQ(::stat(theirs.c_str(), &before), 0);
    const auto namesBefore = test::EveryNameBelow(elsewhere.Path());
    const std::string name = root + "/" + c.at;
    fs::rename(name, name + " moved");
    if (c.link)
      fs::create_directory_symlink(elsewhere.Path() + "/" + c.at, name);
    else
      test::WriteFileBytes(name, "");
    sleeper_.Clear();
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    FileVariable lock;
    EXPECT_FALSE(LockJob(root, 7, 1, lock));
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"Job could not be locked.\r\n\r\nThe job's folder " + folder +
                                       " could not be opened: " + c.told + "  It belongs to " + owner +
                                       ".  Ask " + owner +
                                       " or the administrator of the computer to remove it.  Nothing of the "
                                       "job has been written."});
    EXPECT_EQ(messages.Beeps(), 1);
    EXPECT_TRUE(sleeper_.Pauses().empty());
    // Nothing was made, even for a moment, where the link leads.
    struct stat after {};
    ASSERT_EQ(::stat(theirs.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(test::EveryNameBelow(elsewhere.Path()), namesBefore);
    fs::remove(name);
    fs::rename(name + " moved", name);
  }
  FileVariable lock;
  ASSERT_TRUE(LockJob(root, 7, 1, lock));
  TFolderAndJobCombo record = Record(7, 1);
  UnlockJob(record, lock);
}

// A restore or upgrade of the folder holds the folder's restore lock while
// it may swap the folder. An opening takes the job's lock first and probes
// that lock after: while it is held the opening lets its lock go (no lock
// file of it stays) and waits as for a held job, then says the job is in
// use; a folder missing between the swap's two renames is the same. Once the
// restore lets its lock go, the waiting opening has the job.
TEST_F(JobLocksTest, WhileTheFolderIsSwappedAnOpeningLetsItsLockGoAndSaysTheJobIsInUse) {
  const std::string folder = GetFolderDirectory(root_.Path(), 7);
  const std::string lockPath = JobLockFilePathUnder(root_.Path(), 7, 1);
  const int probes = CurrentRetryPolicy().probes;
  for (const bool folderMissing : {false, true}) {
    SCOPED_TRACE(folderMissing ? "folder missing" : "folder in place");
    sleeper_.Clear();
    if (folderMissing) std::filesystem::rename(folder, folder + ".Replaced");
    FolderRestoreLock restoreLock;
    ASSERT_TRUE(LockFolderRestore(root_.Path(), 7, restoreLock));
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    FileVariable lock;
    EXPECT_FALSE(LockJob(root_.Path(), 7, 1, lock));
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(lockPath));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "This Job could not be accessed.  It is probably being used by another "
                                    "network user."});
    EXPECT_EQ(sleeper_.Pauses(), std::vector<int>(probes - 1, CurrentRetryPolicy().probePauseMs));

    // The restore ends (the folder back in place) while the opening waits.
    sleeper_.Clear();
    sleeper_.After(3, [&] {
      if (folderMissing) std::filesystem::rename(folder + ".Replaced", folder);
      UnlockFolderRestore(restoreLock);
    });
    ASSERT_TRUE(LockJob(root_.Path(), 7, 1, lock));
    EXPECT_EQ(sleeper_.Count(), 3);
    EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 1));
    TFolderAndJobCombo record = Record(7, 1);
    UnlockJob(record, lock);
    EXPECT_EQ(messages.Texts().size(), 1u);
  }
}

// A restore that took the job's lock file for free deletes it by name while
// an opening is between its open of the file and its probe of the folder's
// restore lock, then lets the folder go. The lock the opening holds then
// guards a file no name leads to: it is let go, and the job is locked anew
// at its name, or, when another user got there first, it stays theirs and
// the opening says so.
TEST_F(JobLocksTest, ALockFileDeletedWhileItWasTakenIsNoLock) {
  const std::string lockPath = JobLockFilePathUnder(root_.Path(), 7, 1);
  const std::string restoreLockName =
      std::filesystem::path(FolderRestoreLockPath(root_.Path(), 7)).filename();
  for (const bool anotherTakesIt : {false, true}) {
    SCOPED_TRACE(anotherTakesIt ? "another user locks the job meanwhile" : "nobody else");
    sleeper_.Clear();
    test::WriteFileBytes(lockPath, "");
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    FileVariable lock;
    FileVariable theirs;
    bool locked = false;
    {
      posix::FaultInjector faults;
      bool lockFileOpened = false;
      bool acted = false;
      const std::string lockName = std::filesystem::path(lockPath).filename();
      faults.Watch(posix::Call::Open, [&](const std::string& path) { lockFileOpened |= path == lockName; });
      // The probe of the restore lock looks at it by its name in the folder
      // of folders as opened.
      faults.Watch(posix::Call::Status, [&](const std::string& path) {
        if (path != restoreLockName || !lockFileOpened || std::exchange(acted, true)) return;
        // The claim goes with the lease the opening holds in it.
        std::filesystem::remove_all(lockPath);
        if (anotherTakesIt) {
          EXPECT_TRUE(LockJob(root_.Path(), 7, 1, theirs));
        }
      });
      locked = LockJob(root_.Path(), 7, 1, lock);
      EXPECT_TRUE(acted);
    }
    if (!anotherTakesIt) {
      ASSERT_TRUE(locked);
      EXPECT_TRUE(NameStillNamesOpenFile(lock));
      EXPECT_TRUE(messages.Texts().empty());
      TFolderAndJobCombo record = Record(7, 1);
      UnlockJob(record, lock);
      EXPECT_FALSE(std::filesystem::exists(lockPath));
      continue;
    }
    EXPECT_FALSE(locked);
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kRestartAdvice});
    EXPECT_TRUE(NameStillNamesOpenFile(theirs));
    EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 1));
    TFolderAndJobCombo record = Record(7, 1);
    UnlockJob(record, theirs);
  }
}

// A look that fails once while the lock is being taken, counted from the
// open of the lease in the job's claim: at the status of the opened lease
// (look 0) or at its name (1), at the folder of folders where the probe of
// the folder's restore lock looks at it (3; the system folder and it as
// opened are looked at next, 4 and 5), or, once both are had, at the lease
// and its name again (7 and 8: does the name still lead to the lease held?).
// A failure that may pass is tried again and the lock is had; any other
// ends it at once, naming the file looked at and the reason. A claim made by
// this try does not stay behind, nor does an earlier version's lock file
// nobody held.
TEST_F(JobLocksTest, AFailedLookAtTheLockFileIsTriedAgainOnlyWhenItMayPass) {
  const std::string path = JobLockFilePathUnder(root_.Path(), 7, 12);
  const std::string opening = LockFailureText(path);
  const std::string probing =
      "Job could not be locked.\r\n\r\nJob could not be locked while the folder's restore lock could not be "
      "probed.\r\n\r\nStandard exception message: It could not be found out whether the following file "
      "exists: \r\n" +
      root_.Path() + "/Data\r\n\r\nStandard exception message: ";
  const std::string lookingAgain =
      "Job could not be locked.\r\n\r\nJob could not be locked while its lock file could not be looked "
      "at.\r\n" +
      path + "\r\n\r\nStandard exception message: ";
  struct Case {
    int look;
    int error;
    const char* reason;  // empty: the failure passes
  };
  const Case cases[] = {
      {0, EIO, ""},
      {1, EIO, ""},
      {3, EIO, ""},
      {7, EIO, ""},
      {8, EIO, ""},
      {0, ESTALE, ""},
      {1, ESTALE, ""},
      {7, ESTALE, ""},
      {8, ESTALE, ""},
      {0, EACCES, "Permission denied"},
      {1, EACCES, "Permission denied"},
      {1, EPERM, "Operation not permitted"},
      {3, EACCES, "Permission denied"},
      {7, EACCES, "Permission denied"},
      {8, EACCES, "Permission denied"},
      {8, EPERM, "Operation not permitted"},
  };
  for (const Case& c : cases) {
    for (const bool leftover : {false, true}) {
      SCOPED_TRACE("look " + std::to_string(c.look) + " errno " + std::to_string(c.error) +
                   (leftover ? " with a leftover lock file" : ""));
      std::filesystem::remove(path);
      if (leftover) test::WriteFileBytes(path, "");
      sleeper_.Clear();
      test::ScriptedUserMessages messages;
      messages.AnswerAllWithDefault();
      FileVariable lock;
      bool locked = false;
      {
        posix::FaultInjector faults;
        faults.Before(
            posix::Call::Open, [&] { faults.Fail(posix::Call::Status, c.error, 1, c.look); }, 0, "H.");
        locked = LockJob(root_.Path(), 7, 12, lock);
        EXPECT_EQ(faults.Failed(), 1);
      }
      if (c.reason[0] == '\0') {
        EXPECT_TRUE(locked);
        EXPECT_TRUE(messages.Texts().empty());
        EXPECT_EQ(sleeper_.Pauses(), std::vector<int>{1000});
        EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));
        TFolderAndJobCombo record = Record(7, 12);
        UnlockJob(record, lock);
        EXPECT_FALSE(FileExists(path).Present());
        continue;
      }
      EXPECT_FALSE(locked);
      EXPECT_FALSE(lock.IsOpen());
      ASSERT_EQ(messages.Texts().size(), 1u);
      const std::string& start = c.look < 3 ? opening : c.look == 3 ? probing : lookingAgain;
      EXPECT_EQ(messages.Texts()[0].rfind(start + c.reason, 0), 0u) << messages.Texts()[0];
      EXPECT_EQ(messages.Beeps(), 1);
      EXPECT_TRUE(sleeper_.Pauses().empty());
      // The claim this try made goes with it.
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));
    }
  }
}

// A share that keeps failing, from the first look at the lock file or from
// the look after the lock is had: the lock is tried as often as any open or
// look, then told with the file and the reason; whatever the failed tries
// left holds nothing, so the next lock is had at once.
TEST_F(JobLocksTest, ALookThatNeverPassesIsToldAfterTheRetries) {
  const std::string path = JobLockFilePathUnder(root_.Path(), 7, 12);
  struct Case {
    int firstFailing;  // the look (as numbered above) from which all fail
    std::string start;
  };
  const Case cases[] = {
      {0, LockFailureText(path)},
      {7,
       "Job could not be locked.\r\n\r\nJob could not be locked while its lock file could not be looked "
       "at.\r\n" +
           path + "\r\n\r\nStandard exception message: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("failing from look " + std::to_string(c.firstFailing));
    sleeper_.Clear();
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    FileVariable lock;
    {
      posix::FaultInjector faults;
      // From the first look, those at the lease's name; after the lock is
      // had, every look (the one at the open file names no file).
      if (c.firstFailing == 0)
        faults.Fail(posix::Call::Status, EIO, 1 << 30, 0, "H.");
      else
        faults.Before(
            posix::Call::Open, [&] { faults.Fail(posix::Call::Status, EIO, 1 << 30, c.firstFailing); }, 0,
            "H.");
      EXPECT_FALSE(LockJob(root_.Path(), 7, 12, lock));
    }
    EXPECT_FALSE(lock.IsOpen());
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind(c.start + "Input/output error", 0), 0u) << messages.Texts()[0];
    // The letting go of a lock file it cannot look at waits as well.
    std::vector<int> pauses = sleeper_.Pauses();
    ASSERT_GE(pauses.size(), 17u);
    pauses.resize(17);
    EXPECT_EQ(pauses, std::vector<int>(17, 1000));
    EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));

    sleeper_.Clear();
    ASSERT_TRUE(LockJob(root_.Path(), 7, 12, lock));
    EXPECT_EQ(sleeper_.Count(), 0);
    TFolderAndJobCombo record = Record(7, 12);
    UnlockJob(record, lock);
  }
}

// A release that cannot find out whether the claim is still its own (a
// look that keeps failing, or one refused) lets its lease go, deletes
// nothing, and tells the user which lock stays and for how long it keeps
// the other computers out. This computer may take the job again at once.
TEST_F(JobLocksTest, AReleaseWhoseLookFailsKeepsTheClaimAndSaysSo) {
  const std::string path = JobLockFilePathUnder(root_.Path(), 7, 12);
  const std::string seconds = std::to_string((CurrentHoldTiming().leaseMs + 999) / 1000) + " seconds";
  for (const int error : {EIO, EACCES}) {
    SCOPED_TRACE(posix::ErrorText(error));
    FileVariable lock;
    ASSERT_TRUE(LockJob(root_.Path(), 7, 12, lock));
    const std::string lease = lock.Name();
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    TFolderAndJobCombo record = Record(7, 12);
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Open, error, 1 << 20, 0, "Job_0012.Lck");
      UnlockJob(record, lock);
    }
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_EQ(record.Folder.Index, 0);
    EXPECT_EQ(record.Job.Index, 0);
    ASSERT_EQ(messages.Texts().size(), 1u);
    const std::string told = messages.Texts()[0];
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
    EXPECT_NE(told.find(path), std::string::npos) << told;
    EXPECT_NE(told.find(posix::ErrorText(error)), std::string::npos) << told;
    EXPECT_NE(told.find(seconds), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::is_directory(path)) << "the claim was removed on a doubt";
    EXPECT_TRUE(std::filesystem::exists(lease)) << "the lease was deleted on a doubt";
    EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));
  }
  FileVariable again;
  ASSERT_TRUE(LockJob(root_.Path(), 7, 12, again));
  TFolderAndJobCombo record = Record(7, 12);
  UnlockJob(record, again);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(JobLocksTest, AnotherProcessCannotLockAHeldJob) {
  FileVariable mine;
  ASSERT_TRUE(LockJob(root_.Path(), 7, 12, mine));
  EXPECT_EQ(Run(Args("try-lock", 12)), "failed");
  EXPECT_EQ(Run(Args("try-lock", 13)), "locked");
  TFolderAndJobCombo record = Record(7, 12);
  UnlockJob(record, mine);
  EXPECT_EQ(Run(Args("try-lock", 12)), "locked");
}

TEST_F(JobLocksTest, LockOfAKilledHolderCanBeTakenAgain) {
  QProcess holder;
  holder.start(Helper(), Args("hold-lock", 12));
  ASSERT_TRUE(holder.waitForStarted(30000));
  QByteArray said;
  while (!said.contains('\n') && holder.waitForReadyRead(30000)) said += holder.readAllStandardOutput();
  ASSERT_EQ(said.trimmed(), "locked");

  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));
  {
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    FileVariable refused;
    EXPECT_FALSE(LockJob(root_.Path(), 7, 12, refused));
    EXPECT_EQ(messages.Texts().size(), 1u);
  }

  holder.kill();  // SIGKILL: no unlock, the claim stays behind
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_TRUE(std::filesystem::is_directory(JobLockFilePathUnder(root_.Path(), 7, 12)));
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));

  FileVariable mine;
  ASSERT_TRUE(LockJob(root_.Path(), 7, 12, mine));
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));
  TFolderAndJobCombo record = Record(7, 12);
  UnlockJob(record, mine);
}

TEST_F(JobLocksTest, ThreeProcessesLockingInLoopsNeverHoldTogether) {
  const QString marker = QString::fromStdString(root_ / "holder.marker");
  constexpr int kLoops = 300;
  std::vector<std::unique_ptr<QProcess>> workers;
  for (int i = 0; i < 3; ++i) {
    auto worker = std::make_unique<QProcess>();
    QStringList args = Args("lock-stress", 12);
    args << QString::number(kLoops) << marker;
    worker->start(Helper(), args);
    workers.push_back(std::move(worker));
  }
  int holds = 0;
  for (auto& worker : workers) {
    ASSERT_TRUE(worker->waitForFinished(110000)) << "a worker hung";
    ASSERT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
    const QStringList words = QString::fromUtf8(worker->readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(words.size(), 4) << words.join(' ').toStdString();
    EXPECT_EQ(words[3], "0") << "two processes held the lock at once";
    holds += words[1].toInt();
  }
  EXPECT_GT(holds, 0);
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 12));
  FileVariable mine;
  EXPECT_TRUE(LockJob(root_.Path(), 7, 12, mine));
  TFolderAndJobCombo record = Record(7, 12);
  UnlockJob(record, mine);
}

}  // namespace
}  // namespace kv
