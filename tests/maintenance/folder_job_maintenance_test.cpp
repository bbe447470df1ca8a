// Renaming and deleting folders and jobs: the name rules, the reserved
// folder, the questions, the open job and jobs that another running copy of
// the program has open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>

#include "files/file_variable.h"
#include "hold/hold_timing.h"
#include "maintenance/folder_maintenance.h"
#include "maintenance/forms/job_maintenance_forms.h"
#include "maintenance/job_maintenance.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/lock_holder_process.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Folders 5 "Alpha", 7 "Beta" (jobs 1 "Bridge", 3 "Canopy"), 9 the reserved
// one, 12 "Gamma" (jobs 1 and 2) and 60 "Delta" (job 4); each job has an
// item file and a type-presence file.
class FolderJobMaintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> folders(kListSlotCount);
    folders[4] = "Alpha";
    folders[6] = "Beta";
    folders[8] = "Inventory / Prices";
    folders[11] = "Gamma";
    folders[59] = "Delta";
    test::WriteFileBytes(GetFolderListPath(Root()), EncodeListSlotNames(folders));
    MakeFolder(5, {});
    MakeFolder(7, {{1, "Bridge"}, {3, "Canopy"}});
    MakeFolder(9, {});
    MakeFolder(12, {{1, "One"}, {2, "Two"}});
    MakeFolder(60, {{4, "Four"}});
  }

  void MakeFolder(int folder, std::vector<std::pair<int, std::string>> jobs) {
    std::filesystem::create_directories(GetFolderDirectory(Root(), folder));
    std::vector<std::string> names(kListSlotCount);
    for (const auto& [job, name] : jobs) {
      names[static_cast<std::size_t>(job - 1)] = name;
      test::WriteFileBytes(GetMaterialFilePath(1, Root(), folder, job), "items");
      test::WriteFileBytes(GetJobTypesPath(Root(), folder, job), "E100000000000000000000000");
    }
    test::WriteFileBytes(GetJobDirectoryPath(Root(), folder), EncodeListSlotNames(names));
  }

  std::vector<std::string> FolderNames() const {
    int used = 0, free = 0;
    return DecodeListSlotNames(test::ReadFileBytes(GetFolderListPath(Root())), used, free);
  }
  std::vector<std::string> JobNames(int folder) const {
    int used = 0, free = 0;
    return DecodeListSlotNames(test::ReadFileBytes(GetJobDirectoryPath(Root(), folder)), used, free);
  }
  std::string ListBytes() const { return test::ReadFileBytes(GetFolderListPath(Root())); }

  const std::string& Root() const { return root_.Path(); }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  TFolderAndJobCombo noJob_;
};

TFolderAndJobCombo OpenJobAt(int folder, const std::string& folderName, int job, const std::string& jobName) {
  TFolderAndJobCombo record;
  record.Folder.Index = folder;
  record.Folder.Name = folderName;
  record.Job.Index = job;
  record.Job.Name = jobName;
  return record;
}

TEST_F(FolderJobMaintenance, FolderNamesThatAreRefused) {
  const struct {
    int folder;
    std::string shown;
    std::string typed;
    std::string message;
  } cases[] = {
      {5, "Alpha", "   ", "A blank folder name is not acceptable."},
      {5, "Alpha", std::string(41, 'x'), "This name exceeds the maximum of 40 characters."},
      {9, "Inventory / Prices", "Stock",
       "Sorry...Inventory / Prices is a reserved folder that cannot be renamed."},
      {5, "Alpha", "bETA", "This name is already assigned to another folder."},
      {5, "Alpha", "  Gamma ", "This name is already assigned to another folder."},
      {5, "Alpha", "Bad\xFFName",
       "The folder name contains a character that cannot be stored in a folder name.  "
       "Please choose another name."},
      {5, "Old name", "Fresh",
       "The selected folder no longer exists.\r\n\r\nIt is possible that another network "
       "user has renamed or deleted it."},
  };
  const std::string before = ListBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    test::ScriptedUserMessages messages;
    EXPECT_FALSE(RenameFolderOfDataTree(Root(), c.folder, c.shown, c.typed, noJob_));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], c.message);
    EXPECT_EQ(ListBytes(), before);
  }
}

