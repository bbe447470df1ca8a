// The shipping report dialogs: what each one hands the generator, the
// printer settings file it keeps, its own options, and the per-user choice
// of grey bands.
#include "reports/forms/shipping_report_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "fake_printer_backend.h"
#include "reports/forms/rounding_options_form.h"
#include "reports/print_codes.h"
#include "reports/unsorted_report_fixture.h"
#include "support/modal_steps.h"

namespace kv {
namespace {

// The user's settings folder of a test's tree: one of its own below the
// data root, as a user's is.
std::string SettingsFolderIn(const test::TempFolder& root) {
  const std::string folder = root / "Settings";
  // An existing folder is no error for create_directories, so Environment can ask for this path
  // any number of times in one test.
  std::filesystem::create_directories(folder);
  return folder;
}

// Takes the place of the raw printer queue: opening reports 0 and whatever is written is appended
// to raw, which is not cleared between jobs.
class RecordingSpooler : public TRawSpooler {
 public:
  int OpenRawPrinter(const std::string&, const std::string&) override { return 0; }
  void WriteRaw(std::string_view bytes) override { raw.append(bytes); }
  void CloseRawPrinter() override {}
  std::string raw;
};

// Sets the name alone; everything else keeps the defaults of FakePrinter.
test::FakePrinter Printer(const std::string& name) {
  test::FakePrinter p;
  p.Name = name;
  return p;
}

// Each run goes to a text file; the renderer keeps the print file as it was,
// codes and all.
class ShippingDialogs : public test::EntryOrderReportTest {
 protected:
  ShippingDialogs() : printer({Printer("Office_Laser"), Printer("Epson_LQ-590")}, root / "printed.pdf") {
    // The marks are entered as B1, p1, A1, with A1 last on purpose of the order tests: a list in
    // entry order starts with B1, an alphabetical one puts A1 ahead of it.
    SaveJob({test::MainMemberLine("B1", 2, "TRUSS"), test::JobLine(kTypePlate, "p1", 4, 192, 4, 64),
             test::MainMemberLine("A1", 1, "TRUSS")});
    // The settings have to be on disk before a dialog is made, because Environment passes on only
    // the name of this file. Reports and labels have separate redirect flags and file names, so
    // both pairs are set.
    TPrintoutInfo stored;
    SetPrintoutInfoDefaults(root.Path(), stored, true, false);
    stored.ReportRedirectToTextFile = true;
    stored.LabelsRedirectToTextFile = true;
    stored.ReportTextFileName = stored.LabelsTextFileName = root / "Printout.Txt";
    WritePrintoutInfoFile(stored, printoutInfoFile());
  }
  std::string printoutInfoFile() const { return PrintoutInfoFileNameForJob(root.Path(), kFolder, kJob); }

  // Printer, spooler and settings are the fixture's own members, so dialogs made in one test work
  // on the same ones. Each test holds the result in a local declared before its dialogs, which are
  // therefore destroyed first.
  TShippingReportEnvironment Environment() {
    return TShippingReportEnvironment{
        job, TReportRunContext{SettingsFolderIn(root), root.Path(), printoutInfoFile(), printFile}, printer,
        spooler, settings};
  }
  // Print; the print file the text renderer was given.
  std::string Print(TReportDialog& dialog) {
    TRenderers r;
    // The bytes are read while the renderer runs and kept in rendered, so a test can still look at
    // them after Print has returned.
    r.TextFile = [this](TPrintJob&, const std::string& file, const std::string&, bool) {
      rendered = test::ReadFileBytes(file);
    };
    dialog.Renderers = r;
    // An ASSERT cannot stand here, since gtest allows it only in functions that return void; a
    // result other than 0 is recorded and the test goes on.
    EXPECT_EQ(dialog.Print(), 0);
    return rendered;
  }
  // Searches the whole tree of child widgets by object name and gives null when no check box has
  // that name.
  static QCheckBox* Box(TReportDialog& d, const char* name) {
    return d.findChild<QCheckBox*>(QString::fromLatin1(name));
  }

