/*
 * Creates the option dialogs of the shipping and unsorted reports and runs the one a command asks
 * for. Each Create function gives a TReportDialog a generator from EntryOrderGenerator, adds its
 * own controls and, where it has options to pass on, sets hooks that copy them into the printout
 * info. When the generator runs, it asks the dialog's request function for the options, completes
 * the request from the printer and the open job, and calls PrintUnsortedOrderReport. The job,
 * printer, spooler and user settings are used by reference, so they must outlive the dialog.
 */
#include "reports/forms/shipping_report_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "processing/forms/estimating_values_form.h"
#include "reports/forms/qt_printer_backend.h"
#include "reports/forms/rounding_options_form.h"
#include "reports/print_file.h"
#include "reports/printer_control.h"
#include "reports/raw_label_output.h"
#include "reports/unsorted_report.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// The estimating values editor on the open job, the dialogs' own step.
TShowEstimatingValues EstimatingValuesEditorOf(OpenJob& openJob) {
  // The lambda keeps a pointer, so the job must outlive the dialog. Folder and job are looked up
  // when the editor opens, not when the dialog is made.
  OpenJob* job = &openJob;
  return [job](QWidget* owner) {
    const TFolderAndJobCombo& slot = job->Slot(kOpenJobSlot);
    TfrmEstimatingValues editor(job->RootDir, slot.Folder.Index, slot.Job.Index, owner);
    editor.AskHold = job->HoldCheck();
    editor.exec();
  };
}

// The options a dialog hands the generator, read when Print runs.
using TRequestOfDialog = std::function<TUnsortedReportRequest()>;

// env is taken by value: the generator has its own Context but shares the job, printer, spooler
// and settings, which are references. The caller's struct may go away before printing; the objects
// it refers to may not.
TReportGenerator EntryOrderGenerator(TShippingReportEnvironment env, TRequestOfDialog requestOfDialog) {
  return
      [env, requestOfDialog](TPrintFile& file, const std::string& printFileName, const TPrintoutInfo& info) {
        // info is const, so the run gets a copy, and what is written to the copy does not reach
        // the caller's printout info.
        TPrintoutInfo run = info;
        TUnsortedReportRequest request = requestOfDialog();
        // With a negative printer index the && skips IsDotMatrixPrinter, and the request counts as
        // not dot matrix.
        request.DotMatrixPrinter = env.Printer.PrinterIndex() >= 0 && IsDotMatrixPrinter(env.Printer);
        const TFolderAndJobCombo& slot = env.Job.Slot(kOpenJobSlot);
        // The last member lets the application handle waiting events during the run, so windows
        // can repaint. Other event handlers can therefore run in the middle of a report.
        TUnsortedReportOutput out{file, printFileName, run,
                                  TReportHeadingTexts{slot.Job.Name, env.Job.OruSystemInfo},
                                  [] { QApplication::processEvents(); }};
        return PrintUnsortedOrderReport(env.Job, request, out);
      };
}

// The dialog owns the box. The returned pointer is for the hooks and request functions that read
// the box later, so they must not outlive the dialog.
QCheckBox* AddOptionBox(TReportDialog& dialog, const char* objectName, const QString& caption, bool checked) {
  auto* box = new QCheckBox(caption, &dialog);
  box->setObjectName(QString::fromLatin1(objectName));
  box->setChecked(checked);
  dialog.OptionsLayout()->addWidget(box);
  return box;
}

void AddRoundingOptionsButton(TReportDialog& dialog) {
  auto* button = new QPushButton(QStringLiteral("Rounding Options"), &dialog);
  button->setObjectName(QStringLiteral("Button1"));
  dialog.OptionsLayout()->addWidget(button);
  TReportDialog* d = &dialog;
  QObject::connect(button, &QPushButton::clicked, d,
                   [d] { ShowRoundingOptions(d->Info().DecimalPlaces, d->Info().ForceRoundUp, d); });
}

// The dialog's options live as long as the dialog; the generator reads them
// through this holder.
template <typename T>
std::shared_ptr<T> Holder() {
  return std::make_shared<T>();
}

}  // namespace

