// The main program's window from start to close, as a user meets it: the
// title screen and style chooser, the Open Job dialog creating folders and
// jobs or opening one, the job's lines in the list, and the orderly close.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "hold/program_mutex.h"
#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "shared/ansi_codec.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_hold_lost.h"
#include "store/piece_mark_scheme.h"

namespace kv::test {
namespace {

std::string TypesFileOf(char dimension) { return std::string(1, dimension) + std::string(24, '0'); }

class MainWindowDimensionTest : public MainWindowTest, public ::testing::WithParamInterface<int> {};

// A first start on a fresh data tree: the style chooser offers itself, a
// folder and a job are created, and the job is open and locked. What a
// killed save of the site information and a deletion of an earlier folder 2
// cut short left behind is gone.
TEST_P(MainWindowDimensionTest, FirstStartCreatesAFolderAndAJobInTheChosenSystem) {
  const int choice = GetParam();
  const char dimension = "EIM"[choice];
  const std::string abandoned = root.Path() + "/.SiteInfo.Txt.~0123abcd.tmp";
  WriteFileBytes(abandoned, "Company=Half Written");
  std::vector<std::string> earlierJobs(kListSlotCount);
  earlierJobs[2] = "Alpha";
  std::filesystem::create_directories(GetFolderDirectory(root.Path(), 2));
  WriteFileBytes(GetJobDirectoryPath(root.Path(), 2), EncodeListSlotNames(earlierJobs));
  WriteFileBytes(JobFile(2, "Ww_0003"), "earlier");
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::Yes);  // "This job does not exist. Do you want to create it?"
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "frmStyleEntireApplication", [](QWidget* w) { Child<QPushButton>(w, "btnOk")->click(); },
          [](QWidget* w) { return w->findChild<QCheckBox*>("cbDoNotAutomaticallyShowAgain")->isVisible(); })
      .Then(
          "OpenJobForm", [](QWidget* w) { Child<QPushButton>(w, "bCreateNewFolder")->click(); }, ListsReady)
      .Then("CreateNewFolderDialog",
            [](QWidget* w) {
              Child<QLineEdit>(w, "eNewFolderName")->setText(QStringLiteral("Smith Tower"));
              Child<QPushButton>(w, "bCreate")->click();
            })
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("  North Annex  ")); }, ListsReady)
      .Then("DimensionSystemForm", [choice](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("rgDimensionSystemItem%1").arg(choice))->setChecked(true);
        Child<QPushButton>(w, "btbtnOk")->click();
      });
  Start(driver, LauncherEnvironment());

  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <North Annex>"));
  ASSERT_EQ(messages.Texts(),
            std::vector<std::string>{"This job does not exist.\r\n\r\nDo you want to create it?"});

  // The new folder took the first free slot (2), the job the first of its folder.
  int used = 0, free = 0;
  FileVariable list(FileKind::Untyped);
  TFolderList folders;
  ASSERT_EQ(ReadFolderList(list, root.Path(), folders, used, free, false), 0);
  EXPECT_EQ(folders[1].Name, "Smith Tower");
  TJobList jobs;
  ASSERT_EQ(ReadJobDirectory(list, root.Path(), 2, jobs, used, free, false), 0);
  EXPECT_EQ(jobs[0].Name, "North Annex");
  EXPECT_EQ(used, 1);
  EXPECT_EQ(ReadFileBytes(JobFile(2, "Types_0001")), TypesFileOf(dimension));
  EXPECT_FALSE(std::filesystem::exists(JobFile(2, "Ww_0003")));
  EXPECT_FALSE(std::filesystem::exists(abandoned));

  const TFolderAndJobCombo& open = Job().FolderAndJobSlots[kOpenJobSlot];
  EXPECT_EQ(open.Folder.Index, 2);
  EXPECT_EQ(open.Job.Index, 1);
  EXPECT_EQ(open.Job.FilenameSuffix, "_0001");
  EXPECT_TRUE(JobIsLocked(root.Path(), 2, 1));
  EXPECT_EQ(LockSeenByAnotherProcess(2, 1), "failed");
  EXPECT_EQ(Job().Settings.dimensionSystem, dimension);
  EXPECT_EQ(Job().Settings.metric, dimension == 'M');
  EXPECT_EQ(Job().Settings.inchesOnly, dimension == 'I');

  // A job is open but has no lines.
  EXPECT_TRUE(ActionEnabled("CloseCurrentJob"));
  EXPECT_TRUE(ActionEnabled("SetUpPriceUnits"));
  EXPECT_FALSE(ActionEnabled("PrintUnsortedReport"));
  EXPECT_FALSE(ActionEnabled("pmnuSelectAllItems"));
  EXPECT_EQ(window->ListModel()->rowCount(), 0);

  // The style chosen at the first start is kept, so the chooser stays away.
  EXPECT_TRUE(AppStyleIsStored("Kelvatro", AppStateList));

  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(LockSeenByAnotherProcess(2, 1), "locked");
  const std::string settings = ReadFileBytes(SettingsFolderFor(root.Path()) + "/StateInfo.Ini");
  EXPECT_NE(settings.find("Kelvatro-AppStyle=Cyan Dusk\r\n"), std::string::npos);
  EXPECT_NE(settings.find("frmMain-ListView1-Piece Mark="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(DimensionSystems, MainWindowDimensionTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0   ? "FeetAndInches"
                                              : info.param == 1 ? "Inches"
                                                                : "Metric");
                         });