TEST_F(FolderJobMaintenance, FolderRenamesThatAreCarriedOut) {
  test::ScriptedUserMessages messages;
  const std::string forty(40, 'F');
  EXPECT_TRUE(RenameFolderOfDataTree(Root(), 5, "Alpha", "  " + forty + " ", noJob_));
  EXPECT_EQ(FolderNames()[4], forty);
  // A change of case alone is a change; the very same name is none.
  EXPECT_TRUE(RenameFolderOfDataTree(Root(), 7, "Beta", "BETA", noJob_));
  EXPECT_EQ(FolderNames()[6], "BETA");
  const std::string before = ListBytes();
  EXPECT_FALSE(RenameFolderOfDataTree(Root(), 7, "BETA", "BETA", noJob_));
  EXPECT_EQ(ListBytes(), before);
  // The open job's record follows its folder's new name.
  TFolderAndJobCombo open = OpenJobAt(12, "Gamma", 1, "One");
  EXPECT_TRUE(RenameFolderOfDataTree(Root(), 12, "Gamma", "Shop Floor", open));
  EXPECT_EQ(open.Folder.Name, "Shop Floor");
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(FolderJobMaintenance, DeletingFoldersThatAreRefused) {
  const std::string before = ListBytes();
  {
    test::ScriptedUserMessages messages;
    EXPECT_FALSE(DeleteFolderOfDataTree(Root(), 9, "Inventory / Prices", noJob_));
    EXPECT_EQ(
        messages.Texts(),
        std::vector<std::string>{"Sorry...Inventory / Prices is a reserved folder that cannot be deleted."});
  }
  {
    test::ScriptedUserMessages messages;
    EXPECT_FALSE(DeleteFolderOfDataTree(Root(), 7, "Beta", OpenJobAt(7, "Beta", 3, "Canopy")));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind("This folder cannot be deleted because the currently-open job", 0),
              0u);
  }
  {
    // Another running copy of the program has job 3 open.
    test::WriteFileBytes(JobLockFilePathUnder(Root(), 7, 3), "");
    test::LockHolderProcess other(JobLockFilePathUnder(Root(), 7, 3), "18");
    ASSERT_TRUE(other.Held());
    test::ScriptedUserMessages messages;
    EXPECT_FALSE(DeleteFolderOfDataTree(Root(), 7, "Beta", noJob_));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind(
                  "This folder cannot be deleted because one or more of the jobs located within "
                  "it are locked in use.",
                  0),
              0u);
  }
  {
    // Either question answered with anything but Yes.
    for (MessageButton second : {MessageButton::No, MessageButton::Cancel}) {
      test::ScriptedUserMessages messages;
      messages.Answer(MessageButton::Yes).Answer(second);
      EXPECT_FALSE(DeleteFolderOfDataTree(Root(), 7, "Beta", noJob_));
    }
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::No);
    EXPECT_FALSE(DeleteFolderOfDataTree(Root(), 7, "Beta", noJob_));
  }
  EXPECT_EQ(ListBytes(), before);
  EXPECT_TRUE(Exists(GetMaterialFilePath(1, Root(), 7, 3)));
}

// A new job's lock is taken before its name is listed: a folder whose list
// names no job, one of whose jobs another running copy of the program holds
// all the same, is not deleted.
TEST_F(FolderJobMaintenance, AFolderWhoseListNamesNoJobIsNotDeletedWhileAJobInItIsHeld) {
  for (const int folder : {5, 60}) {
    SCOPED_TRACE(folder);
    // Folder 60's list names job 4; the job being made is 1.
    const std::string lock = JobLockFilePathUnder(Root(), folder, 1);
    test::WriteFileBytes(lock, "");
    test::LockHolderProcess other(lock, "18");
    ASSERT_TRUE(other.Held());
    const std::string before = ListBytes();
    test::ScriptedUserMessages messages;
    EXPECT_FALSE(DeleteFolderOfDataTree(Root(), folder, folder == 5 ? "Alpha" : "Delta", noJob_));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(
        messages.Texts()[0].rfind("This folder cannot be deleted because one or more of the jobs located "
                                  "within it are locked in use.",
                                  0),
        0u);
    EXPECT_EQ(ListBytes(), before);
    EXPECT_TRUE(Exists(GetFolderDirectory(Root(), folder)));
    EXPECT_TRUE(Exists(lock));
  }
}