  test::FakePrinterBackend printer;
  RecordingSpooler spooler;
  // gtest builds a new fixture for each test, so the choices kept here start empty every time and
  // last from one dialog to the next within a test.
  TAppStateList settings;
  std::string rendered;
};

std::string TitleOf(const std::string& bytes) {
  // The order of this list decides, not the place in the file: the first title found anywhere in
  // the bytes is returned, and an empty string when none is.
  for (const char* title :
       {"SHORTAGE REPORT", "SHIPPING STATUS", "ESTIMATING LIST", "SHIPPING LIST", "MASTER SHIPPER"})
    if (bytes.find(title) != std::string::npos) return title;
  return {};
}

// The first line of the print file holding text, its codes removed.
std::string LineOf(const std::string& bytes, const std::string& text) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // A last line without a line end runs to the end of the bytes. For "ab\r\ncd" the lines are
    // 0..2 and 4..6; start then becomes 8, past the size of 6, and the loop stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // Codes go before the search, since one standing inside the text would otherwise keep it from
    // matching.
    StripPrinterCodes(line);
    if (line.find(text) != std::string::npos) return line;
    start = end + 2;
  }
  return {};
}

std::string CharsPerLineCode(int n) {
  std::string digits = std::to_string(n);
  // The number is right-aligned in nine columns: 218 has three digits and gets six blanks before
  // it. More than nine digits would make the unsigned subtraction wrap round.
  return PrinterControlCodes().SetCharsPerLine + std::string(9 - digits.size(), ' ') + digits;
}

TEST_F(ShippingDialogs, StatusAndShortageShareOneDialogAndOneSettingsFile) {
  TShippingReportEnvironment env = Environment();
  auto status = CreateShippingStatusOrShortageReport(env, false);
  auto shortage = CreateShippingStatusOrShortageReport(env, true);
  EXPECT_EQ(status->windowTitle(), QStringLiteral("Shipping Status Report"));
  EXPECT_EQ(shortage->windowTitle(), QStringLiteral("Shipping Shortage Report"));
  EXPECT_EQ(status->OwnSettingsFile(), "StatShrt.Rec");
  EXPECT_EQ(shortage->OwnSettingsFile(), "StatShrt.Rec");
  EXPECT_EQ(TitleOf(Print(*status)), "SHIPPING STATUS");
  EXPECT_EQ(TitleOf(Print(*shortage)), "SHORTAGE REPORT");
  EXPECT_TRUE(FileExists(root / "Settings/StatShrt.Rec").Present());
}

TEST_F(ShippingDialogs, TheHighlightChoiceIsKeptPerUser) {
  TShippingReportEnvironment env = Environment();
  auto first = CreateShippingStatusOrShortageReport(env, false);
  QCheckBox* highlight = Box(*first, "cbHighlightEveryOtherLine");
  ASSERT_NE(highlight, nullptr);
  EXPECT_TRUE(highlight->isChecked());  // a new user sees the bands
  highlight->setChecked(false);
  const std::string plain = Print(*first);
  // The stored value is the opposite of the box: unticked is kept as true, ticked as false.
  EXPECT_TRUE(ReadStateBoolean(kStatusReportSettingsOwner, kPreventGrayBackground, settings));
  EXPECT_EQ(plain.find(PrinterControlCodes().SetBrushColor + " 14803425"), std::string::npos);

  // Made only after the first dialog has printed, so that it starts from the stored choice. It is
  // the shortage dialog, which shows that both reports share one setting.
  auto second = CreateShippingStatusOrShortageReport(env, true);
  EXPECT_FALSE(Box(*second, "cbHighlightEveryOtherLine")->isChecked());
  Box(*second, "cbHighlightEveryOtherLine")->setChecked(true);
  Print(*second);
  EXPECT_FALSE(ReadStateBoolean(kStatusReportSettingsOwner, kPreventGrayBackground, settings));
  EXPECT_NE(rendered.find(PrinterControlCodes().SetBrushColor + " 14803425"), std::string::npos);
}