// An existing job opens by its name typed loosely, and its lines fill the
// list exactly as the renderer lays them out, the last one selected.
TEST_F(MainWindowTest, AnExistingJobOpensAndShowsItsLinesAsRendered) {
  TMaterialList lines = SampleJobLines();
  CreateFixtureJob(root.Path(), 1, 4, "Job 1", 'E', lines);
  // Each, per hundred, per pound, per hundredweight, per foot, per square
  // foot, in turn: every line shows the unit of its own type.
  TPriceUnitArray units{};
  std::string unitBytes;
  for (int type = 1; type <= 24; ++type) {
    units[type] = static_cast<TPriceUnitInteger>(1 + (type - 1) % 6);
    unitBytes += static_cast<char>(units[type]);
  }
  WriteFileBytes(root / "Estimate.Def", unitBytes);
  SeedQuietSettings();
  ScriptedUserMessages messages;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("job 01")); }, ListsReady);
  Start(driver, LauncherEnvironment());

  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <Job 1>"));
  EXPECT_TRUE(messages.Texts().empty());
  MaterialListModel* model = window->ListModel();
  ASSERT_EQ(model->rowCount(), static_cast<int>(lines.size()));
  for (int row = 0; row < model->rowCount(); ++row) {
    ListViewRowTexts expected;
    FillMaterialItemListViewRow(expected, false, false, row + 1, units,
                                Job().MaterialList()[static_cast<std::size_t>(row)], false);
    const QStringList texts = model->RowTexts(row);
    EXPECT_EQ(texts[0], QString::number(row + 1));
    for (int column = 1; column < 17; ++column) {
      EXPECT_EQ(texts[column].toStdString(),
                AnsiToUtf8(expected.SubItems[static_cast<std::size_t>(column - 1)]))
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(Job().MaterialList()[3].Remarks, "\xC9POXY");
  QTableView* view = window->ListView();
  EXPECT_EQ(view->selectionModel()->currentIndex().row(), model->rowCount() - 1);
  EXPECT_TRUE(view->selectionModel()->isRowSelected(model->rowCount() - 1, QModelIndex()));
  // Commands that need lines are on.
  EXPECT_TRUE(ActionEnabled("pmnuSelectAllItems"));
  EXPECT_TRUE(window->findChild<QPushButton*>("btnSelectAllItems")->isEnabled());
  EXPECT_TRUE(ActionEnabled("PrintUnsortedReport"));
  EXPECT_TRUE(ActionEnabled("ShippingTicketReport"));
  EXPECT_TRUE(ActionEnabled("ShippingTicketLabels"));
  EXPECT_EQ(window->findChild<QLabel*>("lblLineCount")->text(), QStringLiteral("5"));
  EXPECT_EQ(Job().MaterialLines()[kTypeW], 2);
  EXPECT_EQ(Job().MaterialLines()[kTypePlate], 2);
  EXPECT_EQ(Job().MaterialLines()[kTypeBar], 1);
}

// Writing the job back changes nothing on disk when nothing changed.
TEST_F(MainWindowTest, WritingALoadedJobBackGivesTheSameFilesByteForByte) {
  TMaterialList lines = SampleJobLines();
  CreateFixtureJob(root.Path(), 1, 4, "Job 1", 'I', lines);
  const std::vector<std::string> files = {"Types_0004", "Unsort_0004", "Ww_0004", "Pl_0004", "Bb_0004"};
  std::map<std::string, std::string> before;
  for (const std::string& file : files) {
    ASSERT_TRUE(std::filesystem::exists(JobFile(1, file))) << file;
    before[file] = ReadFileBytes(JobFile(1, file));
  }
  SeedQuietSettings();
  ScriptedUserMessages messages;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Job 1")); }, ListsReady);
  Start(driver, LauncherEnvironment());
  ASSERT_EQ(window->ListModel()->rowCount(), 5);

  Job().MarkJobUnsaved();
  window->WriteJob(TTypesToWrite::AllTypes);
  EXPECT_EQ(Job().UnsavedChangeCount(), 0);
  for (const std::string& file : files) EXPECT_EQ(ReadFileBytes(JobFile(1, file)), before[file]) << file;
}

// Closing with unsaved changes writes them; the lock is held until then.
TEST_F(MainWindowTest, ClosingWritesUnsavedChangesAndReleasesTheJob) {
  CreateFixtureJob(root.Path(), 1, 2, "Mezzanine", 'E', SampleJobLines());
  SeedQuietSettings();
  ScriptedUserMessages messages;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Mezzanine")); }, ListsReady);
  Start(driver, LauncherEnvironment());
  EXPECT_EQ(LockSeenByAnotherProcess(1, 2), "failed");

  // A line removed in memory, as a delete would leave it.
  ASSERT_EQ(Job().MaterialList().size(), 5u);
  Job().DeleteLines({3});  // the only bar

  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Job().UnsavedChangeCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(JobFile(1, "Bb_0002")));
  EXPECT_EQ(ReadFileBytes(JobFile(1, "Unsort_0002")), std::string("\x01\x0A\x01\x0A", 4));
  EXPECT_EQ(LockSeenByAnotherProcess(1, 2), "locked");
  EXPECT_TRUE(std::filesystem::exists(SettingsFolderFor(root.Path()) + "/StateInfo.Ini"));
}