TEST_F(FolderJobMaintenance, DeletingFoldersAsksTwiceAndKeepsTheDirectoriesOfTheFirst52) {
  {
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Yes).Answer(MessageButton::Yes);
    EXPECT_TRUE(DeleteFolderOfDataTree(Root(), 12, "Gamma", noJob_));
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{
                  "This folder contains (2) jobs.  If you delete the folder, both of those jobs "
                  "will be deleted.\r\n\r\nDo you want to proceed with deleting the folder?",
                  "Are you absolutely sure you want to delete this folder and the 2 jobs it "
                  "contains?"}));
  }
  EXPECT_EQ(FolderNames()[11], "");
  EXPECT_TRUE(Exists(GetFolderDirectory(Root(), 12)));
  EXPECT_EQ(JobNames(12), std::vector<std::string>(kListSlotCount));
  EXPECT_FALSE(Exists(GetMaterialFilePath(1, Root(), 12, 1)));
  EXPECT_FALSE(Exists(GetJobTypesPath(Root(), 12, 2)));
  {
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Yes).Answer(MessageButton::Yes);
    EXPECT_TRUE(DeleteFolderOfDataTree(Root(), 60, "Delta", noJob_));
    EXPECT_EQ(
        messages.Texts()[0].rfind("This folder contains a job.  If you delete the folder, that job will be "
                                  "deleted.",
                                  0),
        0u);
    EXPECT_EQ(messages.Texts()[1],
              "Are you absolutely sure you want to delete this folder and the job that it contains?");
  }
  EXPECT_FALSE(Exists(GetFolderDirectory(Root(), 60)));
  {
    test::ScriptedUserMessages messages;  // an empty folder: no question
    EXPECT_TRUE(DeleteFolderOfDataTree(Root(), 5, "Alpha", noJob_));
    EXPECT_TRUE(messages.Texts().empty());
  }
  const std::vector<std::string> names = FolderNames();
  EXPECT_EQ(names[4], "");
  EXPECT_EQ(names[6], "Beta");
  EXPECT_EQ(names[8], "Inventory / Prices");
  EXPECT_EQ(DeleteFolderFirstQuestion(5).substr(0, 81),
            "This folder contains 5 jobs.  If you delete the folder, all of those jobs will be");
}

