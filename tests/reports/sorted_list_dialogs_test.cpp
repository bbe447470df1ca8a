// The sorted report dialogs: their own options reach the report and the
// job's printout options, the job is sorted only when it is neither sorted
// nor nested, labels keep to their own printer settings and never go to
// PDF, an estimating report is 218 characters wide, and the choice of the
// material types to print.
#include "reports/forms/sorted_list_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "fake_printer_backend.h"
#include "files/file_folder_ops.h"
#include "processing/price_unit_routines.h"
#include "processing/sorting_engine.h"
#include "processing/sorting_fixtures.h"
#include "reports/raw_label_output.h"
#include "reports/text_file_renderer.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Accepts a raw print job and discards it, so a dialog can be built without a real spooler. The
// tests send labels to a text file and read them there.
class NoSpooler : public TRawSpooler {
 public:
  int OpenRawPrinter(const std::string&, const std::string&) override { return 1; }
  void WriteRaw(std::string_view) override {}
  void CloseRawPrinter() override {}
};

test::FakePrinter Printer(const std::string& name) {
  test::FakePrinter p;
  p.Name = name;
  // Portrait. The test of the wide estimating report depends on it, since that is what brings up
  // the offer of landscape.
  p.Settings.Orientation = 1;
  return p;
}

class SortedListDialogsTest : public ::testing::Test {
 protected:
  SortedListDialogsTest()
      : printer({Printer("Office_Laser"), Printer("Epson_LQ-590")}, folder / "printed.pdf") {
    std::filesystem::create_directory(folder / "Settings");
    // The dialogs write their printer settings here. Each test has its own temporary folder, so
    // finding or missing a settings file says something about that test alone.
    command.Context.UserSettingsFolder = folder / "Settings";
    command.Context.DataRoot = root;
    command.Context.PrintoutInfoFileName = PrintoutInfoFileNameForJob(root, 1, 1);
    command.Context.PrintFileName = folder / "1234_PrntData._0001";
    command.Context.DocumentsFolder = documents.Path();
    command.Job.DataRoot = root;
    command.Job.FolderNumber = 1;
    command.Job.JobNumber = 1;
    command.Job.HeadingTexts.JobName = "MILL BUILDING";
    // Three lines of 2, 1 and 4 pieces, written unsorted so that the first report has to sort
    // them.
    test::WriteSortJob(
        root, 1, 1,
        {test::SortLine(kTypeW, "B1", 2, 3840, 1200, 260), test::SortLine(kTypeW, "B2", 1, 1920, 1200, 260),
         test::SortLine(kTypePlate, "p1", 4, 240, 8, 96)});
    TPriceUnitArray units{};
    units.fill(puLb);
    WritePriceUnitsFile(root, units);
    // Counts the call and then really sorts, because the report reads the sorted files and a later
    // dialog must find the job in its sorted state.
    steps.SortJob = [this] {
      ++sorts;
      SortJob({root, 1, 1, true}, TSortingMethod::NonPhysicallyBySize);
    };
    // Only counts, so no window for the estimating values opens during a test.
    steps.EditEstimatingValues = [this] { ++edits; };
  }

  // The job's stored options with the given destination, and whatever else.
  void StoreOptions(const std::function<void(TPrintoutInfo&)>& change) {
    // Both redirections are on so that Print ends in the text file renderer, for reports as well
    // as labels. The caller's change comes last and can therefore override either of them.
    TPrintoutInfo stored;
    SetPrintoutInfoDefaults(root, stored, true, false);
    stored.ReportRedirectToTextFile = true;
    stored.LabelsRedirectToTextFile = true;
    change(stored);
    WritePrintoutInfoFile(stored, command.Context.PrintoutInfoFileName);
  }