// Once a save found the job's hold lost (its lock file let go, as the check
// leaves it), the job is written no more: a save is refused with the window
// usable again and the changes kept, and closing the job or the program,
// which the refusal's message offers, lets the lines go unwritten rather
// than keep the user in the job for good. Another user may hold the job
// meanwhile; its files stay as they were.
TEST_F(MainWindowTest, AJobWhoseHoldWasLostIsNotWrittenAndStillCloses) {
  for (const bool endingTheProgram : {false, true}) {
    SCOPED_TRACE(endingTheProgram ? "ending the program" : "closing the job");
    CreateFixtureJob(root.Path(), 1, 2, "Mezzanine", 'E', SampleJobLines());
    const std::string unsortBefore = ReadFileBytes(JobFile(1, "Unsort_0002"));
    SeedQuietSettings();
    ScriptedUserMessages messages;
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Mezzanine")); }, ListsReady);
    Start(driver, LauncherEnvironment());
    Job().DeleteLines({3});
    CloseFileIgnoringErrors(Job().JobLockFiles[kOpenJobSlot]);
    ASSERT_TRUE(Job().HoldLost());
    EXPECT_EQ(LockSeenByAnotherProcess(1, 2), "locked");

    EXPECT_THROW(window->WriteJob(TTypesToWrite::AllTypes), KvJobHoldLostError);
    EXPECT_FALSE(Job().WriteInProgress);
    EXPECT_TRUE(ActionEnabled("CloseCurrentJob"));
    EXPECT_EQ(Job().UnsavedChangeCount(), 1);
    EXPECT_EQ(window->ListModel()->rowCount(), 4);

    if (endingTheProgram) {
      window->close();
      EXPECT_FALSE(window->isVisible());
    } else {
      window->findChild<QAction*>(QStringLiteral("CloseCurrentJob"))->trigger();
      EXPECT_FALSE(Job().IsOpen());
      EXPECT_EQ(window->ListModel()->rowCount(), 0);
    }
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    EXPECT_EQ(ReadFileBytes(JobFile(1, "Unsort_0002")), unsortBefore);
    EXPECT_TRUE(std::filesystem::exists(JobFile(1, "Bb_0002")));
    EXPECT_EQ(LockSeenByAnotherProcess(1, 2), "locked");
    window->close();
    window.reset();
  }
}

