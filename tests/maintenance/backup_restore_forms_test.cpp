// The Backup Folder and Restore Folder dialogs: what they show, their work
// run off the GUI thread, and the destination folders they make and clean up.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cerrno>
#include <filesystem>

#include "maintenance/folder_restore.h"
#include "maintenance/forms/backup_folder_form.h"
#include "maintenance/forms/folder_restore_dialogs.h"
#include "maintenance/forms/restore_folder_form.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/system_folder_fixture.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

class BackupRestoreForms : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeSystemFolder(Root());
    std::vector<std::string> folders(kListSlotCount);
    folders[0] = "Main: Shop";
    folders[51] = "Last";
    test::WriteFileBytes(GetFolderListPath(Root()), EncodeListSlotNames(folders));
    std::vector<std::string> jobs(kListSlotCount);
    jobs[3] = "Tower";
    test::WriteFileBytes(GetJobDirectoryPath(Root(), 1), EncodeListSlotNames(jobs));
    test::WriteFileBytes(GetMaterialFilePath(1, Root(), 1, 4), "tower items");
  }
  const std::string& Root() const { return root_.Path(); }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

// Through a view of the data tree, as through a second computer's client,
// the restore's question asks about the same jobs as on the local disk: the
// jobs' holds reach every way in.
TEST_F(BackupRestoreForms, TheRestoresQuestionIsTheSameThroughAView) {
  test::TempFolder views;
  test::BindfsMount view(Root(), views / "view");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  for (const bool throughView : {false, true}) {
    SCOPED_TRACE(throughView ? "through a view" : "on the local disk");
    const std::string root = throughView ? view.Path() : Root();
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Cancel);
    EXPECT_FALSE(ConfirmFolderRestore(root, 1, "Main: Shop"));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], ReplaceJobsQuestion(1, "Main: Shop"));
  }
}

TEST_F(BackupRestoreForms, BackUpThenRestoreIntoAnotherFolder) {
  const std::string archive = Root() + "/Backups/Main_ Shop/Oru172.MORVANE";
  {
    TfrmBackup1 backup(Root());
    backup.show();
    EXPECT_EQ(backup.ArchiveName(), "Oru172.MORVANE");
    ASSERT_EQ(backup.Folders()->count(), 2);
    // Natural order: "Last" comes first and is selected, its default
    // destination made at once; picking the other makes that one too.
    EXPECT_EQ(backup.Folders()->currentText().toStdString(), "Last");
    EXPECT_EQ(backup.Destination()->text().toStdString(), Root() + "/Backups/Last");
    EXPECT_TRUE(Exists(Root() + "/Backups/Last"));
    const int main = backup.Folders()->findText(QStringLiteral("Main: Shop"));
    backup.Folders()->setCurrentIndex(main);
    emit backup.Folders()->activated(main);
    EXPECT_EQ(backup.Destination()->text().toStdString(), Root() + "/Backups/Main_ Shop");
    EXPECT_TRUE(Exists(Root() + "/Backups/Main_ Shop"));
    test::ScriptedUserMessages messages;
    backup.btnBackUpClick();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind("Backup is complete.", 0), 0u);
    EXPECT_TRUE(Exists(archive));
    backup.reject();
  }
  // The folder that received the archive stays; the unused one is gone.
  EXPECT_TRUE(Exists(archive));
  EXPECT_FALSE(Exists(Root() + "/Backups/Last"));

  TfrmRestore1 restore(Root());
  restore.show();
  EXPECT_EQ(restore.ArchiveSource()->text().toStdString(),
            "(no archive has been selected...click Browse to select one)");
  restore.Folders()->setCurrentIndex(
      restore.Folders()->findText(QStringLiteral("Last")));  // empty: no question
  restore.ChooseArchive(archive);
  test::ScriptedUserMessages messages;
  restore.btnRestoreClick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Folder \"Last\" has been successfully restored."});
  EXPECT_EQ(test::FolderSnapshot(GetFolderDirectory(Root(), 52)),
            test::FolderSnapshot(GetFolderDirectory(Root(), 1)));
}

TEST_F(BackupRestoreForms, RestoreWithoutAnArchiveNamesTheCurrentArchive) {
  TfrmRestore1 restore(Root());
  restore.show();
  test::ScriptedUserMessages messages;
  restore.btnRestoreClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("Sorry...no archive has been selected.", 0), 0u);
  EXPECT_NE(messages.Texts()[0].find("Oru172.MORVANE, etc."), std::string::npos);
}

// The unused destination is removed as the window closes, on its thread:
// one attempt, never a wait, and a removal that fails leaves the folder.
TEST_F(BackupRestoreForms, ClosingNeverWaitsOnTheUnusedDestination) {
  TfrmBackup1 backup(Root());
  backup.show();
  ASSERT_TRUE(Exists(Root() + "/Backups/Last"));
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RemoveDirectory, EIO, 1000);
  backup.reject();
  EXPECT_EQ(faults.Calls(posix::Call::RemoveDirectory), 1);
  EXPECT_EQ(sleeper_.Count(), 0);
  EXPECT_TRUE(Exists(Root() + "/Backups/Last"));
}

// A restore whose folder another member moved away by its end is told as
// what it is, the upgrade's messages first, never as a folder restored.
TEST(RestoreOutcomeShown, AFolderGoneFromItsNameByTheEndIsNeverToldAsRestored) {
  RestoreOutcome outcome;
  outcome.Result = RestoreResult::LeftItsName;
  outcome.Details =
      "This restore changed the folder /shop/Data/Data_0007, but another user has since moved it.";
  outcome.Upgrade.Messages = {"Job Tower in folder Shop could not be converted."};
  test::ScriptedUserMessages messages;
  ShowFolderRestoreOutcome(outcome, "/backups/Oru172.MORVANE", "Shop");
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{outcome.Upgrade.Messages[0], outcome.Details}));
  for (const MessageRequest& shown : messages.Shown()) EXPECT_EQ(shown.kind, MessageKind::Error);
}

}  // namespace
}  // namespace kv
