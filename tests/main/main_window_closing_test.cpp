// Closing the job and the window: nothing is lost on the way out, and the
// window does not close while an operation runs or while the job cannot be
// written.
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "platform/posix_io.h"
#include "store/helpers/store_fixtures.h"

namespace kv::test {
namespace {

// Closes the open job or the whole main window under different conditions, then compares the
// window, the job's lock and the files on disk. A test opens a five-line sample job in folder 1,
// slot 3, may change a line in memory, and then closes. The helpers share the state behind Job(),
// which is the window's job only once the window is started, so OpenSampleJob has to run before
// ChangeFirstLine. ScriptedUserMessages supplies the answers to message boxes, and ModalDriver
// works the dialogs.
class MainWindowClosingTest : public MainWindowTest {
 protected:
  void OpenSampleJob(std::vector<std::string> settings = {
                         "Kelvatro-AppStyle=Windows",
                         "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True",
                         "frmMain-Boolean-HideNoOpenJobInformationDialog=True"}) {
    CreateFixtureJob(root.Path(), 1, 3, "Canopy", 'E', SampleJobLines());
    SeedSettings(settings);
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Canopy")); }, ListsReady);
    Start(driver, LauncherEnvironment());
    ASSERT_EQ(window->ListModel()->rowCount(), 5);
  }
  void ChangeFirstLine() {
    TMaterialItem revised = Job().MaterialList()[0];
    revised.Remarks = "REVISED";
    Job().ReplaceLine(0, revised);
    Job().MarkJobUnsaved();
  }
  // The remarks of the first line as the job's files hold them.
  std::string FirstRemarksOnDisk() {
    // Reads into fresh variables rather than through Job(), so a change that is only in memory
    // cannot pass for a saved one.
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root.Path(), 1, 3, lines, count, counts);
    EXPECT_EQ(count, 5);
    // The EXPECT above does not leave the function, so an empty list must not be indexed here.
    return count > 0 ? lines[0].Remarks : std::string();
  }
};

TEST_F(MainWindowClosingTest, ClosingTheJobWritesItEmptiesTheListAndReleasesIt) {
  ScriptedUserMessages messages;
  // Leaves out the setting that hides the no-open-job notice, because this test needs the notice
  // to appear.
  OpenSampleJob({"Kelvatro-AppStyle=Windows", "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True"});
  ChangeFirstLine();
  QString notice;
  ModalDriver driver;
  driver.Then("frmInformationOpenJobRequiredToAccessMostFunctions", [&notice](QWidget* w) {
    notice = Child<QLabel>(w, "lblInfo")->text();
    Child<QPushButton>(w, "btnOk")->click();
  });
  window->CloseCurrentJobClick();
  EXPECT_TRUE(notice.startsWith(QStringLiteral("You have chosen to close the job.")));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <no job open>"));
  EXPECT_EQ(window->ListModel()->rowCount(), 0);
  EXPECT_EQ(window->findChild<QLabel*>("lblLineCount")->text(), QStringLiteral("0"));
  EXPECT_EQ(Job().FolderAndJobSlots[kOpenJobSlot].Folder.Index, 0);
  EXPECT_FALSE(JobIsLocked(root.Path(), 1, 3));
  EXPECT_FALSE(ActionEnabled("CloseCurrentJob"));
  EXPECT_TRUE(ActionEnabled("OpenJob"));
  EXPECT_EQ(FirstRemarksOnDisk(), "REVISED");
}

TEST_F(MainWindowClosingTest, CutLinesOnTheClipboardAreAskedAboutAndNoKeepsTheProgramRunning) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  Job().ClipboardHoldsCutItems = true;
  Job().ClipboardItemCount = 2;
  messages.Answer(MessageButton::Cancel).Answer(MessageButton::No);  // closed without an answer: asked again
  window->close();
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(
      messages.Texts()[0],
      "The clipboard currently contains one or more items that were cut from the material list.  These items "
      "have not yet been pasted back into the list.  If you exit the program now, these clipboard items will "
      "not be able to retrieved.\r\n\r\nAre you sure you want to exit?");
  EXPECT_TRUE(JobIsLocked(root.Path(), 1, 3));
  // The cut-items flag is still set, so this close asks again, and Yes lets it through.
  messages.Answer(MessageButton::Yes);
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(JobIsLocked(root.Path(), 1, 3));
}

