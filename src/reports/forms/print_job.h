#pragma once
// One print run of a report or of labels, from the page set-up to the
// rendering: what the report dialogs do between the user's Print and the
// end (BeginPrintJob, the generator, EndPrintJob).
//
//   page set-up   PDF: Letter (sideways above 164 characters) at 200 dpi
//                 with the report margins; printer: the margins beyond its
//                 unprintable border, and a landscape offer for wide reports
//   Begin         double width, the copies the printer makes and those drawn
//                 again (CopiesToLoop), the report font fitted to the page
//                 (LinesPerPage), the job's printout options written
//   End           the print file rendered to its one destination and
//                 deleted; the printer's copy count given back; a printer
//                 document that was aborted, or begun for labels, discarded
//
// Everything the run needs is in the object or handed in: no process-wide
// printer, PDF or abort state.
#include <QBuffer>
#include <QPdfWriter>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "reports/forms/printer_backend.h"
#include "reports/page_metrics.h"
#include "reports/printout_info.h"
#include "reports/raw_label_output.h"
#include "store/job_hold_lost.h"

class QWidget;

namespace kv {

enum class TPrintDestination { Printer, Screen, TextFile, Pdf };
TPrintDestination DestinationOf(const TPrintoutInfo& info, bool labelsMode);

// The refusal of labels on any other printer.
inline constexpr const char* kLabelsNeedADotMatrixPrinter =
    "The labels cannot be printed, as a dot-matrix printer must be selected for label printing.  You may try "
    "this operation again if your system has a dot-matrix printer that can be selected.";

// Generator status.
constexpr int kPrintStatusCancelled = 9;
constexpr int kPrintStatusDone = 10;
constexpr int kPrintStatusDoneWithPlateReport = 11;

class TPrintJob;

// The renderers End hands the print file to. By default the renderer forms
// (render_forms.h); tests put the plain renderers in their place. A renderer
// raises what failed; the run still deletes its print file.
struct TRenderers {
  // True when the user asked from the preview to print.
  std::function<bool(TPrintJob& job, const std::string& printFile, bool labels)> Preview;
  std::function<void(TPrintJob& job, const std::string& printFile, bool labels, double maxWidthInches)>
      Printer;
  std::function<void(TPrintJob& job, const std::string& printFile, const std::string& output, bool append)>
      TextFile;
  std::function<void(TPrintJob& job, const std::string& printFile, const std::string& pdf,
                     double maxWidthInches)>
      Pdf;
};
// startDelayMs: how long each renderer form shows before it starts.
TRenderers RendererForms(QWidget* parent, int startDelayMs = 300);

class TPrintJob {
 public:
  TPrintJob(TPrinterBackend& printer, TRawSpooler& spooler, TRenderers renderers);
  ~TPrintJob();

  // Step B5 of the sequence.
  void SetUpPdfPage(TPrintoutInfo& info);
  void SetUpPrinterPage(TPrintoutInfo& info, bool labelsMode);

  // printoutInfoFileName: the open job's printout options, written with the
  // tracking number and the complete-shipment flag cleared ("" writes none),
  // once askHold has found the job's hold standing.
  void Begin(TPrintoutInfo& info, bool collate, bool labelsMode, const std::string& printoutInfoFileName,
             const JobHoldCheck& askHold);
  // 0 when the status was 9 or 10, -1 otherwise (after the error dialog).
  int End(int status, bool labelsMode, const TPrintoutInfo& info, const std::string& printFileName);

  TPrinterBackend& Printer() { return printer_; }
  TRawSpooler& Spooler() { return spooler_; }
  const TPageMarginOffsets& Offsets() const { return offsets_; }
  const TPdfPageSize& PdfPage() const { return pdfPage_; }
  int CopiesToLoop() const { return copiesToLoop_; }
  // Set by Begin, cleared when the printer or PDF renderer starts, set by
  // their Abort; an aborted printer document is discarded.
  std::atomic<bool> PrintingAborted{false};
  // A report that is to go to the printer when there is none (the
  // preview's Print): the user is told and offered a PDF file, which the
  // PDF renderer then writes; false (or none given) prints nothing.
  std::function<bool(std::string& pdfFile)> OfferPdfWithoutPrinter;

 private:
  QPaintDevice* PdfMeasureDevice();

  TPrinterBackend& printer_;
  TRawSpooler& spooler_;
  TRenderers renderers_;
  TPageMarginOffsets offsets_;
  TPdfPageSize pdfPage_;
  int copiesToLoop_ = 1;
  int savedPrinterCopies_ = 1;
  bool copiesChanged_ = false;
  QBuffer pdfMeasureBuffer_;
  std::unique_ptr<QPdfWriter> pdfMeasure_;
};

}  // namespace kv