std::unique_ptr<TReportDialog> CreateShippingStatusOrShortageReport(TShippingReportEnvironment& env,
                                                                    bool shortageReportRequested,
                                                                    QWidget* parent) {
  struct Options {
    QCheckBox* Highlight = nullptr;
  };
  // The holder is filled in two steps. The generator goes to the dialog's constructor before the
  // box exists, and Highlight is set once there is a dialog to own the box. The request function
  // uses the pointer without a test, so it must not run before that.
  auto options = Holder<Options>();
  const int selector = shortageReportRequested ? usShortageReport : usShippingStatus;
  auto dialog = std::make_unique<TReportDialog>(
      TReportDialogSettings{shortageReportRequested ? QStringLiteral("Shipping Shortage Report")
                                                    : QStringLiteral("Shipping Status Report"),
                            "StatShrt.Rec", false},
      env.Context, env.Printer, env.Spooler,
      EntryOrderGenerator(env,
                          [options, selector] {
                            TUnsortedReportRequest r;
                            r.ReportSelector = selector;
                            r.NoLineHighlighting = !options->Highlight->isChecked();
                            return r;
                          }),
      parent);
  TReportDialog* d = dialog.get();
  QCheckBox* alpha = AddOptionBox(*d, "cbAlphaSortPieceMarks",
                                  QStringLiteral("Sort Shipping Marks into Alpha-Numeric Order"),
                                  d->Info().AlphaSortPieceMarks);
  // The box is the opposite of the stored setting. PreventGrayBackground true gives a clear box, a
  // clear box gives NoLineHighlighting true, and it is stored as true again. The inversions here,
  // in the request and in AfterSettingsSaved must change together.
  options->Highlight = AddOptionBox(
      *d, "cbHighlightEveryOtherLine", QStringLiteral("Highlight every other line for visual separation"),
      !ReadStateBoolean(kStatusReportSettingsOwner, kPreventGrayBackground, env.UserSettings));
  TAppStateList* settings = &env.UserSettings;
  // The mark order travels in the printout info. The highlight choice does not: the generator
  // reads it from the box, and the hook below keeps it per user.
  d->BeforeChoosingDestination = [d, alpha] {
    d->Info().AlphaSortPieceMarks = alpha->isChecked();
    return true;
  };
  d->AfterSettingsSaved = [options, settings] {
    StoreStateBoolean(kStatusReportSettingsOwner, kPreventGrayBackground, !options->Highlight->isChecked(),
                      *settings);
  };
  return dialog;
}

std::unique_ptr<TReportDialog> CreateShippingEstimatingReport(TShippingReportEnvironment& env,
                                                              bool masterShipperEstimatingRequested,
                                                              QWidget* parent,
                                                              TShowEstimatingValues showEstimatingValues) {
  struct Options {
    bool UnitPricing = false;
  };
  auto options = Holder<Options>();
  const int selector = masterShipperEstimatingRequested ? usMasterShipperEstimating : usShippingEstimating;
  auto dialog = std::make_unique<TReportDialog>(
      TReportDialogSettings{QStringLiteral("Shipping-Estimating Report"), "ShipEst.Rec", false}, env.Context,
      env.Printer, env.Spooler,
      EntryOrderGenerator(env,
                          [options, selector] {
                            TUnsortedReportRequest r;
                            r.ReportSelector = selector;
                            r.UnitPricing = options->UnitPricing;
                            return r;
                          }),
      parent);
  TReportDialog* d = dialog.get();
  // This report's title-block box starts clear, whatever the options say.
  d->TitleBlockBox()->setChecked(false);
  QCheckBox* extra =
      AddOptionBox(*d, "cbWantExtraSummaryInfo", QStringLiteral("Provide Extended Estimating Summary"),
                   d->Info().WantExtraSummaryInfo);
  // Unit pricing starts clear for every new dialog and is not taken from the printout info.
  // toggled fires on changes only, so the box and options->UnitPricing must start with the same
  // value, false.
  QCheckBox* unitPricing = AddOptionBox(*d, "cbUnitPricing", QStringLiteral("Apply Unit Pricing"), false);
  QObject::connect(unitPricing, &QCheckBox::toggled, d, [options](bool on) { options->UnitPricing = on; });
  AddRoundingOptionsButton(*d);

  // An empty function stands for the real editor. It is replaced here because the hook calls it
  // without a test, and calling an empty std::function throws.
  if (!showEstimatingValues) showEstimatingValues = EstimatingValuesEditorOf(env.Job);
  d->BeforeChoosingDestination = [d, extra, showEstimatingValues, masterShipperEstimatingRequested] {
    // The editor returns nothing to the hook, so leaving it without changes does not stop the
    // report.
    if (extra->isChecked()) showEstimatingValues(d);
    d->Info().WantExtraSummaryInfo = extra->isChecked();
    // The shipping list's estimating form always needs its full width.
    if (!masterShipperEstimatingRequested) d->Info().NormalWidthCharsPerLine = 218;
    return true;
  };
  return dialog;
}

