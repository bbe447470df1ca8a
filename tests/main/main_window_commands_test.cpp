// Commands of the main window that work on the open job's settings: price
// units (the list shows the new unit at once) and the piece-mark scheme; and
// the physical sort of the open job, which the list shows once it is done;
// and the writing of unsaved changes before a command reads the job.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <set>

#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "platform/posix_io.h"
#include "processing/forms/estimating_values_form.h"
#include "reports/page_headings.h"
#include "reports/print_file_bytes.h"
#include "store/forms/site_information_fields.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_save.h"
#include "store/shipping_workspace.h"
#include "store/site_info.h"

namespace kv::test {
namespace {

class MainWindowCommandsTest : public MainWindowTest {
 protected:
  void OpenSampleJob() {
    CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', SampleJobLines());
    SeedQuietSettings();
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Bridge 6")); }, ListsReady);
    Start(driver, LauncherEnvironment());
    ASSERT_EQ(window->ListModel()->rowCount(), 5);
  }
};

TEST_F(MainWindowCommandsTest, NewPriceUnitsShowInTheListAndUnsavedLinesAreWrittenFirst) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  constexpr int kPriceUnitColumn = 11;
  EXPECT_EQ(window->ListModel()->RowTexts(0)[kPriceUnitColumn], QStringLiteral("CWT  "));  // W: type 1
  // A change in memory that the command writes before the dialog reads the files.
  TMaterialItem changed = Job().MaterialList()[0];
  changed.Quantity = 77;
  Job().ReplaceLine(0, changed);
  Job().MarkJobUnsaved();
  messages.Answer(MessageButton::Yes);
  ModalDriver driver;
  driver.Then("frmPriceUnits", [](QWidget* w) {
    auto* table = Child<QTableWidget>(w, "ValueListEditor1");
    qobject_cast<QComboBox*>(table->cellWidget(0, 1))->setCurrentText(QStringLiteral("Foot"));
    Child<QPushButton>(w, "btbtnOk")->click();
  });
  window->SetUpPriceUnitsClick();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Job().UnsavedChangeCount(), 0);
  EXPECT_EQ(Job().Settings.priceUnits[kTypeW], puFt);
  EXPECT_EQ(window->ListModel()->RowTexts(0)[kPriceUnitColumn], QStringLiteral("Foot "));
  EXPECT_EQ(window->ListModel()->RowTexts(0)[2].trimmed(), QStringLiteral("77"));
  EXPECT_EQ(ReadFileBytes(root / "Estimate.Def")[0], puFt);
}

TEST_F(MainWindowCommandsTest, ThePieceMarkSchemeIsWrittenForTheJobAndOnYesForAll) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  EXPECT_TRUE(Job().Shipping.JobUsesNormalPieceMarkScheme);
  const std::string jobScheme = JobFile(1, "MkScheme._0006");
  struct Case {
    bool alternate;
    MessageButton answer;
    const char* jobFile;
    const char* defaultFile;
  } cases[] = {{false, MessageButton::No, "N", "N"}, {true, MessageButton::Yes, "A", "A"}};
  for (const Case& c : cases) {
    messages.Clear();
    messages.Answer(c.answer);
    ModalDriver driver;
    driver.Then("frmPieceMarkScheme", [c](QWidget* w) {
      if (c.alternate) Child<QRadioButton>(w, "rbAlternatePieceMarkScheme")->setChecked(true);
      Child<QPushButton>(w, "btbtnOk")->click();
    });
    window->SpecifyPieceMarkSchemeClick();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind(
                  c.alternate ? "The alternate piece mark scheme has been chosen instead of the "
                                "normal one."
                              : "The normal piece mark scheme has been chosen instead of the "
                                "alternate one.",
                  0),
              0u);
    EXPECT_EQ(Job().Shipping.JobUsesNormalPieceMarkScheme, !c.alternate);
    EXPECT_EQ(ReadFileBytes(jobScheme).substr(0, 1), c.jobFile);
    EXPECT_EQ(ReadFileBytes(root / "MkScheme.Def").substr(0, 1), c.defaultFile);
  }
  // Cancel writes nothing and keeps the scheme read when the dialog opened.
  ModalDriver driver;
  driver.Then("frmPieceMarkScheme", [](QWidget* w) {
    Child<QRadioButton>(w, "rbNormalPieceMarkScheme")->setChecked(true);
    Child<QPushButton>(w, "btbtnCancel")->click();
  });
  messages.Clear();
  window->SpecifyPieceMarkSchemeClick();
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_FALSE(Job().Shipping.JobUsesNormalPieceMarkScheme);
  EXPECT_EQ(ReadFileBytes(jobScheme).substr(0, 1), "A");
}