// The folder's restore lock, which a share's client may let go of unseen,
// is lost once the deletion has asked its questions (its claim removed the
// way another computer may, or every look at it failing): the folder
// stays listed with every job and file, and the user is told. Through a
// FUSE view, where locks do not reach the file itself, as on a share.
TEST_F(FolderJobMaintenance, ADeletionWhoseHoldOfTheFolderWasLostChangesNothing) {
  test::TempFolder mountPlace;
  test::BindfsMount view(Root(), mountPlace.Path() + "/View");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  for (const bool looksFail : {false, true}) {
    for (const int folder : {12, 60}) {
      SCOPED_TRACE(std::string(looksFail ? "the looks fail" : "the claim removed") + ", folder " +
                   std::to_string(folder));
      const std::string lockName = FolderRestoreStagingRoot("", folder).substr(1) + ".Lck";
      const auto before = test::EveryNameBelow(Root());
      bool lost = false;
      test::ScriptedUserMessages messages;
      messages.Answer(MessageButton::Yes).Answer(MessageButton::Yes);
      {
        posix::FaultInjector calls;
        calls.Watch(posix::Call::Open, [&](const std::string& path) {
          if (lost || !path.ends_with("folders.txt") || !Exists(Root() + "/" + lockName)) return;
          lost = true;
          if (looksFail)
            calls.Fail(posix::Call::Status, EIO, 1 << 30, 0, lockName);
          else
            std::filesystem::remove_all(Root() + "/" + lockName);
        });
        EXPECT_FALSE(DeleteFolderOfDataTree(view.Path(), folder, folder == 12 ? "Gamma" : "Delta", noJob_));
      }
      ASSERT_TRUE(lost);
      if (looksFail)
        EXPECT_NE(messages.Texts().back().find(view.Path() + "/" + lockName), std::string::npos)
            << messages.Texts().back();
      else
        EXPECT_EQ(messages.Texts().back(),
                  FolderDeletionHoldLostText(GetFolderDirectory(view.Path(), folder)));
      std::error_code ignored;
      std::filesystem::remove_all(Root() + "/" + lockName, ignored);
      // A file deleted through the view while still open stands for a moment
      // under bindfs's own hidden name, until the close reaches bindfs: the
      // view's doing, not the deletion's.
      auto after = test::EveryNameBelow(Root());
      std::erase_if(after, [](const auto& entry) {
        const std::string leaf = entry.first.substr(entry.first.find_last_of('/') + 1);
        return leaf.rfind(".fuse_hidden", 0) == 0;
      });
      EXPECT_TRUE(after == before) << "the deletion changed the data tree";
    }
  }
}

// Another user moves the folder away once the deletion has asked its
// questions, just before the folder leaves the list: the deletion stops,
// the folder stays listed, and nothing of the folder moved is deleted.
TEST_F(FolderJobMaintenance, AFolderMovedAwayAfterTheQuestionsStaysListedAndLosesNothing) {
  for (const int folder : {12, 60}) {
    SCOPED_TRACE("folder " + std::to_string(folder));
    const std::string directory = GetFolderDirectory(Root(), folder);
    const std::string moved = directory + " moved";
    const auto before = test::EveryNameBelow(directory);
    const std::string names = ListBytes();
    bool movedAway = false;
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Yes).Answer(MessageButton::Yes);
    {
      posix::FaultInjector calls;
      calls.Watch(posix::Call::Open, [&](const std::string& path) {
        if (movedAway || messages.Texts().size() < 2 || !path.ends_with("folders.txt")) return;
        movedAway = true;
        std::filesystem::rename(directory, moved);
      });
      EXPECT_FALSE(DeleteFolderOfDataTree(Root(), folder, folder == 12 ? "Gamma" : "Delta", noJob_));
    }
    ASSERT_TRUE(movedAway);
    ASSERT_FALSE(messages.Texts().empty());
    EXPECT_EQ(messages.Texts().back().rfind("This folder cannot be deleted now.", 0), 0u)
        << messages.Texts().back();
    EXPECT_EQ(ListBytes(), names) << "the folder left the list";
    EXPECT_TRUE(test::EveryNameBelow(moved) == before) << "the folder moved away lost files";
    std::filesystem::rename(moved, directory);
  }
}

