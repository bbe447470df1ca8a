/*
 * Builds the common report dialog for the three kinds of sorted report and adds the options that
 * belong to each kind. The option boxes start from the dialog's printout info. PrepareRun copies
 * them back into the info of the run and has the job sorted if needed, and the generator then
 * writes the print file from that info, so it depends on PrepareRun having gone first. The
 * material types are chosen in a window of their own, which edits the dialog's info directly.
 */
#include "reports/forms/sorted_list_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>

#include "processing/forms/estimating_values_form.h"
#include "processing/forms/sorting_engine_form.h"
#include "reports/forms/report_option_widgets.h"
#include "reports/printer_control.h"
#include "store/job_files.h"

namespace kv {
namespace {

// Indexed by material type, starting at 1. Entry 0 is a filler that the loops skip, so the type
// number serves as the index here, in boxes_ and in types_.
const char* const kTypeBoxNames[kTypesToPrint + 1] = {"",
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
                                                      "cbRebar",
                                                      "cbBolts",
                                                      "cbMiscItems"};

// Must keep the order of kTypeBoxNames: type 10 is cbPlates there and Plates here. An entry added
// or moved in only one table would put the wrong caption on a box.
const char* const kTypeBoxTexts[kTypesToPrint + 1] = {"",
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
                                                      "Rebar",
                                                      "Bolts",
                                                      "Miscellaneous Items"};

// List leaves the switch and shares the last return, which also gives the function a result for a
// value outside the enum. Only labels get true as the last field.
TReportDialogSettings SettingsOf(TSortedReportKind kind) {
  switch (kind) {
    case TSortedReportKind::EstimatingList:
      return {QStringLiteral("Sorted Estimating Report"), "SortEst.Rec", false};
    case TSortedReportKind::Labels:
      return {QStringLiteral("Sorted Labels"), "Labels.Rec", true};
    case TSortedReportKind::List:
      break;
  }
  return {QStringLiteral("Sorted Report"), "Sorted.Rec", false};
}

}  // namespace

TSelectSortedTypesToPrint::TSelectSortedTypesToPrint(TMaterialTypesToPrint& types, QWidget* parent)
    : QDialog(parent), types_(types) {
  setWindowTitle(QStringLiteral("Select Material Types to Print on Sorted Report"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int type = 1; type <= kTypesToPrint; ++type) {
    auto* box =
        OptionBox(this, kTypeBoxNames[type], kTypeBoxTexts[type], types_[static_cast<std::size_t>(type)]);
    boxes_[static_cast<std::size_t>(type)] = box;
    // Fills columns of twelve from top to bottom: type 12 lands in row 11 of column 0, type 13 in
    // row 0 of column 1, and type 23 in row 10 of column 1.
    grid->addWidget(box, (type - 1) % 12, (type - 1) / 12);
  }
  layout->addLayout(grid);
  AddSelectAllOkCancelRow(
      this, layout, [this](bool checked) { SelectAll(checked); }, [this] { Ok(); });
}

// Changes only the boxes. The caller's selection is untouched until Ok, so a select-all can still
// be cancelled.
void TSelectSortedTypesToPrint::SelectAll(bool checked) {
  for (int type = 1; type <= kTypesToPrint; ++type)
    boxes_[static_cast<std::size_t>(type)]->setChecked(checked);
}

void TSelectSortedTypesToPrint::Ok() {
  // types_ refers to the caller's own selection, and this is the one place that writes it. It is
  // complete before accept() ends the dialog.
  for (int type = 1; type <= kTypesToPrint; ++type)
    types_[static_cast<std::size_t>(type)] = boxes_[static_cast<std::size_t>(type)]->isChecked();
  accept();
}

std::unique_ptr<TReportDialog> CreateSortedReportDialog(TSortedReportKind kind,
                                                        const TSortedReportCommand& command,
                                                        TPrinterBackend& printer, TRawSpooler& spooler,
                                                        TSortedReportSteps steps, QWidget* parent) {
  const bool estimating = kind == TSortedReportKind::EstimatingList;
  const bool labels = kind == TSortedReportKind::Labels;
  // A copy, because the lambdas below stay in the dialog after this function returns, when command
  // may be gone.
  const TSortedReportJob job = command.Job;

  // The job is captured by value but the printer by reference, so the printer has to live as long
  // as the dialog.
  auto generator = [job, estimating, labels, &printer](TPrintFile& file, const std::string& printFileName,
                                                       const TPrintoutInfo& info) {
    // The run gets its own copy, so changes made to it while printing do not reach the info that
    // was passed in.
    TPrintoutInfo runInfo = info;
    // The index is tested first, so with no printer selected (a negative index) the dot-matrix
    // question is not asked and the answer is false. The callback handles waiting events, so that
    // the windows keep responding during a long report.
    TSortedReportRun run{file, printFileName, printer.PrinterIndex() >= 0 && IsDotMatrixPrinter(printer),
                         [] { QApplication::processEvents(); }};
    return PrintSortedOrderReport(estimating, labels, runInfo, job, run);
  };
  auto dialog = std::make_unique<TReportDialog>(SettingsOf(kind), command.Context, printer, spooler,
                                                std::move(generator), parent);
  // The lambdas need a plain pointer, since ownership goes to the caller with the unique_ptr.
  // Those that use it are kept by the dialog itself.
  TReportDialog* d = dialog.get();
  d->setObjectName(estimating ? QStringLiteral("SortedEstimatingReport")
                   : labels   ? QStringLiteral("SortedLabels")
                              : QStringLiteral("SortedReport"));
  TPrintoutInfo& info = d->Info();

  auto* options = new QWidget(d);
  auto* layout = new QVBoxLayout(options);
  layout->setContentsMargins(0, 0, 0, 0);
  // A box that the kind does not offer stays null. PrepareRun uses the same labels and estimating
  // tests before it reads a box, so the conditions there and here must change together.
  QCheckBox* eachTypeNewPage = nullptr;
  QCheckBox* summaryOnly = nullptr;
  QCheckBox* sequenceSummaries = nullptr;
  QCheckBox* extendedSummary = nullptr;
  if (!labels) {
    eachTypeNewPage = OptionBox(options, "cbEachTypeGetsNewPage", "Start each material type on a new page",
                                info.SortedReportStartEachTypeOnNewPage);
    summaryOnly = OptionBox(options, "cbSummaryOnly", "Print only a summary w/o showing indvidual items",
                            info.SortedReportSummaryOnly);
    sequenceSummaries =
        OptionBox(options, "cbSeparateSequenceSummaries", "Print an individual summary for each sequence",
                  info.SortedReportSeparateSequenceSummaries);
    layout->addWidget(eachTypeNewPage);
    layout->addWidget(summaryOnly);
    layout->addWidget(sequenceSummaries);
  }
  if (estimating) {
    extendedSummary = OptionBox(options, "cbWantExtraSummaryInfo", "Provide Extended Estimating Summary",
                                info.WantExtraSummaryInfo);
    layout->addWidget(extendedSummary);
  }
  // The selection window edits d->Info() itself, so an Ok there takes effect at once and needs no
  // copying in PrepareRun.
  AddTypesAndRoundingButtons(d, options, layout, [d] {
    TSelectSortedTypesToPrint select(d->Info().SortedReportTypesToPrint, d);
    select.exec();
  });
  d->AddOwnOptions(options);

  const TSortedReportJob& j = command.Job;
  // A step supplied by the caller is kept and only an empty one gets the real action. This has to
  // happen before PrepareRun is set, because that lambda takes its own copy of steps.
  if (!steps.EditEstimatingValues) {
    // The captures copy the job's fields because j refers to command, which may not last until
    // Print.
    steps.EditEstimatingValues = [d, root = j.DataRoot, folder = j.FolderNumber, number = j.JobNumber,
                                  askHold = command.Context.AskHold] {
      TfrmEstimatingValues editor(root, folder, number, d);
      editor.AskHold = askHold;
      editor.exec();
    };
  }
  if (!steps.SortJob) {
    steps.SortJob = [d, toSort = TJobToSort{j.DataRoot, j.FolderNumber, j.JobNumber,
                                            command.NormalPieceMarkScheme, command.Context.AskHold}] {
      SortJobBySizeForReports(toSort, d);
    };
  }
  // The box pointers are copied, but their state is read at the time of the run, so the last
  // choices before Print count.
  d->PrepareRun = [=](TPrintoutInfo& run) {
    // The editor runs before anything else, so that changed values are in place when the report is
    // written. The null test keeps it away from the kinds without this box.
    if (extendedSummary && extendedSummary->isChecked()) steps.EditEstimatingValues();
    // Labels have no boxes for these options, so they are switched off explicitly. Otherwise
    // values already in the run's info would carry over into the labels.
    if (labels) {
      run.SortedReportStartEachTypeOnNewPage = false;
      run.SortedReportSummaryOnly = false;
      run.SortedReportSeparateSequenceSummaries = false;
      run.LabelsRedirectToPDF = false;
    } else {
      run.SortedReportStartEachTypeOnNewPage = eachTypeNewPage->isChecked();
      run.SortedReportSummaryOnly = summaryOnly->isChecked();
      run.SortedReportSeparateSequenceSummaries = sequenceSummaries->isChecked();
    }
    if (estimating) {
      // The box exists here, because estimating created it above. The line width is also set for
      // this kind alone; the others keep the width already in run.
      run.WantExtraSummaryInfo = extendedSummary->isChecked();
      run.NormalWidthCharsPerLine = 218;
    }
    // The sorted copies the report walks; a sort that fails has told the
    // user, and the report prints from whatever sorted copies there are.
    const int state = GetJobProcessingState(job.DataRoot, job.FolderNumber, job.JobNumber);
    // The state is read at each Print and not when the dialog is created, so a job sorted in the
    // meantime is not sorted again. A nested job counts as sorted here.
    if (state != kJobSorted && state != kJobNested) steps.SortJob();
  };
  return dialog;
}

}  // namespace kv
