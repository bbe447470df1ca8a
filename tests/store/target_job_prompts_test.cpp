// The prompts that offer to open the job a copy, a sequence extraction or a
// buy list went to: their texts, the locks after Yes and after No, and the
// buy-list notice with its "do not show again" setting.
#include "store/forms/target_job_prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <string>

#include "files/file_folder_ops.h"
#include "start/app_state.h"
#include "store/data_tree.h"
#include "store/forms/buy_list_information_form.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "store/target_job_handover.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Follows the offer to open a target job from the prompt to its effect on slots, locks, working
// folder and window title. The fixture locks job 12 of folder 7 as the open job and job 13 of
// folder 8 as the target in the second slot. No releases the target; Yes moves it, still locked,
// into the open slot and releases the old job. Either answer empties the second slot, so a test
// that makes another offer must fill it again first. The message answers are scripted beforehand,
// while the buy-list notice is a real modal form that a timer answers.
TFolderAndJobCombo Slot(const std::string& root, int folder, const std::string& folderName, int job,
                        const std::string& jobName) {
  TFolderAndJobCombo slot;
  slot.Folder.Index = folder;
  slot.Folder.Name = folderName;
  slot.Folder.WorkingDirectory = GetFolderDirectory(root, folder);
  slot.Job.Index = job;
  slot.Job.Name = jobName;
  slot.Job.FilenameSuffix = GetJobFileSuffix(job);
  return slot;
}

TEST(TargetJobPromptText, ByModeWithFoldersNamedOnlyWhenTheyDiffer) {
  const TFolderAndJobCombo open = Slot("", 7, "Shop", 12, "Job A");
  // Both targets are job 13 with the same name, so only the folder tells them apart. The empty
  // root will do, as the expected texts hold names and no paths.
  const TFolderAndJobCombo sameFolder = Slot("", 7, "Shop", 13, "Job B");
  const TFolderAndJobCombo otherFolder = Slot("", 8, "Yard", 13, "Job B");
  struct Case {
    int mode;
    // A reference, so the slots above must outlive the table; they are locals of the same test.
    const TFolderAndJobCombo& target;
    std::string text;
  };
  const Case cases[] = {
      {kTargetJobCopied, sameFolder,
       "Job \"Job A\" has been copied to Job \"Job B\".\r\n\r\nThe act of copying a job to a new one does "
       "not "
       "automatically open the copy.  Would you like to close the currently-open job, and open job \"Job "
       "B\"?  "
       "Click Yes to do so, or click No if you want Job \"Job A\" to remain open."},
      {kTargetJobCopied, otherFolder,
       "Job \"Job A\" in Folder \"Shop\" has been copied to Job \"Job B\" in Folder \"Yard\".\r\n\r\nThe act "
       "of "
       "copying a job to a new one does not automatically open the copy.  Would you like to close the "
       "currently-open job, and open job \"Job B\" in Folder \"Yard\"?  Click Yes to do so, or click No if "
       "you "
       "want Job \"Job A\" in Folder \"Shop\" to remain open."},
      {kTargetJobExtractedSequences, sameFolder,
       "Items containing selected sequences in Job \"Job A\" have been copied to Job \"Job B\".\r\n\r\nThe "
       "act of "
       "extracting sequences to a new job does not automatically open the job that received those sequences. "
       " "
       "Would you like to close the currently-open job, and open job \"Job B\"?  Click Yes to do so, or "
       "click No "
       "if you want Job \"Job A\" to remain open."},
      {kTargetJobBuyList, otherFolder,
       "A buy list of the gross material required for Job \"Job A\" in Folder \"Shop\" has been sent to Job "
       "\"Job "
       "B\" in Folder \"Yard\".\r\n\r\nThe act of building a buy list does not automatically open the buy "
       "list.  "
       "Would you like to close the currently-open job, and open job \"Job B\" in Folder \"Yard\"?  Click "
       "Yes to "
       "do so, or click No if you want Job \"Job A\" in Folder \"Shop\" to remain open."},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetJobPromptText(c.mode, open, c.target), c.text) << c.mode;
}