TEST_F(FolderJobMaintenance, JobRenames) {
  TFolderAndJobCombo open = OpenJobAt(7, "Beta", 1, "Bridge");
  const std::string before = test::ReadFileBytes(GetJobDirectoryPath(Root(), 7));
  const struct {
    int job;
    std::string shown;
    std::string typed;
    std::string message;
  } refused[] = {
      {1, "Bridge", " ", "A blank job name is not acceptable."},
      {1, "Bridge", std::string(41, 'j'), "This name exceeds the maximum of 40 characters."},
      {1, "Bridge", "canopy", "This name is already assigned to another job in this folder."},
      {3, "Canopy", "BRIDGE", "This name is already assigned to another job in this folder."},
      {3, "Gone", "New",
       "The selected job no longer exists.  It is possible that another network user has renamed "
       "or deleted it."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    test::ScriptedUserMessages messages;
    EXPECT_FALSE(RenameJobOfFolder(Root(), 7, "Beta", c.job, c.shown, c.typed, open));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(open.Job.Name, "Bridge");
  {
    test::ScriptedUserMessages messages;  // no job chosen: a beep alone
    EXPECT_FALSE(RenameJobOfFolder(Root(), 7, "Beta", 0, "", "New", open));
    EXPECT_EQ(messages.Beeps(), 1);
    EXPECT_TRUE(messages.Texts().empty());
  }
  EXPECT_EQ(test::ReadFileBytes(GetJobDirectoryPath(Root(), 7)), before);

  test::ScriptedUserMessages messages;
  // The open job is ours: its own lock does not stop the rename.
  FileVariable lock;
  ASSERT_TRUE(LockJob(Root(), 7, 1, lock));
  EXPECT_TRUE(RenameJobOfFolder(Root(), 7, "Beta", 1, "Bridge", " Bridge North ", open));
  EXPECT_EQ(open.Job.Name, "Bridge North");
  EXPECT_TRUE(RenameJobOfFolder(Root(), 7, "Beta", 3, "Canopy", "CANOPY", open));
  EXPECT_EQ(open.Job.Name, "Bridge North");
  EXPECT_EQ(JobNames(7)[0], "Bridge North");
  EXPECT_EQ(JobNames(7)[2], "CANOPY");
  const std::string renamed = test::ReadFileBytes(GetJobDirectoryPath(Root(), 7));
  EXPECT_FALSE(RenameJobOfFolder(Root(), 7, "Beta", 3, "CANOPY", "CANOPY", open));
  EXPECT_EQ(test::ReadFileBytes(GetJobDirectoryPath(Root(), 7)), renamed);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(FolderJobMaintenance, JobsOpenElsewhereAreNeitherRenamedNorDeleted) {
  test::WriteFileBytes(JobLockFilePathUnder(Root(), 7, 3), "");
  test::LockHolderProcess other(JobLockFilePathUnder(Root(), 7, 3), "18");
  ASSERT_TRUE(other.Held());
  const std::string inUse =
      "This Job could not be accessed.  It is probably being used by another network user.";
  test::ScriptedUserMessages messages;
  EXPECT_FALSE(RenameJobOfFolder(Root(), 7, "Beta", 3, "Canopy", "Roof", noJob_));
  EXPECT_FALSE(DeleteJobOfFolder(Root(), 7, "Beta", 3, "Canopy", noJob_));
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0].rfind(inUse, 0), 0u);
  EXPECT_EQ(messages.Texts()[1].rfind(inUse, 0), 0u);
  EXPECT_EQ(JobNames(7)[2], "Canopy");
  EXPECT_TRUE(Exists(GetMaterialFilePath(1, Root(), 7, 3)));
}

TEST_F(FolderJobMaintenance, JobDeletion) {
  {
    test::ScriptedUserMessages messages;
    EXPECT_FALSE(DeleteJobOfFolder(Root(), 7, "Beta", 1, "Bridge", OpenJobAt(7, "Beta", 1, "Bridge")));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"You cannot delete the currently-open job."});
  }
  {
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::No);
    EXPECT_FALSE(DeleteJobOfFolder(Root(), 7, "Beta", 3, "Canopy", noJob_));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{
                  "The job Canopy is about to be deleted.\r\n\r\nAre you sure you want to delete it?"});
    EXPECT_TRUE(Exists(GetMaterialFilePath(1, Root(), 7, 3)));
  }
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Yes);
  EXPECT_TRUE(DeleteJobOfFolder(Root(), 7, "Beta", 3, "Canopy", noJob_));
  EXPECT_EQ(JobNames(7)[2], "");
  EXPECT_EQ(JobNames(7)[0], "Bridge");
  EXPECT_FALSE(Exists(GetMaterialFilePath(1, Root(), 7, 3)));
  EXPECT_FALSE(Exists(GetJobTypesPath(Root(), 7, 3)));
  EXPECT_TRUE(Exists(GetMaterialFilePath(1, Root(), 7, 1)));
}

