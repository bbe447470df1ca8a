/*
 * Puts a small modal dialog around each way of rendering a finished print file and offers these
 * dialogs to the print run as callbacks. The base form runs the subclass's Render from a timer
 * once it is on screen. An Abort button does no more than raise the job's flag, which is handed to
 * the rendering code. An error is held as text until exec has returned, and is thrown again from
 * there.
 */
#include "reports/forms/render_forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "reports/dot_matrix_printers.h"
#include "reports/forms/pdf_renderer.h"
#include "reports/forms/preview_form.h"
#include "reports/forms/print_job.h"
#include "reports/forms/printer_renderer.h"
#include "reports/printer_control.h"
#include "reports/text_file_renderer.h"
#include "shared/exception_message.h"
#include "shared/forms/background_work.h"
#include "shared/forms/qt_paths.h"
#include "shared/forms/qt_text.h"
#include "shared/kv_error.h"
#include "start/forms/documents.h"

namespace kv {

// The button's object name is more than a label: showEvent reads it to decide whether the form
// closes after its work.
TRenderFormBase::TRenderFormBase(const QString& caption, const QString& text, bool withAbort, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(text, this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  button_ = new QPushButton(withAbort ? QStringLiteral("Abort") : QStringLiteral("Close"), this);
  button_->setObjectName(withAbort ? QStringLiteral("btnAbort") : QStringLiteral("btnClose"));
  layout->addWidget(label_);
  layout->addWidget(progress_);
  layout->addWidget(button_, 0, Qt::AlignHCenter);
}

// Render's exceptions are caught here, so the cursor and running_ are put back on both paths and
// nothing is thrown through Qt's event loop. The old failure is cleared first, so that a second
// run does not report it.
void TRenderFormBase::Run() {
  running_ = true;
  failure_.clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    Render();
  } catch (...) {
    failure_ = ExceptionMessage(std::current_exception());
  }
  QApplication::restoreOverrideCursor();
  running_ = false;
  // This gives the text-file form its Close, which the constructor had disabled.
  button_->setEnabled(true);
}

// Only the message survives: the error is thrown as a KvError, whatever type it had in Render.
void TRenderFormBase::RaiseFailure() const {
  if (!failure_.empty()) throw KvError(failure_);
}

void TRenderFormBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shownBefore_) return;
  shownBefore_ = true;
  // The timer lets the form appear before the work holds up the GUI thread. Tied to this form, it
  // does not fire once the form is destroyed.
  QTimer::singleShot(StartDelayMs, this, [this] {
    Run();
    // The printer and PDF forms close when done; the text-file form stays
    // for its Close unless it failed.
    if (button_->objectName() == QLatin1String("btnAbort") || !failure_.empty()) accept();
  });
}

