#include "reports/forms/render_forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFutureWatcher>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "reports/dot_matrix_printers.h"
#include "reports/forms/pdf_renderer.h"
#include "reports/forms/preview_form.h"
#include "reports/forms/print_job.h"
#include "reports/forms/printer_renderer.h"
#include "reports/printer_control.h"
#include "reports/text_file_renderer.h"
#include "shared/forms/documents.h"
#include "shared/forms/qt_text.h"

namespace kv {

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

void TRenderFormBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shownBefore_) return;
  shownBefore_ = true;
  QTimer::singleShot(300, this, [this] {
    // The printer and PDF forms close when done, also after a failure (which
    // then reaches the program's error dialog); the text-file form stays for
    // its Close.
    const bool closes = button_->objectName() == QLatin1String("btnAbort");
    try {
      Run();
    } catch (...) {
      if (closes) accept();
      throw;
    }
    if (closes) accept();
  });
}

void TRenderFormBase::closeEvent(QCloseEvent* event) {
  // Closing while the work runs would leave it without its form.
  if (running_) event->ignore();
  else QDialog::closeEvent(event);
}

void TRenderFormBase::SetProgress(int percent) { progress_->setValue(percent); }

// ---- printer

TfrmRenderPseudoCodeFileToPrinter::TfrmRenderPseudoCodeFileToPrinter(TPrintJob& job, std::string dataFile,
                                                                     bool printingLabels, double maxUsableWidthInches,
                                                                     QWidget* parent)
    : TRenderFormBase(QStringLiteral("Printing"),
                      QStringLiteral("Please wait while the report is transferred to the printer...."), true, parent),
      job_(job),
      dataFile_(std::move(dataFile)),
      printingLabels_(printingLabels),
      maxWidth_(maxUsableWidthInches) {
  job_.PrintingAborted = false;
  connect(button_, &QPushButton::clicked, this, [this] { job_.PrintingAborted = true; });
}

void TfrmRenderPseudoCodeFileToPrinter::Run() {
  running_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    TPrinterBackend& printer = job_.Printer();
    if (printingLabels_) {
      RenderLabelsToRawPrinter(dataFile_, job_.Spooler(), printer.CurrentPrinterName(), "",
                               std::max(1, printer.Copies()) * job_.CopiesToLoop(), job_.PrintingAborted);
    } else {
      const bool dotMatrix = printer.PrinterIndex() >= 0 && IsDotMatrixPrinter(printer);
      RenderToPrinter(dataFile_, printer, job_.Offsets(), job_.CopiesToLoop(), maxWidth_, dotMatrix,
                      job_.PrintingAborted, [this](int percent) {
                        SetProgress(percent);
                        QApplication::processEvents();
                      });
    }
  } catch (...) {
    QApplication::restoreOverrideCursor();
    running_ = false;
    throw;
  }
  QApplication::restoreOverrideCursor();
  running_ = false;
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
  progress_->hide();
  button_->setEnabled(false);
  connect(button_, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmRenderDataToTextFile::Run() {
  running_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string status;
  try {
    status = WriteTextFile(input_, output_, append_);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    running_ = false;
    button_->setEnabled(true);
    throw;
  }
  QApplication::restoreOverrideCursor();
  running_ = false;
  label_->setText(AnsiToQString(status));
  button_->setEnabled(true);
}

QString TfrmRenderDataToTextFile::Status() const { return label_->text(); }

// ---- PDF

TfrmRenderPseudoCodeFileToPdf::TfrmRenderPseudoCodeFileToPdf(TPrintJob& job, std::string dataFile, std::string pdfFile,
                                                             double maxUsableWidthInches, TPdfViewerOpener openViewer,
                                                             QWidget* parent)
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

void TfrmRenderPseudoCodeFileToPdf::Run() {
  running_ = true;
  std::atomic<int> percent{0};
  // The drawing runs on its own thread with its own writer, so the form
  // stays alive and Abort reaches it at once.
  QFuture<TPdfRenderResult> future = QtConcurrent::run([&] {
    return RenderPrintFileToPdf(dataFile_, pdfFile_, job_.PdfPage(), maxWidth_, job_.PrintingAborted,
                                [&](int p) { percent = p; });
  });
  QFutureWatcher<TPdfRenderResult> watcher;
  QEventLoop loop;
  QTimer poll;
  connect(&poll, &QTimer::timeout, this, [&] { SetProgress(percent); });
  connect(&watcher, &QFutureWatcher<TPdfRenderResult>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(future);
  if (!future.isFinished()) {
    poll.start(50);
    loop.exec();
  }
  future.waitForFinished();
  running_ = false;
  future.result();  // raises what the drawing raised
  SetProgress(100);
  if (openViewer_) openViewer_(pdfFile_);
}

// ---- the renderers of a print run

TRenderers RendererForms(QWidget* parent) {
  TRenderers r;
  r.Preview = [parent](TPrintJob&, const std::string& printFile, bool labels) {
    TfrmPreviewPrintoutText preview(printFile, labels, parent);
    return preview.exec() == kPreviewPrintResult;
  };
  r.Printer = [parent](TPrintJob& job, const std::string& printFile, bool labels, double maxWidth) {
    TfrmRenderPseudoCodeFileToPrinter form(job, printFile, labels, maxWidth, parent);
    form.exec();
  };
  r.TextFile = [parent](TPrintJob&, const std::string& printFile, const std::string& output, bool append) {
    TfrmRenderDataToTextFile form(printFile, output, append, parent);
    form.exec();
  };
  r.Pdf = [parent](TPrintJob& job, const std::string& printFile, const std::string& pdf, double maxWidth) {
    TfrmRenderPseudoCodeFileToPdf form(
        job, printFile, pdf, maxWidth,
        [parent](const std::string& file) {
          OpenPDFInDefaultViewer(QFile::decodeName(QByteArray::fromStdString(file)), parent, true);
        },
        parent);
    form.exec();
  };
  return r;
}

}  // namespace kv