// What the user answers a question with, after something another program
// does while the question is open.
class AnswerAfter final : public UserMessages {
 public:
  AnswerAfter(std::function<void()> meanwhile, MessageButton answer)
      : previous_(&Messages()), meanwhile_(std::move(meanwhile)), answer_(answer) {
    SetUserMessages(this);
  }
  ~AnswerAfter() override { SetUserMessages(previous_ == this ? nullptr : previous_); }
  MessageButton Show(const MessageRequest& request) override {
    texts.push_back(request.text);
    if (request.buttons.size() == 1) return request.buttons.front();
    if (meanwhile_) std::exchange(meanwhile_, nullptr)();
    return answer_;
  }
  void Beep() override {}

  std::vector<std::string> texts;

 private:
  UserMessages* previous_;
  std::function<void()> meanwhile_;
  MessageButton answer_;
};

// The deletion holds the job from before its question until its files are
// gone: another user who opens the job while the question is open is
// refused, whatever the answer, and never holds a job whose files then go.
// Answered No, the job and its files stay and are free again.
TEST_F(FolderJobMaintenance, AJobOpenedWhileItsDeletionAsksIsRefused) {
  for (const MessageButton answer : {MessageButton::Yes, MessageButton::No}) {
    SCOPED_TRACE(answer == MessageButton::Yes ? "Yes" : "No");
    if (answer == MessageButton::No) MakeFolder(7, {{1, "Bridge"}, {3, "Canopy"}});
    FileVariable other(FileKind::Untyped);
    bool opened = true;
    {
      AnswerAfter messages([&] { opened = LockJob(Root(), 7, 3, other); }, answer);
      EXPECT_EQ(DeleteJobOfFolder(Root(), 7, "Beta", 3, "Canopy", noJob_), answer == MessageButton::Yes);
      ASSERT_FALSE(messages.texts.empty());
      EXPECT_EQ(messages.texts[0],
                "The job Canopy is about to be deleted.\r\n\r\nAre you sure you want to delete it?");
    }
    EXPECT_FALSE(opened) << "the job was opened while its deletion held it";
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(Exists(GetMaterialFilePath(1, Root(), 7, 3)), answer == MessageButton::No);
    EXPECT_EQ(JobNames(7)[2], answer == MessageButton::No ? "Canopy" : "");
    // Let go of at the end, its lock file gone with it.
    EXPECT_FALSE(JobIsLocked(Root(), 7, 3));
    EXPECT_FALSE(Exists(JobLockFilePathUnder(Root(), 7, 3)));
  }
}

// A deletion whose release of the job cannot find out whether the claim is
// still its own (every look at it failing from the question on) deletes
// the job all the same, keeps the claim and its lease, and tells the user
// which lock stays and for how long it keeps the other computers out.
TEST_F(FolderJobMaintenance, ADeletionWhoseReleaseFailsKeepsTheClaimAndSaysSo) {
  const std::string claim = JobLockFilePathUnder(Root(), 7, 3);
  posix::FaultInjector faults;
  {
    AnswerAfter messages([&] { faults.Fail(posix::Call::Open, EIO, 1 << 20, 0, "Job_0003.Lck"); },
                         MessageButton::Yes);
    EXPECT_TRUE(DeleteJobOfFolder(Root(), 7, "Beta", 3, "Canopy", noJob_));
    ASSERT_EQ(messages.texts.size(), 2u);
    const std::string& told = messages.texts[1];
    EXPECT_NE(told.find(claim), std::string::npos) << told;
    EXPECT_NE(told.find(posix::ErrorText(EIO)), std::string::npos) << told;
    EXPECT_NE(told.find(std::to_string((CurrentHoldTiming().leaseMs + 999) / 1000) + " seconds"),
              std::string::npos)
        << told;
  }
  faults.ClearRules();
  EXPECT_EQ(JobNames(7)[2], "");
  EXPECT_FALSE(Exists(GetMaterialFilePath(1, Root(), 7, 3)));
  ASSERT_TRUE(std::filesystem::is_directory(claim)) << "the claim was removed on a doubt";
  EXPECT_FALSE(std::filesystem::is_empty(claim)) << "the lease was deleted on a doubt";
}