// Answers the buy-list notice whenever it is shown: ticks the box as told
// and presses Ok.
class BuyListNoticeAnswerer {
 public:
  // Must be alive while the offer runs. The modal notice holds up the calling test, but its own
  // event loop still fires the timer, and that is how the notice gets answered.
  explicit BuyListNoticeAnswerer(bool tick) : tick_(tick) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Gives null when no modal window is up or when it is another kind of form; the tick then
      // does nothing and the next one looks again.
      auto* form = qobject_cast<TfrmInformationBuyListShouldNotBeNested*>(QApplication::activeModalWidget());
      if (form == nullptr || !form->isVisible()) return;
      ++shown_;
      // Caption and text are copied before the click, because the form may be gone once Ok has
      // closed it.
      caption_ = form->windowTitle();
      text_ = form->lblInfo()->text();
      // Set before Ok is pressed, so that the form finds the box in its final state when it
      // closes.
      form->cbHideDialogInFuture()->setChecked(tick_);
      form->btnOk()->click();
    });
    // An interval of 0 fires whenever the event loop has dealt with its waiting events, so the
    // notice is answered without a fixed delay.
    timer_.start(0);
  }
  int Shown() const { return shown_; }
  const QString& Caption() const { return caption_; }
  const QString& Text() const { return text_; }

 private:
  bool tick_;
  int shown_ = 0;
  QString caption_;
  QString text_;
  // Declared last and so destroyed first: no tick can reach the other members after they are gone.
  QTimer timer_;
};

class TargetJobPromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openJob_.RootDir = root_.Path();
    // The working folder belongs to the whole process and a Yes changes it, so it is noted here
    // for TearDown to go back to.
    startFolder_ = QDir::currentPath().toStdString();
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), 7);
    test::CreateFolderDirectory(root_.Path(), 8);
    openJob_.FolderAndJobSlots[kOpenJobSlot] = Slot(root_.Path(), 7, "Shop", 12, "Job A");
    // If a lock cannot be had, the fatal failure skips the test's body, but TearDown still runs
    // and cleans up.
    ASSERT_TRUE(LockJob(root_.Path(), 7, 12, openJob_.JobLockFiles[kOpenJobSlot]));
    ASSERT_TRUE(SendToTarget());
    // The list is shared by the whole process. A "True" left by an earlier test would keep the
    // buy-list notice from showing.
    AppStateList.Clear();
  }
  // A command has just written into job B of folder Yard, held in slot 2.
  bool SendToTarget() {
    openJob_.FolderAndJobSlots[kSecondJobSlot] = Slot(root_.Path(), 8, "Yard", 13, "Job B");
    return LockJob(root_.Path(), 8, 13, openJob_.JobLockFiles[kSecondJobSlot]);
  }
  // The job's claim a slot holds: the folder its lease lies in.
  static std::string ClaimOf(const FileVariable& lock) {
    const std::string& lease = lock.Name();
    const std::size_t slash = lease.rfind('/');
    // Cuts the last part off the path: "a/b/c" gives "a/b". A name without a slash gives an empty
    // string, which matches no job's lock path.
    return slash == std::string::npos ? std::string() : lease.substr(0, slash);
  }
  void TearDown() override {
    for (int slot = 1; slot <= kJobSlotCount; ++slot) {
      // Unlocked before the slot is cleared, because UnlockJob is given the slot along with the
      // lock file. All slots are gone through, as the job may be in either one by now.
      UnlockJob(openJob_.FolderAndJobSlots[slot], openJob_.JobLockFiles[slot]);
      openJob_.FolderAndJobSlots[slot] = TFolderAndJobCombo{};
    }
    AppStateList.Clear();
    // After a Yes the process stands in a folder below root_, so it steps out before root_ is
    // destroyed.
    ChangeDirectoryWithRetries(startFolder_);
  }

  // Declared before openJob_ and so destroyed after it, when the lock files held there are gone.
  test::TempFolder root_;
  OpenJob openJob_;
  test::FakeSleeper sleeper_;
  std::string startFolder_;
  // A widget needs the QApplication to exist before the fixture is built.
  QWidget mainWindow_;
};

TEST_F(TargetJobPromptsTest, NoReleasesTheTargetAndKeepsTheOpenJob) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::No);
  mainWindow_.setWindowTitle("Kelvatro   <Job A>");
  OfferToOpenCopiedJob(openJob_, &mainWindow_);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Information);
  EXPECT_EQ(messages.Shown()[0].buttons, (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No}));
  // The expected text is built from new slots, since the offer has already emptied the second one.
  EXPECT_EQ(messages.Texts()[0],
            TargetJobPromptText(kTargetJobCopied, Slot(root_.Path(), 7, "Shop", 12, "Job A"),
                                Slot(root_.Path(), 8, "Yard", 13, "Job B")));

  EXPECT_EQ(openJob_.FolderAndJobSlots[kOpenJobSlot].Job.Index, 12);
  EXPECT_TRUE(openJob_.JobLockFiles[kOpenJobSlot].IsOpen());
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));
  // Looks at the disk as well as the slot: the lock itself must be gone, so that others can take
  // the job.
  EXPECT_FALSE(std::filesystem::exists(JobLockFilePathUnder(root_.Path(), 8, 13)));
  EXPECT_FALSE(openJob_.JobLockFiles[kSecondJobSlot].IsOpen());
  EXPECT_EQ(openJob_.FolderAndJobSlots[kSecondJobSlot].Folder.Index, 0);
  EXPECT_EQ(openJob_.FolderAndJobSlots[kSecondJobSlot].Job.Index, 0);
  EXPECT_EQ(mainWindow_.windowTitle(), "Kelvatro   <Job A>");
}

