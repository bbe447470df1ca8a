// Saves of a job on an SMB share (Debian's Samba on 127.0.0.1, reached
// through smbnetfs) while a second client of the share, another computer,
// holds the job's files open, as its backup of the folder reads them: the
// server refuses to replace a file another client holds open, and smbnetfs
// tells that refusal as EEXIST; and a save on one computer while its hold
// on the job stands and after it was lost. Skipped, with the reason, where samba,
// smbnetfs, root or /dev/fuse is missing; with KV_REQUIRE_TEST_TOOLS=1 that
// fails instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "shared/scope_exit.h"
#include "store/data_tree.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_hold_lost.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/open_job.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/required_tools.h"
#include "support/shop_users.h"
#include "support/short_hold_timing.h"
#include "support/smb_share.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TTypesPresent AllTypes() {
  TTypesPresent all;
  all.fill(true);
  return all;
}

// Each of the job's files that a save replaces, held open by the other
// computer while one save after another is made here; the hold ends during
// the save's pauses. Every save finishes and the job reads as saved last.
TEST(JobSaveOnAnSmbShare, ASaveFinishesWhileAnotherComputerHoldsItsFilesOpen) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  const std::string root = share.Path() + "/Shop";
  const std::string rootThere = share.SecondClientPath() + "/Shop";
  ForceDirectoriesWithRetries(root + "/Data");
  test::CreateFolderDirectory(root, 7);
  TTypesPresent before{};
  {
    FakeSleeper sleeper{kPausesOnAShare};
    TMaterialList lines = SampleJobLines();
    SaveJobMaterialFiles(root, 7, 12, 'E', lines, static_cast<int>(lines.size()), before, AllTypes());
  }
  const std::string heldFiles[] = {GetJobTypesPath(root, 7, 12), GetUnsortPath(root, 7, 12),
                                   GetMaterialFilePath(kTypeW, root, 7, 12)};
  for (int save = 0; save < 6; ++save) {
    const std::string& held = heldFiles[save % 3];
    SCOPED_TRACE(held);
    const std::string heldThere = rootThere + held.substr(root.size());
    int fd = ::open(heldThere.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << heldThere;
    FakeSleeper sleeper{kPausesOnAShare};
    // The backup there has read the file by the save's second try to put
    // its new copy in place.
    posix::FaultInjector calls;
    int tries = 0;
    calls.Watch(posix::Call::Rename, [&](const std::string& from) {
      // Reached through the folder as the save opened it: by its name there.
      if (!from.ends_with("/" + std::filesystem::path(held).filename().string() + ".Sav") || ++tries != 2)
        return;
      ::close(fd);
      fd = -1;
    });
    TMaterialList lines = save % 2 == 0 ? ChangedJobLines() : SampleJobLines();
    EXPECT_NO_THROW(
        SaveJobMaterialFiles(root, 7, 12, 'E', lines, static_cast<int>(lines.size()), before, AllTypes()));
    if (fd >= 0) ::close(fd);
    EXPECT_GE(tries, 2) << "the held file was replaced under its holder";
    TMaterialList loaded;
    int count = -1;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root, 7, 12, loaded, count, counts);
    EXPECT_EQ(loaded, lines);
  }
}

// Every file of the folder as the server keeps it, by name: what no client's
// cache makes up. The jobs' claims are folders, and no file of the folder.
std::map<std::string, std::string> FilesOnServer(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (!entry.is_directory()) files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  return files;
}