TEST_F(MainWindowClosingTest, TheWindowDoesNotCloseWhileAnOperationRuns) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  // Raises one flag at a time and lowers it again, so a refused close can only come from that
  // flag.
  for (bool* flag : {&Job().InsertInProgress, &Job().PasteInProgress, &Job().WriteInProgress}) {
    *flag = true;
    window->close();
    EXPECT_TRUE(window->isVisible());
    *flag = false;
  }
  // The refusal is silent: no question and no message.
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_TRUE(JobIsLocked(root.Path(), 1, 3));
}

TEST_F(MainWindowClosingTest, AJobThatCannotBeWrittenKeepsTheWindowOpenWithItsChanges) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  ChangeFirstLine();
  {
    // The place is full: nothing of the job can be written.
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Write, ENOSPC, 1 << 20);
    window->close();
  }
  EXPECT_TRUE(window->isVisible());
  // The failed write must leave the change counted, or the next close would have nothing to save.
  EXPECT_EQ(Job().UnsavedChangeCount(), 1);
  ASSERT_FALSE(messages.Texts().empty());
  EXPECT_FALSE(window->MainFormGUIDisabled());
  // A flag left set here would block later closes, as the test above shows.
  EXPECT_FALSE(Job().WriteInProgress);

  messages.Clear();
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(FirstRemarksOnDisk(), "REVISED");
}

// An error nobody foresaw, escaping on the way out, leaves the window open
// with its changes and its lock; the next close writes the job.
TEST_F(MainWindowClosingTest, AnUnforeseenErrorWhileClosingKeepsTheWindowAndItsChanges) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  ChangeFirstLine();
  // Brings up the cut-items question, which is the dialog made to fail below.
  Job().ClipboardHoldsCutItems = true;
  {
    // Takes over from messages, passes on what it does not throw at, and puts messages back when
    // the block ends.
    DialogThatThrowsOnce failing("The clipboard currently contains");
    window->close();
    EXPECT_TRUE(failing.Thrown());
  }
  EXPECT_TRUE(window->isVisible());
  // The question threw before it was passed on, so the only recorded text is that of the
  // exception.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"unforeseen fault"});
  EXPECT_EQ(Job().UnsavedChangeCount(), 1);
  EXPECT_TRUE(JobIsLocked(root.Path(), 1, 3));

  messages.Answer(MessageButton::Yes);
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(JobIsLocked(root.Path(), 1, 3));
  EXPECT_EQ(FirstRemarksOnDisk(), "REVISED");
}

// Up and Down move in the list wherever the focus is, a button included.
TEST_F(MainWindowClosingTest, NavigationKeysReachTheListFromAnywhereInTheWindow) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  QTableView* list = window->ListView();
  // Rows count from 0, so the last of the five lines is row 4 and Up leads to row 3.
  ASSERT_EQ(list->currentIndex().row(), 4);
  auto* button = window->findChild<QPushButton*>("btnSelectAllItems");
  window->activateWindow();
  button->setFocus();
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
  QCoreApplication::sendEvent(button, &up);
  ASSERT_TRUE(WaitUntil([&] { return list->currentIndex().row() == 3; }, 5000));
  EXPECT_TRUE(list->hasFocus() || QApplication::focusWidget() == list);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QCoreApplication::sendEvent(list, &home);
  EXPECT_EQ(list->currentIndex().row(), 0);
}

}  // namespace
}  // namespace kv::test