TEST_F(TargetJobPromptsTest, YesMakesTheTargetTheOpenJobStillLockedByThisProgram) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Yes);
  OfferToOpenExtractedSequencesJob(openJob_, &mainWindow_);

  const TFolderAndJobCombo& open = openJob_.FolderAndJobSlots[kOpenJobSlot];
  EXPECT_EQ(open.Folder.Index, 8);
  EXPECT_EQ(open.Folder.Name, "Yard");
  EXPECT_EQ(open.Job.Index, 13);
  EXPECT_EQ(open.Job.Name, "Job B");
  // The job number is padded to four digits: 13 gives "_0013".
  EXPECT_EQ(open.Job.FilenameSuffix, "_0013");
  EXPECT_TRUE(openJob_.JobLockFiles[kOpenJobSlot].IsOpen());
  // The open slot must hold the lock of job 13, not the one it had for job 12.
  EXPECT_EQ(ClaimOf(openJob_.JobLockFiles[kOpenJobSlot]), JobLockFilePathUnder(root_.Path(), 8, 13));
  EXPECT_TRUE(JobIsLocked(root_.Path(), 8, 13));
  EXPECT_FALSE(std::filesystem::exists(JobLockFilePathUnder(root_.Path(), 7, 12)));
  EXPECT_FALSE(openJob_.JobLockFiles[kSecondJobSlot].IsOpen());
  EXPECT_EQ(openJob_.FolderAndJobSlots[kSecondJobSlot].Job.Index, 0);
  EXPECT_EQ(QDir::currentPath().toStdString(), GetFolderDirectory(root_.Path(), 8));
  EXPECT_EQ(mainWindow_.windowTitle(), "Kelvatro   <Job B>");
  // The target was never free: no wait for a lock, no message but the prompt.
  EXPECT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(sleeper_.Count(), 0);
}

// A target whose lock slot 2 does not hold is locked before anything
// changes; when another user has it, the open job stays open and locked.
TEST_F(TargetJobPromptsTest, YesForATargetThatCannotBeLockedKeepsTheOpenJob) {
  // UnlockJob gets a copy, so the second slot goes on naming job B while its lock is given up.
  TFolderAndJobCombo released = openJob_.FolderAndJobSlots[kSecondJobSlot];
  UnlockJob(released, openJob_.JobLockFiles[kSecondJobSlot]);
  FileVariable otherUser;
  // A separate lock variable plays the other user; though it is in the same process, it keeps the
  // job from being locked again.
  ASSERT_TRUE(LockJob(root_.Path(), 8, 13, otherUser));

  test::ScriptedUserMessages messages;
  // Yes answers the prompt, Ok the message that the lock could not be had.
  messages.Answer(MessageButton::Yes).Answer(MessageButton::Ok);
  mainWindow_.setWindowTitle("Kelvatro   <Job A>");
  EXPECT_FALSE(AskToOpenTargetJob(openJob_, kTargetJobCopied, [&](const std::string& caption) {
    mainWindow_.setWindowTitle(QString::fromStdString(caption));
  }));
  ASSERT_EQ(messages.Texts().size(), 2u);
  // A result of 0 means that the text starts with these words; what follows them is left open.
  EXPECT_EQ(messages.Texts()[1].rfind("Job could not be locked.", 0), 0u) << messages.Texts()[1];

  EXPECT_EQ(openJob_.FolderAndJobSlots[kOpenJobSlot].Job.Index, 12);
  EXPECT_TRUE(openJob_.JobLockFiles[kOpenJobSlot].IsOpen());
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 12));
  // The failed attempt empties the second slot too, which is why it is filled again below.
  EXPECT_EQ(openJob_.FolderAndJobSlots[kSecondJobSlot].Job.Index, 0);
  EXPECT_FALSE(openJob_.JobLockFiles[kSecondJobSlot].IsOpen());
  EXPECT_EQ(mainWindow_.windowTitle(), "Kelvatro   <Job A>");

  // Once the other user lets go, Yes makes it the open job, locked.
  TFolderAndJobCombo theirs = Slot(root_.Path(), 8, "Yard", 13, "Job B");
  UnlockJob(theirs, otherUser);
  openJob_.FolderAndJobSlots[kSecondJobSlot] =
      Slot(root_.Path(), 8, "Yard", 13, "Job B");  // named, not locked
  messages.Answer(MessageButton::Yes);
  // An empty caption callback is accepted; the job still changes.
  EXPECT_TRUE(AskToOpenTargetJob(openJob_, kTargetJobCopied, {}));
  EXPECT_EQ(openJob_.FolderAndJobSlots[kOpenJobSlot].Job.Index, 13);
  EXPECT_EQ(ClaimOf(openJob_.JobLockFiles[kOpenJobSlot]), JobLockFilePathUnder(root_.Path(), 8, 13));
  EXPECT_TRUE(JobIsLocked(root_.Path(), 8, 13));
  EXPECT_FALSE(std::filesystem::exists(JobLockFilePathUnder(root_.Path(), 7, 12)));
  EXPECT_FALSE(openJob_.JobLockFiles[kSecondJobSlot].IsOpen());
}