// File > Site Information: the saved text is what the title screen and the
// next heading show, without a restart.
TEST_F(MainWindowCommandsTest, SiteInformationShowsOnTheTitleScreenAndInHeadingsAtOnce) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  EXPECT_EQ(Job().OruSystemInfo.CompanyName, "Ridgeback Steel Works");
  // Changed by another user since the start: the dialog shows the file.
  WriteFileBytes(root / "SiteInfo.Txt", "CompanyName=Ridgeback Steel Works\r\nCompanyPhone=555-0199\r\n");
  QString phoneShown;
  ModalDriver driver;
  driver.Then("frmSiteInformation", [&phoneShown](QWidget* w) {
    phoneShown = Child<QLineEdit>(w, "eCompanyPhone")->text();
    Child<QLineEdit>(w, "eCompanyName")->setText(QStringLiteral("Harrow Fabricators"));
    Child<QLineEdit>(w, "eCompanyAddress")->setText(QStringLiteral("7 Quay Road"));
    Child<QPushButton>(w, "btnOk")->click();
  });
  window->RunCommand("SiteInformation");
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(phoneShown, QStringLiteral("555-0199"));
  TOruSystemInfo saved;
  ASSERT_TRUE(ReadSiteInformation(root.Path(), saved));
  EXPECT_EQ(saved.CompanyName, "Harrow Fabricators");
  EXPECT_EQ(saved.CompanyPhone, "555-0199");

  QString titleName, titleAddress;
  ModalDriver about;
  about.Then("TitleScreen", [&](QWidget* w) {
    titleName = Child<QLabel>(w, "lblSiteCompanyName")->text();
    titleAddress = Child<QLabel>(w, "lblSiteAddress")->text();
    CloseTitleScreen(w);
  });
  window->RunCommand("About");
  EXPECT_EQ(titleName, QStringLiteral("Harrow Fabricators"));
  EXPECT_EQ(titleAddress, QStringLiteral("7 Quay Road"));

  // Every report's heading takes the open job's site information.
  TPrintoutInfo options;
  options.NormalWidthCharsPerLine = 164;
  options.DoubleWidthCharsPerLine = 82;
  options.LinesPerPage = 60;
  const std::string ticket = PrintFileBytes([&](TPrintFile& f) {
    int row = 0;
    PrintPageHeading(f, {row, options, {"Bridge 6", Job().OruSystemInfo}, rtShippingTicket},
                     kHeadingTitleOnly);
  });
  EXPECT_NE(ticket.find("Harrow Fabricators\r\n"), std::string::npos);
  EXPECT_NE(ticket.find("Phone: 555-0199\r\n"), std::string::npos);
  EXPECT_EQ(ticket.find("Ridgeback"), std::string::npos);
}

std::vector<std::string> MarksOf(const TMaterialList& lines) {
  std::vector<std::string> marks;
  for (const TMaterialItem& line : lines) marks.push_back(line.PieceMark);
  return marks;
}

TEST_F(MainWindowCommandsTest, SortMaterialWritesFirstAndReloadsTheListWhetherOrNotItSorted) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  const std::vector<std::string> entered = MarksOf(SampleJobLines());
  // A change in memory that the command writes before the sort reads the files.
  TMaterialItem changed = Job().MaterialList()[1];
  changed.Quantity = 77;
  Job().ReplaceLine(1, changed);
  Job().MarkJobUnsaved();

  // No to the warning: nothing sorted, the list read again all the same.
  messages.Answer(MessageButton::No);
  {
    ModalDriver driver;
    driver.Then("frmSortingOptions", [](QWidget* w) {
      Child<QRadioButton>(w, "rdgrpSortingMethodItem2")->setChecked(true);
      Child<QPushButton>(w, "btnSort")->click();
    });
    window->SortMaterialClick();
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(Job().UnsavedChangeCount(), 0);
  EXPECT_EQ(MarksOf(Job().MaterialList()), entered);
  EXPECT_EQ(Job().MaterialList()[1].Quantity, 77);
  EXPECT_EQ(window->ListModel()->rowCount(), 5);
  EXPECT_EQ(GetJobProcessingState(root.Path(), 1, 6), kJobNotProcessed);
  EXPECT_FALSE(window->MainFormGUIDisabled());

  // Yes to a sort by type and size: the list comes back in the new order,
  // each type's lines together.
  messages.Clear();
  messages.Answer(MessageButton::Yes).Answer(MessageButton::Ok);
  {
    ModalDriver driver;
    driver.Then("frmSortingOptions", [](QWidget* w) {
      Child<QRadioButton>(w, "rdgrpSortingMethodItem2")->setChecked(true);
      Child<QPushButton>(w, "btnSort")->click();
    });
    window->SortMaterialClick();
    EXPECT_TRUE(driver.Done());
  }
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1].rfind("The job has been physically sorted by material type and size", 0), 0u);
  EXPECT_EQ(GetJobProcessingState(root.Path(), 1, 6), kJobSorted);
  ASSERT_EQ(Job().MaterialList().size(), 5u);
  std::set<int> typesSeen;
  int typeChanges = 0;
  for (std::size_t i = 0; i < Job().MaterialList().size(); ++i) {
    typesSeen.insert(Job().MaterialList()[i].MaterialType);
    if (i > 0 && Job().MaterialList()[i].MaterialType != Job().MaterialList()[i - 1].MaterialType)
      ++typeChanges;
  }
  EXPECT_EQ(typeChanges, static_cast<int>(typesSeen.size()) - 1);
  EXPECT_NE(MarksOf(Job().MaterialList()), entered);
  EXPECT_EQ(window->ListModel()->rowCount(), 5);
  const auto p1 = std::find_if(Job().MaterialList().begin(), Job().MaterialList().end(),
                               [](const TMaterialItem& line) { return line.PieceMark == "p1"; });
  ASSERT_NE(p1, Job().MaterialList().end());
  EXPECT_EQ(p1->Quantity, 77);
  EXPECT_FALSE(window->MainFormGUIDisabled());
}

