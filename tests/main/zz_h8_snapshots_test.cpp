/*
 * Drives the program's start through its dialogs with queued steps, saving a picture of most of
 * them and, once the start returns, of the main window. No picture is compared with another; the
 * test fails when an expected dialog never comes.
 */
#include <QPixmap>
#include "main/main_window_fixture.h"
#include "store/helpers/store_fixtures.h"
namespace kv::test {
namespace {
TEST_F(MainWindowTest, Snapshots) {
  CreateFixtureJob(root.Path(), 1, 1, "Job 1", 'E', SampleJobLines());
  CreateFixtureJob(root.Path(), 1, 2, "Smith Tower Phase 2", 'E', SampleJobLines());
  ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  ModalDriver driver;
  // Each picture is taken before the click, which may close the dialog. OpenJobForm has two steps
  // because cancelling CreateNewFolderDialog leads back to it.
  driver.Then("TitleScreen", [](QWidget* w) { w->grab().save("/tmp/h8demo/title.png"); Child<QPushButton>(w, "BitBtn1")->click(); })
      .Then("frmStyleEntireApplication", [](QWidget* w) { w->grab().save("/tmp/h8demo/style.png"); Child<QPushButton>(w, "btnOk")->click(); },
          [](QWidget* w) { return w->findChild<QCheckBox*>("cbDoNotAutomaticallyShowAgain")->isVisible(); })
      .Then("OpenJobForm", [](QWidget* w) { w->grab().save("/tmp/h8demo/openjob.png"); Child<QPushButton>(w, "bCreateNewFolder")->click(); }, ListsReady)
      .Then("CreateNewFolderDialog", [](QWidget* w) { w->grab().save("/tmp/h8demo/newfolder.png"); Child<QPushButton>(w, "bCancel")->click(); })
      .Then("OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, "New Job"); }, ListsReady)
      .Then("DimensionSystemForm", [](QWidget* w) { w->grab().save("/tmp/h8demo/dimension.png"); Child<QPushButton>(w, "btbtnOk")->click(); });
  Start(driver, LauncherEnvironment());
  window->resize(1280, 960);
  // Handles the events still pending after the resize before the window is drawn into the picture.
  QCoreApplication::processEvents();
  window->grab().save("/tmp/h8demo/main_cyan.png");
}
}  // namespace
}  // namespace kv::test