TEST_F(TargetJobPromptsTest, BuyListNoticeFollowsTheSetting) {
  test::ScriptedUserMessages messages;
  // One No for each of the three offers. The notice is a form of its own and uses up none of these
  // answers.
  messages.Answer(MessageButton::No).Answer(MessageButton::No).Answer(MessageButton::No);
  const std::string key = "frmMain-Boolean-HideDoNotNestBuyListInformationDialog";
  std::string value;
  {
    // The block ends this answerer before the next offer, so each one counts from 0 and two never
    // compete for a notice.
    BuyListNoticeAnswerer answerer(false);
    OfferToOpenBuyListJob(openJob_, &mainWindow_);
    EXPECT_EQ(answerer.Shown(), 1);
    EXPECT_EQ(answerer.Caption(), "Information");
    EXPECT_EQ(answerer.Text(), TfrmInformationBuyListShouldNotBeNested::InformationText());
    EXPECT_TRUE(
        answerer.Text().contains(QString::fromUtf8("the Buy List\u2019s two most useful printouts.")));
    EXPECT_TRUE(answerer.Text().contains(QString::fromUtf8("\u201CBuilding a Buy List\u201D section")));
  }
  ASSERT_TRUE(AppStateList.ValueOf(key, value));
  // Leaving the box unticked still stores a value, so the key is there either way.
  EXPECT_EQ(value, "False");

  // Left unticked, it shows again after the next buy list; ticked, never more.
  ASSERT_TRUE(SendToTarget());
  {
    BuyListNoticeAnswerer answerer(true);
    OfferToOpenBuyListJob(openJob_, &mainWindow_);
    EXPECT_EQ(answerer.Shown(), 1);
  }
  ASSERT_TRUE(AppStateList.ValueOf(key, value));
  EXPECT_EQ(value, "True");

  ASSERT_TRUE(SendToTarget());
  {
    BuyListNoticeAnswerer answerer(false);
    OfferToOpenBuyListJob(openJob_, &mainWindow_);
    // Gives the timer a turn, so that a notice left open without blocking would be counted as
    // well.
    QApplication::processEvents();
    EXPECT_EQ(answerer.Shown(), 0);
  }
  EXPECT_EQ(messages.Shown().size(), 3u);
  EXPECT_FALSE(JobIsLocked(root_.Path(), 8, 13));
}

TEST_F(TargetJobPromptsTest, BuyListNoticeLayout) {
  TfrmInformationBuyListShouldNotBeNested form;
  // Shown first, since the sizes checked below are settled only when the form is laid out.
  form.show();
  EXPECT_GE(form.width(), 556);
  EXPECT_GE(form.height(), 208);
  EXPECT_EQ(form.btnOk()->text(), "Ok");
  EXPECT_TRUE(form.btnOk()->isDefault());
  EXPECT_EQ(form.cbHideDialogInFuture()->text(), "Do not show this message again");
  EXPECT_EQ(form.font().pixelSize(), 13);
  // The whole text shows, whatever font stands in for Tahoma.
  EXPECT_EQ(form.lblInfo()->text(), TfrmInformationBuyListShouldNotBeNested::InformationText());
  // heightForWidth is the height the wrapped text needs at the label's present width; a lower
  // label would cut off its last lines.
  EXPECT_GE(form.lblInfo()->height(), form.lblInfo()->heightForWidth(form.lblInfo()->width()));
}

}  // namespace
}  // namespace kv