// The request is the same for every run, so this dialog needs no holder and no hook; the rounding
// button writes to the printout info by itself.
std::unique_ptr<TReportDialog> CreateUnsortedReport(TShippingReportEnvironment& env, QWidget* parent) {
  auto dialog = std::make_unique<TReportDialog>(
      TReportDialogSettings{QStringLiteral("Unsorted Report"), "Unsorted.Rec", false}, env.Context,
      env.Printer, env.Spooler,
      EntryOrderGenerator(env,
                          [] {
                            TUnsortedReportRequest r;
                            r.ReportSelector = usUnsortedList;
                            return r;
                          }),
      parent);
  AddRoundingOptionsButton(*dialog);
  return dialog;
}

std::unique_ptr<TReportDialog> CreateUnsortedEstimatingReport(TShippingReportEnvironment& env,
                                                              QWidget* parent,
                                                              TShowEstimatingValues showEstimatingValues) {
  auto dialog = std::make_unique<TReportDialog>(
      TReportDialogSettings{QStringLiteral("Unsorted Estimating Report"), "UnsrtEst.Rec", false}, env.Context,
      env.Printer, env.Spooler,
      EntryOrderGenerator(env,
                          [] {
                            TUnsortedReportRequest r;
                            r.ReportSelector = usUnsortedEstimatingList;
                            return r;
                          }),
      parent);
  TReportDialog* d = dialog.get();
  QCheckBox* extra =
      AddOptionBox(*d, "cbWantExtraSummaryInfo", QStringLiteral("Provide Extended Estimating Summary"),
                   d->Info().WantExtraSummaryInfo);
  AddRoundingOptionsButton(*d);
  if (!showEstimatingValues) showEstimatingValues = EstimatingValuesEditorOf(env.Job);
  d->BeforeChoosingDestination = [d, extra, showEstimatingValues] {
    if (extra->isChecked()) showEstimatingValues(d);
    d->Info().WantExtraSummaryInfo = extra->isChecked();
    // Set on each run, whether or not the extended summary is wanted. The shipping estimating
    // dialog does this for the shipping list but not for the master shipper.
    d->Info().NormalWidthCharsPerLine = 218;
    return true;
  };
  return dialog;
}

// The selector is fixed and the rounding button is the one option added here, so no hook is set.
std::unique_ptr<TReportDialog> CreateShippingListReport(TShippingReportEnvironment& env, QWidget* parent) {
  auto dialog = std::make_unique<TReportDialog>(
      TReportDialogSettings{QStringLiteral("Shipping List"), "ShipList.Rec", false}, env.Context, env.Printer,
      env.Spooler,
      EntryOrderGenerator(env,
                          [] {
                            TUnsortedReportRequest r;
                            r.ReportSelector = usShippingList;
                            return r;
                          }),
      parent);
  AddRoundingOptionsButton(*dialog);
  return dialog;
}