// Refusals leave the dialog open with nothing changed; a job held by
// another user is not opened.
TEST_F(MainWindowTest, TheOpenJobDialogRefusesWhatItMust) {
  CreateFixtureJob(root.Path(), 1, 1, "Held Elsewhere", 'E', SampleJobLines());
  CreateFixtureJob(root.Path(), 1, 2, "Free", 'M', SampleJobLines());
  QProcess holder;
  holder.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop"),
               {QStringLiteral("hold-lock"), QString::fromStdString(root.Path()), QStringLiteral("1"),
                QStringLiteral("1")});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(holder.waitForReadyRead(60000));
  ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

  SeedQuietSettings();
  ScriptedUserMessages messages;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Held Elsewhere")); }, ListsReady)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("   ")); }, ListsReady)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QString::fromUtf8("Tower \u4e00")); }, ListsReady)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("free")); }, ListsReady);
  Start(driver, LauncherEnvironment());

  EXPECT_EQ(
      messages.Texts(),
      (std::vector<std::string>{
          "This Job could not be accessed.  It is probably being used by another network user.",
          "The job name contains a character that cannot be stored in a job name.  Please choose another "
          "name."}));
  EXPECT_GE(messages.Beeps(), 1);  // the blank name
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <Free>"));
  EXPECT_EQ(Job().Settings.dimensionSystem, 'M');
  // Nothing was created for the refused names.
  int used = 0, free = 0;
  FileVariable list(FileKind::Untyped);
  TJobList jobs;
  ASSERT_EQ(ReadJobDirectory(list, root.Path(), 1, jobs, used, free, false), 0);
  EXPECT_EQ(used, 2);

  // Opening the open job again is refused; Cancel keeps it open.
  ModalDriver again;
  again
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Free")); }, ListsReady)
      .Then("OpenJobForm", CancelOpenJob, ListsReady);
  messages.Clear();
  window->OpenJobClick();
  EXPECT_TRUE(again.Done());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"This is already open as the main job."});
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <Free>"));
  EXPECT_EQ(Job().FolderAndJobSlots[kOpenJobSlot].Job.Index, 2);
  EXPECT_TRUE(JobIsLocked(root.Path(), 1, 2));
  EXPECT_EQ(window->ListModel()->rowCount(), 5);

  holder.closeWriteChannel();
  holder.waitForFinished();
}