  // Builds a dialog on the shared command, printer and steps, so that counters and stored options
  // carry over from one dialog to the next. Call StoreOptions beforehand.
  std::unique_ptr<TReportDialog> Dialog(TSortedReportKind kind) {
    auto dialog = CreateSortedReportDialog(kind, command, printer, spooler, steps);
    TRenderers renderers;
    // The only renderer given. It writes the text file as usual and then keeps the whole of it in
    // printed, which each later run replaces.
    renderers.TextFile = [this](TPrintJob&, const std::string& file, const std::string& out, bool append) {
      WriteTextFile(file, out, append);
      printed = test::ReadFileBytes(out);
    };
    dialog->Renderers = renderers;
    return dialog;
  }

  // Reads the options back from disk instead of from the dialog, which shows that Print saved
  // them.
  TPrintoutInfo StoredOptions() {
    TPrintoutInfo stored;
    ReadPrintoutInfoFile(root, command.Context.PrintoutInfoFileName, stored, false);
    return stored;
  }

  // Has to stay above root and printer, whose initial values are built from its path; members are
  // initialised in the order of their declaration.
  test::TempFolder folder;
  test::TempFolder documents;
  test::FakeSleeper sleeper;
  std::string root = folder / "root";
  test::FakePrinterBackend printer;
  NoSpooler spooler;
  TSortedReportCommand command;
  TSortedReportSteps steps;
  int sorts = 0;
  int edits = 0;
  std::string printed;
};

TEST_F(SortedListDialogsTest, SortsTheJobOnlyWhenItIsNeitherSortedNorNested) {
  StoreOptions([](TPrintoutInfo&) {});
  auto first = Dialog(TSortedReportKind::List);
  EXPECT_EQ(first->Print(), 0);
  EXPECT_EQ(sorts, 1);
  EXPECT_EQ(GetJobProcessingState(root, 1, 1), kJobSorted);
  EXPECT_NE(printed.find("W SHAPES:"), std::string::npos);
  EXPECT_NE(printed.find("GROUP WEIGHT:"), std::string::npos);

  // A new dialog knows of the first run only through the job on disk, so an unchanged count shows
  // that the stored state was looked up.
  auto second = Dialog(TSortedReportKind::List);
  EXPECT_EQ(second->Print(), 0);
  EXPECT_EQ(sorts, 1);
}

TEST_F(SortedListDialogsTest, TheOwnOptionsReachTheReportAndTheJobsOptions) {
  StoreOptions([](TPrintoutInfo&) {});
  auto dialog = Dialog(TSortedReportKind::List);
  // Widgets are found by object name. findChild returns null for an unknown name, so renaming a
  // check box in the dialog breaks the tests here.
  dialog->findChild<QCheckBox*>(QStringLiteral("cbSummaryOnly"))->setChecked(true);
  dialog->findChild<QCheckBox*>(QStringLiteral("cbEachTypeGetsNewPage"))->setChecked(true);
  EXPECT_EQ(dialog->Print(), 0);
  EXPECT_EQ(printed.find("GROUP"), std::string::npos);
  EXPECT_NE(printed.find("*** JOB SUMMARY ***"), std::string::npos);
  const TPrintoutInfo stored = StoredOptions();
  EXPECT_TRUE(stored.SortedReportSummaryOnly);
  EXPECT_TRUE(stored.SortedReportStartEachTypeOnNewPage);
  EXPECT_FALSE(stored.SortedReportSeparateSequenceSummaries);
}

