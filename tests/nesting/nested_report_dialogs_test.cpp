// The nested report and labels dialogs: the report's own options reach the
// print run and the job's options, the plate part follows the list in one
// print file, labels print every piece on its own whatever the report's
// options, and the choice of the types to print.
#include "nesting/forms/nested_report_dialogs.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "nested_report_fixture.h"
#include "reports/fake_printer_backend.h"
#include "reports/raw_label_output.h"
#include "reports/text_file_renderer.h"

namespace kv {
namespace {

// Stands in for the raw printer the dialogs need: opening returns 1 and the bytes are dropped, so
// no test reaches a real spooler. The checks read the text file output instead.
class NoSpooler : public TRawSpooler {
 public:
  int OpenRawPrinter(const std::string&, const std::string&) override { return 1; }
  void WriteRaw(std::string_view) override {}
  void CloseRawPrinter() override {}
};

test::FakePrinter Printer(const std::string& name) {
  test::FakePrinter p;
  p.Name = name;
  p.Settings.Orientation = 1;
  return p;
}

// Sets up a job whose stored options the dialogs must read, correct and write back. The base class
// members are built before this class's own, which is why the initializer list can already use
// folder. A test acts on the dialog's widgets, calls its Print, then looks at printed and at the
// stored options.
class NestedReportDialogsTest : public test::NestedReportFixture {
 protected:
  NestedReportDialogsTest() : printer({Printer("Office_Laser")}, folder / "printed.pdf") {
    std::filesystem::create_directory(folder / "Settings");
    command.Context.UserSettingsFolder = folder / "Settings";
    command.Context.DataRoot = root;
    command.Context.PrintoutInfoFileName = PrintoutInfoFileNameForJob(root, 1, 1);
    command.Context.PrintFileName = printFile;
    command.Context.DocumentsFolder = documents.Path();
    command.Job = job;
    std::vector<TMaterialItem> lines;
    lines.push_back(test::SortLine(kTypeW, "B1", 2, 3840, 1200, 260));
    lines.push_back(test::SortLine(kTypeW, "B2", 2, 3840, 1200, 260));
    lines.push_back(test::SortLine(kTypePlate, "P1", 1, 480, 8, 240));
    WriteJob(lines);
    TLengthNestResultFile result;
    TLengthNestTypeResult w;
    w.MaterialType = kTypeW;
    TLengthNestGroupResult group;
    group.StockLengths = {7680};
    // Three equal patterns, each cutting items 1 and 2 (B1 and B2) from one stock: 3840 + 3840 =
    // 7680, so the drop is 0. Mode B folds them into one pattern cut 3 times, while labels count 3
    // x 2 = 6 beams.
    for (int i = 0; i < 3; ++i) group.Patterns.push_back(TLengthNestPattern{1, 1, {1, 2}, 7680, 0});
    w.Groups.push_back(group);
    result.Types.push_back(w);
    WriteLengthResult(result);
    test::PlateResultWords plates;
    plates.Put({1, 0, 0, 1, 960, 1920, 1, 2, 1, 1, 1, 1, 0, 0, 0, -32000, 0, 0, -32001, -32001, -32001});
    WritePlateResult(plates);
    TPrintoutInfo stored;
    SetPrintoutInfoDefaults(root, stored, true, false);
    // Both redirects are on, so the report and the labels alike go through the TextFile renderer
    // that Dialog installs.
    stored.ReportRedirectToTextFile = true;
    stored.LabelsRedirectToTextFile = true;
    // Summary-only and the unknown mode 'Q' are starting values that must be replaced: by 'B' and
    // false through the report's choices, by 'A' and false through the labels dialog.
    stored.NestedReportSummaryOnly = true;
    stored.NestedReportDupeMode = 'Q';
    WritePrintoutInfoFile(stored, command.Context.PrintoutInfoFileName);
  }

  // Builds the dialog with a renderer that really writes the text file and then copies the whole
  // of it into printed. The lambda captures this, so the dialog must not outlive the fixture; the
  // tests hold it in a local.
  std::unique_ptr<TReportDialog> Dialog(bool labels) {
    auto dialog = CreateNestedReportDialog(labels, command, printer, spooler);
    TRenderers renderers;
    renderers.TextFile = [this](TPrintJob&, const std::string& file, const std::string& out, bool append) {
      WriteTextFile(file, out, append);
      printed = test::ReadFileBytes(out);
    };
    dialog->Renderers = renderers;
    return dialog;
  }

  // Searches the rendered text rather than the fixture's bytes, which stay empty here because the
  // fixture's own Print is not called.
  std::size_t Printed(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1)) ++n;
    return n;
  }

  test::TempFolder documents;
  test::FakePrinterBackend printer;
  NoSpooler spooler;
  TNestedReportCommand command;
  std::string printed;
};