// Rules that other callers set: metric or not, existing or new.
TEST_F(MainWindowTest, TheDialogsRulesForOtherCallers) {
  CreateFixtureJob(root.Path(), 1, 1, "Imperial", 'E', {});
  CreateFixtureJob(root.Path(), 1, 2, "Metric", 'M', {});
  Job().RootDir = root.Path();
  ScriptedUserMessages messages;
  auto run = [&](TOpenJobDialogSpecs specs, const QString& name) {
    ModalDriver driver;
    driver
        .Then(
            "OpenJobForm", [name](QWidget* w) { TypeJobAndOpen(w, name); }, ListsReady)
        .Then("OpenJobForm", CancelOpenJob, ListsReady);
    TOpenJobForm form(Job());
    form.OpenJobDialogSpecs = specs;
    form.exec();
    EXPECT_EQ(form.OpenJobDialogSpecs.UserSelectionFolderIndex, 0);
    EXPECT_EQ(form.OpenJobDialogSpecs.UserSelectionJobIndex, 0);
    EXPECT_EQ(form.findChild<QPushButton*>("bCreateNewFolder")->isEnabled(), !specs.MustOpenExistingJob);
  };
  TOpenJobDialogSpecs merge;
  merge.JobLevel = 2;
  merge.MustOpenExistingJob = true;
  merge.MustSelectMetricJob = true;
  run(merge, QStringLiteral("Imperial"));
  run(merge, QStringLiteral("New One"));
  TOpenJobDialogSpecs buyList;
  buyList.JobLevel = 2;
  buyList.MustSelectFeetInchesOrJustInchesJob = true;
  run(buyList, QStringLiteral("Metric"));
  TOpenJobDialogSpecs copy;
  copy.JobLevel = 2;
  copy.MustCreateNewJob = true;
  run(copy, QStringLiteral("IMPERIAL"));
  EXPECT_EQ(
      messages.Texts(),
      (std::vector<std::string>{
          "This operation requires a Metric job which has dimensions expressed in millimeters.  Jobs using "
          "Feet and Inches or just Inches are not acceptable.",
          "This function requires that you select an existing job rather than typing the name of a new one "
          "to create.",
          "This operation requires a job which has dimensions expressed in Feet and Inches or just Inches.  "
          "Metric jobs are not acceptable.",
          "This function requires that you create a new job rather than open an existing one.  You can "
          "create a new job by typing a job name that is not already listed."}));
  EXPECT_FALSE(JobIsLocked(root.Path(), 1, 1));
  EXPECT_FALSE(JobIsLocked(root.Path(), 1, 2));
}

// An error nobody foresaw while the dialog decides is told, and the dialog
// stays usable: nothing was entered, the folder's job list is not held, and
// Cancel still ends it.
TEST_F(MainWindowTest, AnUnforeseenErrorLeavesTheOpenJobDialogUsable) {
  CreateFixtureJob(root.Path(), 1, 1, "Existing", 'E', {});
  Job().RootDir = root.Path();
  ScriptedUserMessages messages;
  DialogThatThrowsOnce failing("This job does not exist.");
  ModalDriver driver;
  driver
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Brand New")); }, ListsReady)
      .Then("OpenJobForm", CancelOpenJob, ListsReady);
  TOpenJobForm form(Job());
  form.exec();
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(failing.Thrown());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"unforeseen fault"});
  EXPECT_EQ(form.OpenJobDialogSpecs.UserSelectionJobIndex, 0);
  EXPECT_EQ(Job().FolderAndJobSlots[kOpenJobSlot].Job.Index, 0);
  FileVariable list(FileKind::Untyped);
  TJobList jobs;
  int used = 0, free = 0;
  ASSERT_EQ(ReadJobDirectory(list, root.Path(), 1, jobs, used, free, false), 0);
  EXPECT_EQ(used, 1);
}

// A new job in a slot an earlier job used starts clean, in the main job's
// system when the caller asks for that, and without a question.
TEST_F(MainWindowTest, ANewJobInAReusedSlotStartsWithNothingOfTheOldOne) {
  CreateFixtureJob(root.Path(), 1, 1, "Main", 'I', SampleJobLines());
  CreateFixtureJob(root.Path(), 1, 2, "Gone", 'E', SampleJobLines());
  for (const char* leaf : {"WwS_0002", "ItmQuan_0002", "Linnest_0002", "Sequence._0002", "Shipped_0002"}) {
    WriteFileBytes(JobFile(1, leaf), "old");
  }
  // The earlier job was removed from the list, its files left behind.
  {
    FileVariable list(FileKind::Untyped);
    TJobList jobs;
    int used = 0, free = 0;
    ASSERT_EQ(ReadJobDirectory(list, root.Path(), 1, jobs, used, free, true), 0);
    jobs[1].Name.clear();
    ASSERT_EQ(WriteJobDirectory(list, jobs, root.Path(), 1, true, true), 0);
  }
  Job().RootDir = root.Path();
  Job().FolderAndJobSlots[kOpenJobSlot].Folder.Index = 1;
  Job().FolderAndJobSlots[kOpenJobSlot].Job.Index = 1;
  ScriptedUserMessages messages;
  ModalDriver driver;
  driver.Then(
      "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Copy of Main")); }, ListsReady);
  TOpenJobForm form(Job());
  form.OpenJobDialogSpecs.JobLevel = 2;
  form.OpenJobDialogSpecs.MustCreateNewJob = true;
  form.OpenJobDialogSpecs.InheritPrimaryJobDimensionSystem = true;
  form.exec();
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(form.OpenJobDialogSpecs.UserSelectionJobIndex, 2);
  EXPECT_EQ(ReadFileBytes(JobFile(1, "Types_0002")), TypesFileOf('I'));
  for (const char* leaf : {"Ww_0002", "Unsort_0002", "WwS_0002", "ItmQuan_0002", "Linnest_0002",
                           "Sequence._0002", "Shipped_0002"}) {
    EXPECT_FALSE(std::filesystem::exists(JobFile(1, leaf))) << leaf;
  }
  EXPECT_EQ(Job().FolderAndJobSlots[kSecondJobSlot].Job.Name, "Copy of Main");
  EXPECT_TRUE(JobIsLocked(root.Path(), 1, 2));
  UnlockJob(Job().FolderAndJobSlots[kSecondJobSlot], Job().JobLockFiles[kSecondJobSlot]);
  EXPECT_FALSE(JobIsLocked(root.Path(), 1, 2));
  Job().FolderAndJobSlots[kOpenJobSlot] = {};
}