std::unique_ptr<TReportDialog> CreateMasterShipperReport(TShippingReportEnvironment& env, bool printingLabels,
                                                         QWidget* parent) {
  // The report starts with MastShip.Rec even when the mark order is already chosen; the switch to
  // AlphaMas.Rec needs the check box and so comes further down.
  const char* const ownSettings = printingLabels ? "Labels.Rec" : "MastShip.Rec";
  auto dialog = std::make_unique<TReportDialog>(
      TReportDialogSettings{QStringLiteral("Master Shipper"), ownSettings, printingLabels}, env.Context,
      env.Printer, env.Spooler,
      EntryOrderGenerator(env,
                          [printingLabels] {
                            TUnsortedReportRequest r;
                            r.ReportSelector = usMasterShipper;
                            r.PrintingLabels = printingLabels;
                            return r;
                          }),
      parent);
  TReportDialog* d = dialog.get();
  QCheckBox* alpha = AddOptionBox(*d, "cbAlphaSortPieceMarks",
                                  QStringLiteral("Sort Shipping Marks into Alpha-Numeric Order"),
                                  d->Info().AlphaSortPieceMarks);
  AddRoundingOptionsButton(*d);
  if (printingLabels) {
    // The box is still made, because the hook below captures it, but its state has no effect on
    // labels. It is hidden and not connected to the change of settings file, so labels stay with
    // Labels.Rec.
    alpha->hide();
  } else {
    // The master shipper in mark order keeps a printer of its own.
    if (alpha->isChecked()) d->UseOwnSettingsFile("AlphaMas.Rec");
    // toggled fires on changes only, which is why a box that starts checked needs the direct call
    // above. One that starts clear already has MastShip.Rec from the constructor.
    QObject::connect(alpha, &QCheckBox::toggled, d,
                     [d](bool on) { d->UseOwnSettingsFile(on ? "AlphaMas.Rec" : "MastShip.Rec"); });
  }
  d->BeforeChoosingDestination = [d, alpha, printingLabels] {
    // Labels always come in mark order.
    d->Info().AlphaSortPieceMarks = printingLabels || alpha->isChecked();
    // These widths are for the report in mark order. Labels skip them although their mark order is
    // on: with printingLabels true and the box clear, the line above gives true and this test
    // gives false.
    if (!printingLabels && alpha->isChecked()) {
      d->Info().NormalWidthCharsPerLine = 90;
      d->Info().MaxUsablePageWidthInches = 10;
    }
    return true;
  };
  return dialog;
}

void RunShippingReportCommand(OpenJob& openJob, TShippingReportCommand command, QWidget* parent) {
  // The order of the locals matters. They are destroyed in reverse, so the dialog goes first,
  // while the printer, spooler and environment still exist.
  TQtPrinterBackend printer;
  TCupsRawSpooler spooler;
  TShippingReportEnvironment env{openJob, OpenJobReportContext(openJob), printer, spooler, AppStateList};
  std::unique_ptr<TReportDialog> dialog;
  // Each command has a case. A new one needs its own, because dialog starts as null and is used
  // after the switch without a test.
  switch (command) {
    case TShippingReportCommand::UnsortedReport:
      dialog = CreateUnsortedReport(env, parent);
      break;
    case TShippingReportCommand::UnsortedEstimating:
      dialog = CreateUnsortedEstimatingReport(env, parent);
      break;
    case TShippingReportCommand::StatusReport:
      dialog = CreateShippingStatusOrShortageReport(env, false, parent);
      break;
    case TShippingReportCommand::ShortageReport:
      dialog = CreateShippingStatusOrShortageReport(env, true, parent);
      break;
    case TShippingReportCommand::ShippingEstimating:
      dialog = CreateShippingEstimatingReport(env, false, parent);
      break;
    case TShippingReportCommand::MasterShipperEstimating:
      dialog = CreateShippingEstimatingReport(env, true, parent);
      break;
    case TShippingReportCommand::ShippingList:
      dialog = CreateShippingListReport(env, parent);
      break;
    case TShippingReportCommand::MasterShipperReport:
      dialog = CreateMasterShipperReport(env, false, parent);
      break;
    case TShippingReportCommand::MasterShipperLabels:
      dialog = CreateMasterShipperReport(env, true, parent);
      break;
  }
  // exec returns when the dialog is closed, so the locals above last for the whole time it is in
  // use.
  dialog->exec();
}

}  // namespace kv