TEST_F(NestedReportDialogsTest, TheReportsOptionsReachTheRunAndThePlatesFollowTheList) {
  auto dialog = Dialog(false);
  // An unknown stored mode shows as "Combine only if all marks match".
  auto* modes = dialog->findChild<QGroupBox*>(QStringLiteral("rgNestedReportDupeMode"));
  ASSERT_NE(modes, nullptr);
  QList<QRadioButton*> buttons = modes->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_TRUE(buttons[2]->isChecked());
  EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("cbSummaryOnly"))->isChecked());
  buttons[1]->setChecked(true);
  // Left checked, the stored summary-only option would drop the patterns, and the header sought
  // below would not be found.
  dialog->findChild<QCheckBox*>(QStringLiteral("cbSummaryOnly"))->setChecked(false);
  EXPECT_EQ(dialog->Print(), 0);
  // Mode B: the three alike stocks as one pattern; then the plate's sheet.
  EXPECT_EQ(Printed("3 STOCK LENGTHS, EACH CUTS THE FOLLOWING: "), 1u);
  EXPECT_EQ(Printed("SUMMARY OF ALL STOCK W SHAPES"), 1u);
  EXPECT_EQ(Printed("THE FOLLOWING ITEMS ARE TO BE CUT FROM THE STOCK SHOWN ABOVE."), 1u);
  EXPECT_EQ(Printed("SUMMARY OF ALL STOCK PLATES"), 1u);
  EXPECT_LT(printed.find("W SHAPES"), printed.find("PLATES"));
  TPrintoutInfo stored;
  ReadPrintoutInfoFile(root, command.Context.PrintoutInfoFileName, stored, false);
  EXPECT_EQ(stored.NestedReportDupeMode, 'B');
  EXPECT_FALSE(stored.NestedReportSummaryOnly);
  // The print file is gone once the dialog is done; printed still has the text because the
  // renderer copied it during the run.
  EXPECT_FALSE(FileExists(printFile).Present());
}

TEST_F(NestedReportDialogsTest, LabelsPrintEveryPieceWhateverTheReportsOptions) {
  auto dialog = Dialog(true);
  EXPECT_EQ(dialog->findChild<QGroupBox*>(QStringLiteral("rgNestedReportDupeMode")), nullptr);
  QStringList destinations;
  for (QRadioButton* button :
       dialog->findChild<QGroupBox*>(QStringLiteral("rgPrintoutDestination"))->findChildren<QRadioButton*>())
    destinations << button->text();
  EXPECT_EQ(destinations, (QStringList{"Printer", "Screen", "TextFile"}));
  EXPECT_EQ(dialog->Print(), 0);
  // Three stocks of B1 and B2, and the plate.
  EXPECT_EQ(Printed("PIECE MARK: "), 7u);
  // The stored options ask for summaries only, so this shows that the labels dialog overrides
  // them.
  EXPECT_EQ(Printed("SUMMARY"), 0u);
  EXPECT_TRUE(FileExists(folder / "Settings/Labels.Rec").Present());
  TPrintoutInfo stored;
  ReadPrintoutInfoFile(root, command.Context.PrintoutInfoFileName, stored, true);
  EXPECT_EQ(stored.NestedReportDupeMode, 'A');
  EXPECT_FALSE(stored.NestedReportSummaryOnly);
}

TEST(SelectNestedTypesToPrint, OkStoresTheBoxesAndCancelLeavesTheTypes) {
  for (bool ok : {true, false}) {
    // A fresh info for each pass, so that what OK stored cannot carry over into the Cancel pass.
    TPrintoutInfo info;
    info.NestedReportTypesToPrint.fill(true);
    TSelectNestedTypesToPrint dialog(info, false);
    // Bolts and miscellaneous items are never nested: no boxes for them.
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("cbMiscItems")), nullptr);
    dialog.findChild<QPushButton*>(QStringLiteral("bDeselectAll"))->click();
    dialog.findChild<QCheckBox*>(QStringLiteral("cbPlates"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("cbPrintSummariesForExludedTypes"))->setChecked(true);
    dialog.findChild<QPushButton*>(QString::fromLatin1(ok ? "btbtnOk" : "btbtnCancel"))->click();
    for (int type = 1; type <= kTypesToPrint; ++type) {
      // After Cancel every type keeps the true it began with. After OK, Deselect All has cleared
      // the types up to 21 except plates, checked again above; types over 21 keep their true.
      const bool expected = !ok || type == kTypePlate || type > 21;
      EXPECT_EQ(info.NestedReportTypesToPrint[static_cast<std::size_t>(type)], expected) << type;
    }
    EXPECT_EQ(info.NestedReportPrintSummariesForExcludedTypes, ok);
  }
  TPrintoutInfo info;
  TSelectNestedTypesToPrint labels(info, true);
  EXPECT_EQ(labels.findChild<QCheckBox*>(QStringLiteral("cbPrintSummariesForExludedTypes")), nullptr);
}

}  // namespace
}  // namespace kv