// A folder whose name another folder has, but for letter case or trailing
// blanks, is refused; leading blanks make another name.
TEST_F(MainWindowTest, FolderNamesDifferingOnlyByCaseOrTrailingBlanksAreRefused) {
  Job().RootDir = root.Path();
  ScriptedUserMessages messages;
  const std::string refusal = "This folder can't be created, as\r\nanother folder already has this\r\nname.";
  for (const char* name : {"FABRICATION", "fabrication   ", "Warehouse"}) {
    ModalDriver driver;
    driver.Then("CreateNewFolderDialog", [name](QWidget* w) {
      Child<QLineEdit>(w, "eNewFolderName")->setText(QString::fromLatin1(name));
      Child<QPushButton>(w, "bCreate")->click();
      Child<QPushButton>(w, "bCancel")->click();
    });
    TCreateNewFolderDialog dialog(root.Path());
    dialog.exec();
    EXPECT_EQ(dialog.DefaultSelectionFolderIndex, 0) << name;
  }
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{refusal, refusal, refusal}));
  EXPECT_EQ(messages.Beeps(), 3);
  {
    ModalDriver driver;
    driver.Then("CreateNewFolderDialog", [](QWidget* w) {
      Child<QLineEdit>(w, "eNewFolderName")->setText(QStringLiteral(" Fabrication"));
      Child<QPushButton>(w, "bCreate")->click();
    });
    TCreateNewFolderDialog dialog(root.Path());
    dialog.exec();
    EXPECT_EQ(dialog.DefaultSelectionFolderIndex, 2);
  }
  FileVariable list(FileKind::Untyped);
  TFolderList folders;
  int used = 0, free = 0;
  ASSERT_EQ(ReadFolderList(list, root.Path(), folders, used, free, false), 0);
  EXPECT_EQ(folders[1].Name, " Fabrication");
  EXPECT_TRUE(std::filesystem::exists(GetFolderDirectory(root.Path(), 2) + "/Directry"));
}