TEST_F(ShippingDialogs, TheShippingListEstimatingReportIsAlwaysFullWidth) {
  TShippingReportEnvironment env = Environment();
  int editorShown = 0;
  // The callback stands where the value editor would be shown and only counts its calls.
  auto shipping = CreateShippingEstimatingReport(env, false, nullptr, [&](QWidget*) { ++editorShown; });
  auto master = CreateShippingEstimatingReport(env, true, nullptr, [&](QWidget*) { ++editorShown; });
  EXPECT_EQ(shipping->windowTitle(), QStringLiteral("Shipping-Estimating Report"));
  EXPECT_EQ(master->OwnSettingsFile(), "ShipEst.Rec");
  EXPECT_FALSE(shipping->TitleBlockBox()->isChecked());
  ASSERT_NE(shipping->findChild<QPushButton*>(QStringLiteral("Button1")), nullptr);

  // 218 characters do not fit a portrait page well: the user is offered landscape.
  test::ScriptedUserMessages messages;
  // One answer is queued because only the print at 218 characters asks; refusing landscape leaves
  // the width at 218.
  messages.Answer(MessageButton::No);
  EXPECT_NE(Print(*shipping).find(CharsPerLineCode(218)), std::string::npos);
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(Print(*master).find(CharsPerLineCode(164)), std::string::npos);
  EXPECT_EQ(editorShown, 0);
  // The extended summary asks for the values on every Print.
  Box(*master, "cbWantExtraSummaryInfo")->setChecked(true);
  Print(*master);
  Print(*master);
  EXPECT_EQ(editorShown, 2);
  EXPECT_TRUE(master->Info().WantExtraSummaryInfo);
}

TEST_F(ShippingDialogs, TheUnsortedReportsPrintTheListInEntryOrder) {
  TShippingReportEnvironment env = Environment();
  auto plain = CreateUnsortedReport(env);
  EXPECT_EQ(plain->windowTitle(), QStringLiteral("Unsorted Report"));
  EXPECT_EQ(plain->OwnSettingsFile(), "Unsorted.Rec");
  const std::string list = Print(*plain);
  // The lines in the order they were entered: B1, p1, A1.
  const std::size_t b1 = list.find("B1"), p1 = list.find("p1"), a1 = list.find("A1");
  // npos is the largest size_t, so a missing A1 would pass the comparison p1 < a1 below. The marks
  // must be known to be there first.
  ASSERT_NE(b1, std::string::npos);
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(a1, std::string::npos);
  EXPECT_LT(b1, p1);
  EXPECT_LT(p1, a1);

  int editorShown = 0;
  auto estimating = CreateUnsortedEstimatingReport(env, nullptr, [&](QWidget*) { ++editorShown; });
  EXPECT_EQ(estimating->windowTitle(), QStringLiteral("Unsorted Estimating Report"));
  EXPECT_EQ(estimating->OwnSettingsFile(), "UnsrtEst.Rec");
  test::ScriptedUserMessages messages;
  // Two answers for the two prints of this dialog below, each 218 characters wide.
  messages.Answer(MessageButton::No).Answer(MessageButton::No);  // no landscape
  EXPECT_NE(Print(*estimating).find(CharsPerLineCode(218)), std::string::npos);
  EXPECT_EQ(editorShown, 0);
  Box(*estimating, "cbWantExtraSummaryInfo")->setChecked(true);
  Print(*estimating);
  EXPECT_EQ(editorShown, 1);
  EXPECT_TRUE(estimating->Info().WantExtraSummaryInfo);
}

// Both unsorted dialogs offer the rounding of the other report dialogs.
TEST_F(ShippingDialogs, TheUnsortedReportsHaveRoundingOptions) {
  TShippingReportEnvironment env = Environment();
  std::unique_ptr<TReportDialog> dialogs[] = {CreateUnsortedReport(env),
                                              CreateUnsortedEstimatingReport(env, nullptr, [](QWidget*) {})};
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    auto* button = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Rounding Options"));
    // Starts from 2 so that the 0 entered in the form shows as a change.
    dialog->Info().DecimalPlaces = 2;
    // The steps are set up before the click, because a modal form holds up the click until it is
    // closed; the step itself enters the value and presses OK.
    test::ModalSteps steps;
    steps.Then("RoundingOptions", [](QWidget* w) {
      w->findChild<QSpinBox*>(QStringLiteral("seDecimalPlaces"))->setValue(0);
      w->findChild<QPushButton*>(QStringLiteral("btbtnOk"))->click();
    });
    button->click();
    // Shows that the form really opened and the step ran.
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(dialog->Info().DecimalPlaces, 0);
  }
}