TEST_F(SortedListDialogsTest, TheEstimatingReportIsWideAndAsksForTheValuesOnlyForTheExtendedSummary) {
  StoreOptions([](TPrintoutInfo&) {});
  for (bool extended : {false, true}) {
    // 218 characters on a portrait page: the user is offered landscape.
    test::ScriptedUserMessages messages;
    // Declines landscape. The report is printed all the same, as the status of 0 shows.
    messages.Answer(MessageButton::No);
    auto dialog = Dialog(TSortedReportKind::EstimatingList);
    dialog->findChild<QCheckBox*>(QStringLiteral("cbWantExtraSummaryInfo"))->setChecked(extended);
    EXPECT_EQ(dialog->Print(), 0);
    // The counter runs on through both passes: it is still 0 after the plain summary and 1 after
    // the extended one.
    EXPECT_EQ(edits, extended ? 1 : 0);
    EXPECT_EQ(dialog->Info().NormalWidthCharsPerLine, 218);
    ASSERT_EQ(messages.Texts().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests how the message begins.
    EXPECT_EQ(messages.Texts()[0].rfind("This is a very wide report", 0), 0u);
    EXPECT_NE(printed.find("GROUP PRICE:"), std::string::npos);
    EXPECT_EQ(StoredOptions().WantExtraSummaryInfo, extended);
  }
}

TEST_F(SortedListDialogsTest, LabelsKeepToTheirOwnSettingsAndPrintEveryPieceWhateverTheReportOptions) {
  // Either option would change a report, by dropping the item lines or by adding summaries. They
  // are switched on to show that labels ignore them.
  StoreOptions([](TPrintoutInfo& stored) {
    stored.SortedReportSummaryOnly = true;
    stored.SortedReportSeparateSequenceSummaries = true;
  });
  auto dialog = Dialog(TSortedReportKind::Labels);
  QList<QRadioButton*> destinations =
      dialog->findChild<QGroupBox*>(QStringLiteral("rgPrintoutDestination"))->findChildren<QRadioButton*>();
  EXPECT_EQ(destinations.size(), 3);
  for (QRadioButton* button : destinations) EXPECT_NE(button->text(), QStringLiteral("PDF"));
  EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("cbSummaryOnly")), nullptr);

  EXPECT_EQ(dialog->Print(), 0);
  // Labels save to their own two files; the absence of DefReprt.Rec shows that the report's
  // default settings were not touched.
  EXPECT_TRUE(FileExists(folder / "Settings/Labels.Rec").Present());
  EXPECT_TRUE(FileExists(folder / "Settings/DefLabel.Rec").Present());
  EXPECT_FALSE(FileExists(folder / "Settings/DefReprt.Rec").Present());
  // 2 + 1 + 4 pieces.
  std::size_t labels = 0;
  for (std::size_t at = printed.find("PIECE MARK:"); at != std::string::npos;
       at = printed.find("PIECE MARK:", at + 1))
    ++labels;
  EXPECT_EQ(labels, 7u);
  EXPECT_EQ(printed.find("SUMMARY"), std::string::npos);
  const TPrintoutInfo stored = StoredOptions();
  // The label run also writes both options back as off, so the values stored above do not survive
  // it.
  EXPECT_FALSE(stored.SortedReportSummaryOnly);
  EXPECT_FALSE(stored.SortedReportSeparateSequenceSummaries);
}

TEST(SelectSortedTypesToPrint, OkStoresTheBoxesAndCancelLeavesTheTypes) {
  for (bool ok : {true, false}) {
    TMaterialTypesToPrint types{};
    types.fill(true);
    TSelectSortedTypesToPrint dialog(types);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("cbMiscItems"))->isChecked());
    // Clears all the boxes, then two are ticked again. OK must leave exactly those two types on,
    // and Cancel must leave all of them on as they were before.
    dialog.findChild<QPushButton*>(QStringLiteral("bDeselectAll"))->click();
    dialog.findChild<QCheckBox*>(QStringLiteral("cbPlates"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("cbSquareRectHSS"))->setChecked(true);
    dialog.findChild<QPushButton*>(QString::fromLatin1(ok ? "btbtnOk" : "btbtnCancel"))->click();
    // Types count from 1, so slot 0 of the array is not looked at.
    for (int type = 1; type <= kTypesToPrint; ++type) {
      const bool expected = !ok || type == kTypePlate || type == kTypeRectHSS;
      EXPECT_EQ(types[static_cast<std::size_t>(type)], expected)
          << "type " << type << (ok ? " ok" : " cancel");
    }
  }
}

}  // namespace
}  // namespace kv