// Cancelling the first Open Job dialog leaves the program without a job:
// nothing written, nothing locked, most commands off, and the notice.
TEST_F(MainWindowTest, CancellingAtStartLeavesNoJobOpen) {
  SeedSettings({"Kelvatro-AppStyle=Windows", "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True"});
  const auto folderBefore = ReadFileBytes(GetFolderDirectory(root.Path(), 1) + "/Directry");
  ScriptedUserMessages messages;
  QString notice;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then("OpenJobForm", CancelOpenJob, ListsReady)
      .Then("frmInformationOpenJobRequiredToAccessMostFunctions", [&notice](QWidget* w) {
        notice = Child<QLabel>(w, "lblInfo")->text();
        Child<QCheckBox>(w, "cbHideDialogInFuture")->setChecked(true);
        Child<QPushButton>(w, "btnOk")->click();
      });
  Start(driver, LauncherEnvironment());

  EXPECT_TRUE(
      notice.startsWith(QStringLiteral("You have chosen to not open a job.\n\nThe material entry screen")));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <no job open>"));
  EXPECT_EQ(Job().FolderAndJobSlots[kOpenJobSlot].Folder.Index, 0);
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(root.Path(), 1) + "/Directry"), folderBefore);
  EXPECT_TRUE(ReadStateBoolean("frmMain", "HideNoOpenJobInformationDialog", AppStateList));
  // Of the main menu only these are on without a job.
  const std::vector<std::string> enabledWithoutJob = {"OpenJob",
                                                      "ExitProg",
                                                      "ChangeListForegroundColor",
                                                      "ChangeListBackgroundColor",
                                                      "StyleEntireApp",
                                                      "ContactMorvane",
                                                      "About",
                                                      "PrinterFontSetup",
                                                      "AdobePDF",
                                                      "HTML",
                                                      "WebSite",
                                                      "RenameFolder",
                                                      "RenameJob",
                                                      "DeleteFolder",
                                                      "DeleteJob",
                                                      "BackUpFolder",
                                                      "RestoreFolder",
                                                      "SiteInformation"};
  for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
    const std::string name = action->objectName().toStdString();
    if (name.empty() || action->menu() || action->isSeparator()) continue;
    const bool expected =
        std::find(enabledWithoutJob.begin(), enabledWithoutJob.end(), name) != enabledWithoutJob.end();
    EXPECT_EQ(action->isEnabled(), expected) << name;
  }
  // The window's controls are off, the list stays usable.
  EXPECT_FALSE(window->findChild<QRadioButton*>("rbAddToEndOfList")->isEnabled());
  EXPECT_TRUE(window->ListView()->isEnabled());
}

// A name longer than a user may type, made elsewhere, still opens the job it
// names when picked from the list; typing stops at 40 characters.
TEST_F(MainWindowTest, APickedNameKeepsItsLengthAndATypedOneIsCut) {
  const std::string longName = "Riverside Parking Structure Level 3 Ramp Steel";  // 46 characters
  CreateFixtureJob(root.Path(), 1, 1, longName, 'E', SampleJobLines());
  SeedQuietSettings();
  ScriptedUserMessages messages;
  QString typed;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "OpenJobForm",
          [&typed](QWidget* w) {
            auto* name = Child<QLineEdit>(w, "eJobName");
            QTest::keyClicks(name, QStringLiteral("A12345678901234567890123456789012345678901234"));
            typed = name->text();
            auto* jobs = Child<QListWidget>(w, "lbJobs");
            jobs->setCurrentRow(0);
            emit jobs->itemClicked(jobs->item(0));
            Child<QPushButton>(w, "bOpen")->click();
          },
          ListsReady);
  Start(driver, LauncherEnvironment());
  EXPECT_EQ(typed.size(), 40);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(Job().FolderAndJobSlots[kOpenJobSlot].Job.Name, longName);
  EXPECT_EQ(window->ListModel()->rowCount(), 5);
}

// A job whose files cannot be read is reported and not kept open, so that
// nothing of it is written back.
TEST_F(MainWindowTest, AJobWhoseFilesCannotBeReadIsNotOpened) {
  CreateFixtureJob(root.Path(), 1, 2, "Damaged", 'E', SampleJobLines());
  const std::string unsort = JobFile(1, "Unsort_0002");
  WriteFileBytes(unsort, std::string("\x01\x63\x0A", 3));  // 99 is no material type
  SeedQuietSettings();
  ScriptedUserMessages messages;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Damaged")); }, ListsReady);
  Start(driver, LauncherEnvironment());
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <no job open>"));
  EXPECT_EQ(Job().FolderAndJobSlots[kOpenJobSlot].Folder.Index, 0);
  EXPECT_FALSE(JobIsLocked(root.Path(), 1, 2));
  EXPECT_EQ(window->ListModel()->rowCount(), 0);
  EXPECT_FALSE(ActionEnabled("CloseCurrentJob"));
  EXPECT_TRUE(ActionEnabled("OpenJob"));
  EXPECT_FALSE(window->MainFormGUIDisabled());
  window->close();
  EXPECT_EQ(ReadFileBytes(unsort), std::string("\x01\x63\x0A", 3));
}