void TRenderFormBase::closeEvent(QCloseEvent* event) {
  // Closing while the work runs would leave it without its form.
  if (running_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void TRenderFormBase::SetProgress(int percent) { progress_->setValue(percent); }

// ---- printer

TfrmRenderPseudoCodeFileToPrinter::TfrmRenderPseudoCodeFileToPrinter(TPrintJob& job, std::string dataFile,
                                                                     bool printingLabels,
                                                                     double maxUsableWidthInches,
                                                                     QWidget* parent)
    : TRenderFormBase(QStringLiteral("Printing"),
                      QStringLiteral("Please wait while the report is transferred to the printer...."), true,
                      parent),
      job_(job),
      dataFile_(std::move(dataFile)),
      printingLabels_(printingLabels),
      maxWidth_(maxUsableWidthInches) {
  // The flag belongs to the job, which outlives the form, so one still raised from before would
  // stop this run at once.
  job_.PrintingAborted = false;
  connect(button_, &QPushButton::clicked, this, [this] { job_.PrintingAborted = true; });
}

void TfrmRenderPseudoCodeFileToPrinter::Render() {
  TPrinterBackend& printer = job_.Printer();
  if (printingLabels_) {
    // The printer's own copies and the job's loop are multiplied here: 2 copies with a loop of 3
    // ask for 6. A copy count below 1 counts as 1.
    RenderLabelsToRawPrinter(dataFile_, job_.Spooler(), printer.CurrentPrinterName(), "",
                             std::max(1, printer.Copies()) * job_.CopiesToLoop(), job_.PrintingAborted);
  } else {
    // The index is -1 when no printer is selected, and the dot-matrix test is then not made.
    const bool dotMatrix = printer.PrinterIndex() >= 0 && IsDotMatrixPrinter(printer);
    RenderToPrinter(dataFile_, printer, job_.Offsets(), job_.CopiesToLoop(), maxWidth_, dotMatrix,
                    job_.PrintingAborted, [this](int percent) {
                      SetProgress(percent);
                      // The drawing runs on the GUI thread, so a click on Abort is delivered only
                      // here, each time the percentage changes.
                      QApplication::processEvents();
                    });
  }
}

// ---- text file

TfrmRenderDataToTextFile::TfrmRenderDataToTextFile(std::string inputFile, std::string outputFile, bool append,
                                                   QWidget* parent)
    : TRenderFormBase(QStringLiteral("Print To Text File"),
                      QStringLiteral("Please wait while data is written to the text file..."), false, parent),
      input_(std::move(inputFile)),
      output_(std::move(outputFile)),
      append_(append) {
  label_->setObjectName(QStringLiteral("lblStatus"));
  // WriteTextFile reports no percentage, so there is nothing for the bar to show.
  progress_->hide();
  button_->setEnabled(false);
  connect(button_, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmRenderDataToTextFile::Render() {
  // The text that comes back replaces the waiting message and can be read until the user closes
  // the form.
  label_->setText(AnsiToQString(WriteTextFile(input_, output_, append_)));
}

QString TfrmRenderDataToTextFile::Status() const { return label_->text(); }

// ---- PDF

TfrmRenderPseudoCodeFileToPdf::TfrmRenderPseudoCodeFileToPdf(TPrintJob& job, std::string dataFile,
                                                             std::string pdfFile, double maxUsableWidthInches,
                                                             TPdfViewerOpener openViewer, QWidget* parent)
    : TRenderFormBase(QStringLiteral("Create PDF"),
                      QStringLiteral("Please wait while the report is rendered to PDF..."), true, parent),
      job_(job),
      dataFile_(std::move(dataFile)),
      pdfFile_(std::move(pdfFile)),
      maxWidth_(maxUsableWidthInches),
      openViewer_(std::move(openViewer)) {
  job_.PrintingAborted = false;
  connect(button_, &QPushButton::clicked, this, [this] { job_.PrintingAborted = true; });
}

void TfrmRenderPseudoCodeFileToPdf::Render() {
  // The drawing runs on its own thread with its own writer, so the form
  // stays alive and Abort reaches it at once.
  const std::function<void(double)> toBar = ProgressToBar(progress_);
  // Copied on the GUI thread before the worker starts, so the drawing does not read the page from
  // the job.
  const TPdfPageSize page = job_.PdfPage();
  const TBackgroundOutcome<TPdfRenderResult> outcome = RunOffGuiThread<TPdfRenderResult>([&] {
    return RenderPrintFileToPdf(dataFile_, pdfFile_, page, maxWidth_, job_.PrintingAborted,
                                [&](int p) { toBar(p); });
  });
  // The worker's error goes on as an exception for Run to keep, and the viewer is then not opened.
  if (outcome.Failed()) throw KvError(outcome.Error);
  SetProgress(100);
  if (openViewer_) openViewer_(pdfFile_);
}

// ---- the renderers of a print run

namespace {

// Shows the form until its work has ended; what failed is raised once the
// form is gone.
void ShowRenderForm(TRenderFormBase& form, int startDelayMs) {
  // This must be set before exec, because showEvent reads it when the form appears.
  form.StartDelayMs = startDelayMs;
  form.exec();
  form.RaiseFailure();
}

}  // namespace

// The callbacks keep the parent as a plain pointer, so it must outlive them. Each call builds its
// form on the stack and blocks until that form has closed.
TRenderers RendererForms(QWidget* parent, int startDelayMs) {
  TRenderers r;
  r.Preview = [parent](TPrintJob& job, const std::string& printFile, bool labels) {
    TfrmPreviewPrintoutText preview(printFile, labels, parent);
    TPrinterBackend& printer = job.Printer();
    // Labels can be printed from the preview only while a dot-matrix printer is the current one.
    if (labels) preview.SetPrintAvailable(printer.PrinterIndex() >= 0 && IsDotMatrixPrinter(printer));
    // True when the user asked in the preview to print.
    return preview.exec() == kPreviewPrintResult;
  };
  r.Printer = [parent, startDelayMs](TPrintJob& job, const std::string& printFile, bool labels,
                                     double maxWidth) {
    TfrmRenderPseudoCodeFileToPrinter form(job, printFile, labels, maxWidth, parent);
    ShowRenderForm(form, startDelayMs);
  };
  r.TextFile = [parent, startDelayMs](TPrintJob&, const std::string& printFile, const std::string& output,
                                      bool append) {
    TfrmRenderDataToTextFile form(printFile, output, append, parent);
    ShowRenderForm(form, startDelayMs);
  };
  r.Pdf = [parent, startDelayMs](TPrintJob& job, const std::string& printFile, const std::string& pdf,
                                 double maxWidth) {
    TfrmRenderPseudoCodeFileToPdf form(
        job, printFile, pdf, maxWidth, [](const std::string& file) { ShowWrittenPDF(PathToQString(file)); },
        parent);
    ShowRenderForm(form, startDelayMs);
  };
  return r;
}

}  // namespace kv