// The open job's save asks first whether its hold still stands. While it
// stands the save goes through, and the other computer finds the job in
// use; a look at the hold that fails is no answer either way: raised,
// naming the job's lock, nothing written or let go, and once the look
// passes the save goes through. Once the hold was lost (another computer
// judged its lease dead and broke it, as a breaker does on the server: the
// lease taken aside and deleted, the claim removed) and that computer
// opened the job and saved it, our save is refused before it writes
// anything, the lines and the unsaved changes stay, and the other
// computer's files and hold stay as they were.
TEST(JobSaveOnAShopsShare, ASaveGoesThroughOnlyWhileTheJobsHoldStands) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  SmbShare share(SmbShare::ShopSettings{users.Group(), users.First(), users.Second()});
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  // Opening the job makes its folder the current directory, which would
  // keep the share from being unmounted.
  const ScopeExit leaveShare([] { std::filesystem::current_path("/"); });
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string root = share.Path() + "/Shop";
  const std::string rootThere = share.SecondClientPath() + "/Shop";
  ForceDirectoriesWithRetries(root + "/Data");
  test::CreateFolderDirectory(root, 7);
  const std::string onServer = SmbShare::BaseFolder() + "/share/";
  const std::string folderOnServer = onServer + GetFolderDirectory(root, 7).substr(share.Path().size() + 1);
  const auto claimOnServer = [&](int job) {
    return onServer + JobLockFilePathUnder(root, 7, job).substr(share.Path().size() + 1);
  };
  const auto breakHoldOnServer = [&](int job) {
    const std::string claim = claimOnServer(job);
    for (const auto& entry : std::filesystem::directory_iterator(claim)) {
      if (!entry.path().filename().string().starts_with("H.")) continue;
      const std::string aside = claim + "/B.broken";
      std::filesystem::rename(entry.path(), aside);
      std::filesystem::remove(aside);
    }
    std::filesystem::remove(claim);
  };

  enum class Meanwhile { Nobody, LookFails, HoldBrokenAndJobOpenedThere };
  struct Case {
    const char* what;
    int job;
    Meanwhile meanwhile;
  };
  const Case cases[] = {{"nobody came meanwhile", 1, Meanwhile::Nobody},
                        {"the look at the hold fails", 2, Meanwhile::LookFails},
                        {"the hold was broken and the other computer opened the job", 3,
                         Meanwhile::HoldBrokenAndJobOpenedThere}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEmptyJobTypes(root, 7, c.job, 'E');
    TTypesPresent present{};
    TMaterialList saved = SampleJobLines();
    SaveJobMaterialFiles(root, 7, c.job, 'E', saved, static_cast<int>(saved.size()), present, AllTypes());

    OpenJob here;
    here.RootDir = root;
    FileVariable lock;
    HeldLockFileMark mark;
    ASSERT_FALSE(OpenExistingJob(here, 7, c.job, {}, lock, mark).Refused());
    FillJobSlot(here, kOpenJobSlot, "Shop", 7, "Beams", c.job, std::move(lock), mark);
    ReadJobTypes(root, 7, c.job, here.Settings.dimensionSystem, here.Settings.typesPresentAtLastWrite);
    here.LoadLines();
    here.EnterLines(static_cast<int>(here.MaterialList().size()),
                    {StoreLine(kTypeAngle, "L1", 4, 720, "ours")});
    const TMaterialList ours = here.MaterialList();
    ASSERT_EQ(here.UnsavedChangeCount(), 1);
    ASSERT_TRUE(std::filesystem::is_directory(claimOnServer(c.job)));

    OpenJob there;
    there.RootDir = rootThere;
    FileVariable lockThere;
    HeldLockFileMark markThere;
    if (c.meanwhile == Meanwhile::HoldBrokenAndJobOpenedThere) {
      breakHoldOnServer(c.job);
      ASSERT_FALSE(OpenExistingJob(there, 7, c.job, {}, lockThere, markThere).Refused());
      TMaterialList theirLines = {StoreLine(kTypeBar, "b9", 12, 96, "theirs")};
      TTypesPresent theirPresent{};
      SaveJobMaterialFiles(rootThere, 7, c.job, 'E', theirLines, static_cast<int>(theirLines.size()),
                           theirPresent, AllTypes());
    }
    const std::map<std::string, std::string> before = FilesOnServer(folderOnServer);

    if (c.meanwhile == Meanwhile::HoldBrokenAndJobOpenedThere) {
      try {
        here.SaveLines(TTypesToWrite::AllTypes);
        ADD_FAILURE() << "the save went through";
      } catch (const KvJobHoldLostError& error) {
        EXPECT_EQ(error.Message(), JobHoldLostText("Beams", JobWrite::Lines));
      }
      EXPECT_EQ(FilesOnServer(folderOnServer), before) << "the other computer's files were changed";
      EXPECT_TRUE(here.HoldLost());
      EXPECT_EQ(here.UnsavedChangeCount(), 1);
      EXPECT_EQ(here.MaterialList(), ours);
      EXPECT_TRUE(lockThere.IsOpen()) << "the other computer's hold";
      EXPECT_TRUE(JobIsLocked(root, 7, c.job));
    } else {
      if (c.meanwhile == Meanwhile::LookFails) {
        // A look that fails for good is no answer: raised after the file
        // layer's retries, naming the job's lock, with nothing written and
        // nothing let go; asked again once it passes, the hold stands.
        posix::FaultInjector calls;
        calls.Fail(posix::Call::Status, EIO, 1000, 0, "Job" + GetJobFileSuffix(c.job) + ".Lck");
        try {
          here.SaveLines(TTypesToWrite::AllTypes);
          ADD_FAILURE() << "the save went through";
        } catch (const KvJobHoldLostError&) {
          ADD_FAILURE() << "a failed look was taken for a lost hold";
        } catch (const KvError& error) {
          EXPECT_NE(error.Message().find(JobLockFilePathUnder(root, 7, c.job)), std::string::npos)
              << error.Message();
        }
        EXPECT_GT(calls.Failed(), 0);
        EXPECT_EQ(FilesOnServer(folderOnServer), before);
        EXPECT_FALSE(here.HoldLost());
        EXPECT_EQ(here.UnsavedChangeCount(), 1);
        EXPECT_EQ(here.MaterialList(), ours);
      }
      EXPECT_NO_THROW(here.SaveLines(TTypesToWrite::AllTypes));
      EXPECT_FALSE(here.HoldLost());
      EXPECT_EQ(here.UnsavedChangeCount(), 0);
      EXPECT_EQ(OpenExistingJob(there, 7, c.job, {}, lockThere, markThere).Kind, TJobRefusalKind::InUse);
      TMaterialList loaded;
      int count = -1;
      TMaterialLineCount counts{};
      LoadJobMaterialFiles(rootThere, 7, c.job, loaded, count, counts);
      EXPECT_EQ(loaded, here.MaterialList());
    }
    UnlockJob(here.FolderAndJobSlots[kOpenJobSlot], here.JobLockFiles[kOpenJobSlot]);
    TFolderAndJobCombo heldThere;
    heldThere.Folder.Index = 7;
    heldThere.Job.Index = c.job;
    UnlockJob(heldThere, lockThere);
    EXPECT_FALSE(std::filesystem::exists(claimOnServer(c.job))) << "a hold was left";
  }
}