// The launcher's mutex is held while the window lives; a name that is taken
// is tried five times, then reported, and the program runs on.
TEST_F(MainWindowTest, TheLaunchersMutexIsHeldUntilTheWindowCloses) {
  SeedQuietSettings();
  ScriptedUserMessages messages;
  StartWithoutAJob(LauncherEnvironment());
  EXPECT_TRUE(window->SuccessfullyCreatedMutex());
  EXPECT_TRUE(NamedProgramMutexExists(kTestMutexName));
  EXPECT_EQ(sleeper.Count(), 0);

  // A second program with the same name cannot have it.
  NamedProgramMutex second;
  EXPECT_FALSE(second.Create(kTestMutexName));
  sleeper.Clear();
  {
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen).Then("OpenJobForm", CancelOpenJob, ListsReady);
    auto other = std::make_unique<TfrmMain>(LauncherEnvironment());
    other->show();
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
    EXPECT_FALSE(other->SuccessfullyCreatedMutex());
    EXPECT_FALSE(other->AbortApp());
  }
  EXPECT_EQ(sleeper.Pauses(), (std::vector<int>{2500, 2500, 2500, 2500}));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Could not create mutex named \"Oru_93512_main\".\r\n\r\n" +
                                     NamedProgramMutexPath(kTestMutexName) + ": " + SharingViolationText()});

  window->close();
  EXPECT_FALSE(NamedProgramMutexExists(kTestMutexName));
}

// A failed start closes the window at once and writes no settings.
TEST_F(MainWindowTest, AFailedStartClosesWithoutTouchingTheSettings) {
  ScriptedUserMessages messages;
  TfrmMain::Environment env = LauncherEnvironment();
  env.arguments = {kTestMutexName, root.Path() + "/missing", root.Path()};
  window = std::make_unique<TfrmMain>(env);
  EXPECT_TRUE(window->AbortApp());
  ASSERT_GE(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts().back(), "The program will now be shut down.");
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  EXPECT_TRUE(std::filesystem::is_empty(root / "OruUsers")) << "no user's settings folder";
}

// The notices prepared at creation follow the Open Job dialog.
TEST_F(MainWindowTest, ASmallScreenShortensCaptionsAndWarnsAfterTheFirstDialog) {
  SeedQuietSettings();
  ScriptedUserMessages messages;
  TfrmMain::Environment env = LauncherEnvironment(QSize(800, 600));
  env.fixedPitchFontFamilies = [] { return QStringList(); };
  StartWithoutAJob(env);
  EXPECT_EQ(window->findChild<QPushButton*>("btnCutSelectedItemsToClipboard")->text(),
            QStringLiteral("Cut Selected Item(s)"));
  EXPECT_EQ(window->findChild<QPushButton*>("btnCopySelectedItemsToClipboard")->text(),
            QStringLiteral("Copy Selected Item(s)"));
  EXPECT_EQ(window->findChild<QPushButton*>("btnCopyByPieceMarkToClipboard")->text(),
            QStringLiteral("Copy by Piece Mark (F6)"));
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0].rfind("Your screen resolution is currently set to 800 x 600.\r\n\r\n", 0),
            0u);
  EXPECT_EQ(messages.Texts()[1].rfind("Kelvatro requires a fixed-pitch font", 0), 0u);
}

TEST_F(MainWindowTest, AScreenOfExactly1024By768NeedsNoWarning) {
  struct Case {
    QSize screen;
    bool warns;
  } cases[] = {{QSize(1024, 768), false}, {QSize(1023, 768), true}, {QSize(1024, 767), true}};
  for (const Case& c : cases) {
    TfrmMain::Environment env = LauncherEnvironment(c.screen);
    env.arguments = {};  // a start that fails: the checks of the window's creation are what counts
    ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    TfrmMain probe(env);
    EXPECT_EQ(!probe.PendingResolutionWarning().isEmpty(), c.warns)
        << c.screen.width() << "x" << c.screen.height();
  }
}

}  // namespace
}  // namespace kv::test