// A rename holds the job while it writes the list, and lets it go after.
TEST_F(FolderJobMaintenance, ARenameLetsGoOfTheJobItHeld) {
  test::ScriptedUserMessages messages;
  EXPECT_TRUE(RenameJobOfFolder(Root(), 7, "Beta", 3, "Canopy", "Roof", noJob_));
  EXPECT_EQ(JobNames(7)[2], "Roof");
  EXPECT_FALSE(Exists(JobLockFilePathUnder(Root(), 7, 3)));
  FileVariable lock(FileKind::Untyped);
  EXPECT_TRUE(LockJob(Root(), 7, 3, lock));
  EXPECT_TRUE(messages.Texts().empty());
}

// The new name starts as the chosen job's name, selected whenever the box
// takes the focus, so that typing replaces it whole.
TEST_F(FolderJobMaintenance, RenameJobSelectsTheOldNameWhenTheBoxTakesTheFocus) {
  TFolderAndJobCombo open;
  open.Folder.Index = 7;
  open.Job.Index = 1;
  TRenameJobForm form(Root(), open);
  form.show();
  QApplication::setActiveWindow(&form);
  auto* jobs = form.findChild<QComboBox*>(QStringLiteral("cbJobs"));
  auto* newName = form.findChild<QLineEdit*>(QStringLiteral("eNewJobName"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return jobs->count() == 2; }));
  jobs->setCurrentIndex(1);
  emit jobs->activated(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return newName->hasSelectedText(); }));
  EXPECT_EQ(newName->selectedText(), QStringLiteral("Canopy"));

  jobs->setFocus();
  newName->deselect();
  QTest::mouseClick(newName, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return newName->hasSelectedText(); }));
  EXPECT_EQ(newName->selectedText(), QStringLiteral("Canopy"));
  QTest::keyClicks(newName, "Roof");
  EXPECT_EQ(newName->text(), QStringLiteral("Roof"));
}

// Another member of the group who, once the folder has left the list,
// renames the folder of folders away and puts a link to a tree of theirs
// at its name: the deletion of the folder's directory reaches nothing
// behind the link, writes nothing there, and stops, telling the user; the
// directory stays where the folder of folders went.
TEST_F(FolderJobMaintenance, ADeletionMetByAMembersLinkAtTheFolderOfFoldersTouchesNothingBehindIt) {
  namespace fs = std::filesystem;
  const std::string directory = GetFolderDirectory(Root(), 60);
  const std::string data = fs::path(directory).parent_path().string();
  const std::string name = fs::path(directory).filename().string();
  test::TempFolder outside;
  const std::string theirs = outside.Path() + "/Data";
  fs::copy(data, theirs, fs::copy_options::recursive);
  // Without its job list, which a failed deletion would otherwise make.
  fs::remove(theirs + "/" + name + "/" + fs::path(GetJobDirectoryPath(Root(), 60)).filename().string());
  const auto theirsBefore = test::EveryNameBelow(outside.Path());
  bool linked = false;
  std::string told;
  {
    posix::FaultInjector calls;
    calls.Watch(posix::Call::Open, [&](const std::string&) {
      if (linked || FolderNames()[59] != "") return;
      linked = true;
      test::PutMembersLink(Root(), fs::relative(data, Root()).string(), outside.Path());
    });
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Yes).Answer(MessageButton::Yes);
    try {
      DeleteFolderOfDataTree(Root(), 60, "Delta", noJob_);
    } catch (const KvError& e) {
      told = e.what();
    }
  }
  ASSERT_TRUE(linked) << "the folder never left the list";
  EXPECT_EQ(test::EveryNameBelow(outside.Path()), theirsBefore) << told;
  EXPECT_EQ(
      told.rfind("The folder has left the folder list, but the following directory could not be deleted", 0),
      0u)
      << told;
  EXPECT_TRUE(fs::exists(data + " moved/" + name)) << "the directory went without its folder of folders";
}

}  // namespace
}  // namespace kv