TEST_F(MainWindowCommandsTest, TheSortedReportCommandsWriteTheJobAndShowTheirDialogs) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  const std::pair<const char*, const char*> commands[] = {{"PrintSortedReport", "SortedReport"},
                                                          {"SortedEstimating", "SortedEstimatingReport"},
                                                          {"PrintSortedLabels", "SortedLabels"}};
  for (const auto& [command, dialog] : commands) {
    Job().MarkJobUnsaved();
    auto* action = window->findChild<QAction*>(QString::fromLatin1(command));
    ASSERT_NE(action, nullptr) << command;
    EXPECT_TRUE(action->isEnabled()) << command;
    ModalDriver driver;
    driver.Then(dialog, [](QWidget* w) { Child<QPushButton>(w, "btnCancel")->click(); });
    action->trigger();
    EXPECT_TRUE(driver.Done()) << command;
    EXPECT_EQ(Job().UnsavedChangeCount(), 0) << command;
  }
}

TEST_F(MainWindowCommandsTest, TheExtendedEstimatingValuesAreEditedForTheOpenJob) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  Job().MarkJobUnsaved();
  messages.Answer(MessageButton::No);  // not as defaults
  ModalDriver driver;
  driver.Then("frmEstimatingValues", [](QWidget* w) {
    auto* editor = qobject_cast<TfrmEstimatingValues*>(w);
    editor->Timer1Timer();
    Child<QLineEdit>(w, "lbledtShopLabor")->setText(QStringLiteral("45"));
    Child<QPushButton>(w, "btbtnOk")->click();
  });
  window->SetUpExtendedEstimatingValuesClick();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Job().UnsavedChangeCount(), 0);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(ReadFileBytes(JobFile(1, "ExtdEst._0006")).find("\r\n45.00\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root / "ExtdEst.Def"));
}

// The commands that read the job's files write its unsaved changes first:
// only when there are some, and a write that fails ends the command before
// anything is shown, with the changes still counted for the next try.
TEST_F(MainWindowCommandsTest, WriteFirstWritesOnlyUnsavedChangesAndAFailedWriteStopsTheCommand) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  const auto quantityOnDisk = [&] {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root.Path(), 1, 6, lines, count, counts);
    return lines.at(0).Quantity;
  };
  const int savedQuantity = quantityOnDisk();
  // Every dialog that comes up is named here and closed.
  std::vector<std::string> shown;
  QPointer<QWidget> lastShown;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (modal != lastShown) shown.push_back(modal->objectName().toStdString());
    lastShown = modal;
    modal->close();
  });
  closer.start();
  struct Command {
    const char* name;
    std::function<void(TfrmMain&)> run;
    const char* dialog;
  };
  const Command commands[] = {
      {"sorted report", [](TfrmMain& w) { w.PrintSortedReportClick(0); }, "SortedReport"},
      {"default sequence", [](TfrmMain& w) { w.btnSetSequenceClick(); }, "frmSetDefaultSequence"},
      {"open job", [](TfrmMain& w) { w.OpenJobClick(); }, "OpenJobForm"},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    // Nothing unsaved: nothing is written, so a disk that would refuse the
    // job's files does not stop the command.
    shown.clear();
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Rename, ENOSPC, 1000, 0, "/.Types_0006.Sav");
      EXPECT_NO_THROW(c.run(*window));
    }
    EXPECT_EQ(shown, std::vector<std::string>{c.dialog});

    // Unsaved changes on that disk: the command raises the write's failure
    // and shows nothing.
    TMaterialItem changed = Job().MaterialList()[0];
    changed.Quantity = 77;
    Job().ReplaceLine(0, changed);
    Job().MarkJobUnsaved();
    shown.clear();
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Rename, ENOSPC, 1000, 0, "/.Types_0006.Sav");
      EXPECT_ANY_THROW(c.run(*window));
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Job().UnsavedChangeCount(), 1);
    EXPECT_EQ(quantityOnDisk(), savedQuantity);
    EXPECT_FALSE(window->MainFormGUIDisabled());

    // The same changes on a sound disk: written, then the dialog.
    c.run(*window);
    EXPECT_EQ(shown, std::vector<std::string>{c.dialog});
    EXPECT_EQ(Job().UnsavedChangeCount(), 0);
    EXPECT_EQ(quantityOnDisk(), 77);
    TMaterialItem restored = Job().MaterialList()[0];
    restored.Quantity = savedQuantity;
    Job().ReplaceLine(0, restored);
    Job().MarkJobUnsaved();
    window->WriteJob(TTypesToWrite::AllTypes);
  }
  EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace
}  // namespace kv::test