TEST_F(ShippingDialogs, UnitPricingReachesTheGeneratorOnlyWhenTicked) {
  std::vector<TMaterialItem> lines = {test::MainMemberLine("B1", 1, "TRUSS"),
                                      test::JobLine(kTypePlate, "p1", 1, 192, 4, 64)};
  // Only B1 is given a price, so any price on p1's line must come from B1.
  lines[0].WholePrice = 75;
  SaveJob(lines);
  TShippingReportEnvironment env = Environment();
  auto dialog = CreateShippingEstimatingReport(env, false, nullptr, [](QWidget*) {});
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::No).Answer(MessageButton::No);  // no landscape
  const std::string plain = LineOf(Print(*dialog), " p1 ");
  // The same dialog prints twice with nothing but this box changed, so the difference between the
  // two lines is due to it.
  Box(*dialog, "cbUnitPricing")->setChecked(true);
  const std::string unitPriced = LineOf(Print(*dialog), " p1 ");
  // p1 has no price of its own; with unit pricing it takes B1's 75.00 each.
  EXPECT_NE(plain.find("    0.00  Lb.       0.00"), std::string::npos) << plain;
  EXPECT_NE(unitPriced.find("   75.00  Each     75.00"), std::string::npos) << unitPriced;
}

TEST_F(ShippingDialogs, TheMasterShipperKeepsAPrinterForEachOrderAndLabelsHaveNoPdf) {
  TShippingReportEnvironment env = Environment();
  auto report = CreateMasterShipperReport(env, false);
  EXPECT_EQ(report->OwnSettingsFile(), "MastShip.Rec");
  QCheckBox* alpha = Box(*report, "cbAlphaSortPieceMarks");
  alpha->setChecked(true);
  // The name follows the box at once, without a Print in between, and goes back when the tick is
  // removed below.
  EXPECT_EQ(report->OwnSettingsFile(), "AlphaMas.Rec");
  const std::string alphabetic = Print(*report);
  EXPECT_NE(alphabetic.find(CharsPerLineCode(90)), std::string::npos);
  EXPECT_LT(alphabetic.find("A1"), alphabetic.find("B1"));
  EXPECT_TRUE(FileExists(root / "Settings/AlphaMas.Rec").Present());
  alpha->setChecked(false);
  EXPECT_EQ(report->OwnSettingsFile(), "MastShip.Rec");

  auto labels = CreateMasterShipperReport(env, true);
  EXPECT_EQ(labels->OwnSettingsFile(), "Labels.Rec");
  // isHidden tells whether the widget itself was hidden. isVisible would be false for every child
  // of a dialog that is not on screen, and so prove nothing.
  EXPECT_TRUE(Box(*labels, "cbAlphaSortPieceMarks")->isHidden());
  EXPECT_TRUE(labels->TitleBlockBox()->isHidden());
  // QAbstractButton takes in push buttons, radio buttons and check boxes, so a PDF choice of any
  // of these kinds would be found.
  const QList<QAbstractButton*> destinations = labels->findChildren<QAbstractButton*>();
  for (QAbstractButton* b : destinations) EXPECT_NE(b->text(), QStringLiteral("PDF"));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(RoundingOptions, HandsBackItsValuesAndItsDefaults) {
  // Both values differ from the defaults of 2 and false, so the click on bDefault has to change
  // each of them for the test to pass.
  TRoundingOptions dialog(0, true);
  EXPECT_EQ(dialog.DecimalPlaces(), 0);
  EXPECT_TRUE(dialog.ForceRoundUp());
  dialog.findChild<QPushButton*>(QStringLiteral("bDefault"))->click();
  EXPECT_EQ(dialog.DecimalPlaces(), 2);
  EXPECT_FALSE(dialog.ForceRoundUp());
}

}  // namespace
}  // namespace kv