// A user's save on the serving computer's own folder, stopped (a laptop's
// sleep) after its ask of the job's hold and before its first write, for
// longer than the lease; meanwhile another computer opened the job, which
// broke the dead claim, and saved it. Woken, the save writes nothing and
// tells that the hold was lost, whether it goes on at once or only once its
// keeper renewed the lease it no longer holds; the other computer's files
// and hold stay.
TEST(JobSaveOnAnSmbShare, ASaveStoppedPastItsLeaseWritesNothingOnceAnotherComputerTookTheJob) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  const ScopeExit leaveShare([] { std::filesystem::current_path("/"); });
  const HoldTiming shortLeases{3000, 500, 1500};
  const ScopedShortHoldTiming timing(shortLeases);
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string onServer = SmbShare::BaseFolder() + "/share/Shop";
  const std::string rootThere = share.SecondClientPath() + "/Shop";
  ForceDirectoriesWithRetries(onServer + "/Data");
  test::CreateFolderDirectory(onServer, 7);
  const std::string folderOnServer = GetFolderDirectory(onServer, 7);

  struct Row {
    const char* what;
    int job;
    bool keeperRenewsFirst;
  };
  for (const Row& row : {Row{"it goes on as it wakes", 1, false},
                         Row{"its keeper had its turns before it went on", 2, true}}) {
    SCOPED_TRACE(row.what);
    WriteEmptyJobTypes(onServer, 7, row.job, 'E');
    TTypesPresent present{};
    TMaterialList saved = SampleJobLines();
    SaveJobMaterialFiles(onServer, 7, row.job, 'E', saved, static_cast<int>(saved.size()), present,
                         AllTypes());

    QProcess saving;
    saving.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saving.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_paused_save"),
                 {QString::fromStdString(onServer), QStringLiteral("7"), QString::number(row.job)});
    const auto nextLine = [&saving] {
      while (!saving.canReadLine() && saving.state() != QProcess::NotRunning &&
             saving.waitForReadyRead(60000)) {
      }
      return saving.readLine().trimmed().toStdString();
    };
    ASSERT_EQ(nextLine(), "asked");
    ASSERT_EQ(::kill(static_cast<pid_t>(saving.processId()), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(PastTheLeaseMs(shortLeases)));

    OpenJob there;
    there.RootDir = rootThere;
    FileVariable lockThere;
    HeldLockFileMark markThere;
    ASSERT_FALSE(OpenExistingJob(there, 7, row.job, {}, lockThere, markThere).Refused())
        << "the stopped save's dead claim was not broken";
    TMaterialList theirLines = {StoreLine(kTypeBar, "b9", 12, 96, "theirs")};
    TTypesPresent theirPresent{};
    SaveJobMaterialFiles(rootThere, 7, row.job, 'E', theirLines, static_cast<int>(theirLines.size()),
                         theirPresent, AllTypes());
    const std::map<std::string, std::string> theirs = FilesOnServer(folderOnServer);

    ASSERT_EQ(::kill(static_cast<pid_t>(saving.processId()), SIGCONT), 0);
    // Its keeper runs at once as it wakes; a few of its turns later it has.
    if (row.keeperRenewsFirst)
      std::this_thread::sleep_for(std::chrono::milliseconds(4 * shortLeases.renewMs));
    saving.write("go\n");
    const std::string since = nextLine();
    if (row.keeperRenewsFirst) {
      ASSERT_TRUE(since.starts_with("since ")) << since;
      const int ms = std::stoi(since.substr(6));
      // A lease it can no longer trust is not renewed: a renewal now would
      // make the lease look kept although another took the job meanwhile.
      EXPECT_GE(ms, PastTheLeaseMs(shortLeases)) << "the keeper renewed a lease past its trust: " << since;
    }
    EXPECT_EQ(nextLine(), "lost");
    saving.closeWriteChannel();
    EXPECT_TRUE(saving.waitForFinished(60000));

    EXPECT_EQ(FilesOnServer(folderOnServer), theirs) << "the stopped save wrote after the other computer";
    TMaterialList loaded;
    int count = -1;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(rootThere, 7, row.job, loaded, count, counts);
    EXPECT_EQ(loaded, theirLines);
    EXPECT_TRUE(HeldLockFileStands(lockThere, markThere)) << "the other computer's hold";
    TFolderAndJobCombo heldThere;
    heldThere.Folder.Index = 7;
    heldThere.Job.Index = row.job;
    UnlockJob(heldThere, lockThere);
  }
}

}  // namespace
}  // namespace kv::test
