/*
 * Builds the options dialog for the nested report and the nested labels, and the smaller dialog
 * that picks the material types to print. One factory makes both variants, with the labels flag
 * choosing titles, record file and options. Its two generators print the length list and then the
 * plate part, sharing one TNestedUnits between them. The controls start from the dialog's printout
 * info, and PrepareRun copies their state into the info of a run just before it is used; the type
 * picker writes its flags back when the user accepts.
 */
#include "nesting/forms/nested_report_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "nesting/nested_list_report.h"
#include "nesting/plate_nesting_report.h"
#include "reports/forms/report_option_widgets.h"
#include "reports/printer_control.h"

namespace kv {
namespace {

// The number of material types, counted from 1. The tables below and the loops over the boxes use
// the type number itself as the index, so entry 0 is an unused placeholder.
constexpr int kNestedTypeBoxes = 21;

// The order must match NestedReportTypesToPrint and the texts below. Index 10, for example, is
// cbPlates, "Plates" and flag 10 of the printout info.
const char* const kTypeBoxNames[kNestedTypeBoxes + 1] = {"",
                                                         "cbWShapes",
                                                         "cbSShapes",
                                                         "cbMShapes",
                                                         "cbHPShapes",
                                                         "cbWTShapes",
                                                         "cbSTShapes",
                                                         "cbMTShapes",
                                                         "cbCShapes",
                                                         "cbMCShapes",
                                                         "cbPlates",
                                                         "cbCheckeredPlates",
                                                         "cbBarGrating",
                                                         "cbBars",
                                                         "cbAngles",
                                                         "cbSquareRectTubes",
                                                         "cbSquareRectHSS",
                                                         "cbRoundTubes",
                                                         "cbRoundHSS",
                                                         "cbPipes",
                                                         "cbRods",
                                                         "cbRebar"};

// Parallel to kTypeBoxNames. An entry left out would still compile, but it would shift the later
// texts and leave a null pointer at the end.
const char* const kTypeBoxTexts[kNestedTypeBoxes + 1] = {"",
                                                         "W Shapes",
                                                         "S Shapes",
                                                         "M Shapes",
                                                         "HP Shapes",
                                                         "WT Shapes",
                                                         "ST Shapes",
                                                         "MT Shapes",
                                                         "C Shapes",
                                                         "MC Shapes",
                                                         "Plates",
                                                         "Checkered Plates",
                                                         "Bar Grating",
                                                         "Bars",
                                                         "Angles",
                                                         "Square/Rect. Tubes",
                                                         "Square/Rect. HSS",
                                                         "Round Tubes",
                                                         "Round HSS",
                                                         "Pipes",
                                                         "Rods",
                                                         "Rebar"};

// The index is the distance of the mode letter from 'A': 'A' is 0, 'B' is 1 and 'C' is 2.
const char* const kDupeModeTexts[3] = {"Do not combine; always print individually",
                                       "Always combine (no marks are shown)",
                                       "Combine only if all marks match"};

// A negative index means that no printer is selected; the test comes first, so IsDotMatrixPrinter
// is not asked in that case.
bool DotMatrix(TPrinterBackend& printer) {
  return printer.PrinterIndex() >= 0 && IsDotMatrixPrinter(printer);
}

}  // namespace

// Shows a box for each material type, set from the flags in info. Nothing is written back until
// Ok, so cancelling leaves the flags unchanged.
TSelectNestedTypesToPrint::TSelectNestedTypesToPrint(TPrintoutInfo& info, bool labels, QWidget* parent)
    : QDialog(parent), info_(info) {
  setObjectName(labels ? QStringLiteral("TSelectNestedTypesToPrintOnLabels")
                       : QStringLiteral("TSelectNestedTypesToPrintOnReport"));
  setWindowTitle(labels ? QStringLiteral("Select Material Types to Print on Nested Labels")
                        : QStringLiteral("Select Material Types to Print on Nested Report"));
  auto* layout = new QVBoxLayout(this);
  auto* types = new QGroupBox(QStringLiteral("Material Types to Print if Present in Job"), this);
  auto* grid = new QGridLayout(types);
  for (int type = 1; type <= kNestedTypeBoxes; ++type) {
    auto* box = OptionBox(types, kTypeBoxNames[type], kTypeBoxTexts[type],
                          info_.NestedReportTypesToPrint[static_cast<std::size_t>(type)]);
    boxes_[static_cast<std::size_t>(type)] = box;
    // Eleven boxes fill a column before the next one starts: type 11 lands in row 10 of column 0,
    // type 12 in row 0 of column 1, and type 21 in row 9 of column 1.
    grid->addWidget(box, (type - 1) % 11, (type - 1) / 11);
  }
  layout->addWidget(types);
  // Labels have no summaries, so this box is made for the report alone; Ok tests the pointer for
  // that reason.
  if (!labels) {
    auto* excluded = new QGroupBox(QStringLiteral("Option to Print Summaries for Excluded Types"), this);
    auto* excludedLayout = new QVBoxLayout(excluded);
    excludedSummaries_ = OptionBox(excluded, "cbPrintSummariesForExludedTypes",
                                   "Print stock summaries for material types that are omitted from report",
                                   info_.NestedReportPrintSummariesForExcludedTypes);
    excludedLayout->addWidget(excludedSummaries_);
    layout->addWidget(excluded);
  }
  AddSelectAllOkCancelRow(
      this, layout, [this](bool checked) { SelectAll(checked); }, [this] { Ok(); });
}

// Changes the type boxes alone. The option for excluded summaries keeps its state, and the flags
// in info_ wait for Ok.
void TSelectNestedTypesToPrint::SelectAll(bool checked) {
  for (int type = 1; type <= kNestedTypeBoxes; ++type)
    boxes_[static_cast<std::size_t>(type)]->setChecked(checked);
}

// Copies the boxes back by the same type numbers that filled them, then closes the dialog as
// accepted.
void TSelectNestedTypesToPrint::Ok() {
  for (int type = 1; type <= kNestedTypeBoxes; ++type)
    info_.NestedReportTypesToPrint[static_cast<std::size_t>(type)] =
        boxes_[static_cast<std::size_t>(type)]->isChecked();
  if (excludedSummaries_) info_.NestedReportPrintSummariesForExcludedTypes = excludedSummaries_->isChecked();
  accept();
}

// Creates the dialog and hands it to the caller. The job is copied into the generators, but
// printer is captured by reference and must outlive the dialog. The units are held by shared
// pointer, since both generators live on after this function returns.
std::unique_ptr<TReportDialog> CreateNestedReportDialog(bool labels, const TNestedReportCommand& command,
                                                        TPrinterBackend& printer, TRawSpooler& spooler,
                                                        QWidget* parent) {
  const TNestedReportJob job = command.Job;
  // The list part tells the plate part the job's units.
  auto units = std::make_shared<TNestedUnits>();
  auto generator = [job, labels, units, &printer](TPrintFile& file, const std::string& printFileName,
                                                  const TPrintoutInfo& info) {
    // The printer is asked when the run starts, not when the dialog is made, so a printer chosen
    // in the meantime counts. The callback lets Qt handle pending events, which keeps the windows
    // responsive during a long report.
    TNestedReportRun run{file, printFileName, DotMatrix(printer), [] { QApplication::processEvents(); }};
    return PrintNestedListReport(labels, info, job, run, *units);
  };
  TReportDialogSettings settings =
      labels ? TReportDialogSettings{QStringLiteral("Nested Labels"), "Labels.Rec", true,
                                     QStringLiteral("TextFile")}
             : TReportDialogSettings{QStringLiteral("Nested Report"), "Nested.Rec", false};
  auto dialog = std::make_unique<TReportDialog>(settings, command.Context, printer, spooler,
                                                std::move(generator), parent);
  TReportDialog* d = dialog.get();
  d->setObjectName(labels ? QStringLiteral("TNestedLabelsForm") : QStringLiteral("TNestedReportForm"));
  // Has to run after the generator above: run first, it would read units that nobody has filled in
  // yet.
  d->FollowingGenerator = [job, labels, units, &printer](TPrintFile& file, const std::string& printFileName,
                                                         const TPrintoutInfo& info) {
    TNestedReportRun run{file, printFileName, DotMatrix(printer), [] { QApplication::processEvents(); }};
    return PrintPlateNestingReport(labels, info, job, run, *units);
  };
  TPrintoutInfo& info = d->Info();
  // Repairs a stored mode outside 'A' to 'C' before it becomes a button number below. QButtonGroup
  // returns null for an unknown id, so a stray letter would otherwise crash at setChecked.
  if (info.NestedReportDupeMode < 'A' || info.NestedReportDupeMode > 'C') info.NestedReportDupeMode = 'C';

  auto* options = new QWidget(d);
  auto* layout = new QVBoxLayout(options);
  layout->setContentsMargins(0, 0, 0, 0);
  // These three stay null for labels; PrepareRun returns before it reaches them in that case.
  QButtonGroup* dupeModes = nullptr;
  QCheckBox* eachTypeNewPage = nullptr;
  QCheckBox* summaryOnly = nullptr;
  if (!labels) {
    auto* group = new QGroupBox(QStringLiteral("Combining of Identical Length-Nesting Patterns"), options);
    group->setObjectName(QStringLiteral("rgNestedReportDupeMode"));
    auto* groupLayout = new QVBoxLayout(group);
    dupeModes = new QButtonGroup(group);
    for (int mode = 0; mode < 3; ++mode) {
      auto* button = new QRadioButton(QString::fromLatin1(kDupeModeTexts[mode]), group);
      // The mode number is given as the button's id, so checkedId later returns the same 0 to 2
      // that indexes the texts.
      dupeModes->addButton(button, mode);
      groupLayout->addWidget(button);
    }
    dupeModes->button(info.NestedReportDupeMode - 'A')->setChecked(true);
    layout->addWidget(group);
    eachTypeNewPage = OptionBox(options, "cbEachTypeGetsNewPage", "Start each material type on a new page",
                                info.NestedReportStartEachTypeOnNewPage);
    summaryOnly = OptionBox(options, "cbSummaryOnly", "Only print summary w/o showing indvidual items",
                            info.NestedReportSummaryOnly);
    layout->addWidget(eachTypeNewPage);
    layout->addWidget(summaryOnly);
  }
  // The info is fetched at each click, so the picker opens with the flags last accepted.
  AddTypesAndRoundingButtons(d, options, layout, [d, labels] {
    TSelectNestedTypesToPrint select(d->Info(), labels, d);
    select.exec();
  });
  d->AddOwnOptions(options);

  // Captures the control pointers by value, because the locals are gone when a run starts. The
  // controls themselves are children of the dialog that holds this function.
  d->PrepareRun = [=](TPrintoutInfo& run) {
    if (labels) {
      // Labels: one for every piece, whatever the report's options.
      run.NestedReportDupeMode = 'A';
      run.NestedReportStartEachTypeOnNewPage = false;
      run.NestedReportSummaryOnly = false;
      run.LabelsRedirectToPDF = false;
      return;
    }
    // checkedId is -1 when no button is checked; the maximum turns that into 0, so the mode falls
    // back to 'A'. With the third button checked, 'A' + 2 gives 'C'.
    run.NestedReportDupeMode = static_cast<char>('A' + std::max(0, dupeModes->checkedId()));
    run.NestedReportStartEachTypeOnNewPage = eachTypeNewPage->isChecked();
    run.NestedReportSummaryOnly = summaryOnly->isChecked();
  };
  return dialog;
}

}  // namespace kv
