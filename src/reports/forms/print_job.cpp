/*
 * Takes one report or label run from page set-up to clean-up. A set-up call fills the page metrics
 * in the caller's info, Begin fits the report font to those metrics and settles the copies, and
 * End hands the finished print file to a renderer. The calls must come in that order, as each
 * builds on what the last left in info and in the object. Begin may change the printer's copy
 * count, and End puts it back on both the normal and the failing way out.
 */
#include "reports/forms/print_job.h"

#include <QPageLayout>

#include "files/file_folder_ops.h"
#include "reports/dot_matrix_printers.h"
#include "reports/forms/report_fonts.h"
#include "reports/printer_control.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {

// When several flags are set, the first in the order screen, text file, PDF wins, and none means
// the printer. Begin and End both ask here, so they agree as long as info is unchanged.
TPrintDestination DestinationOf(const TPrintoutInfo& info, bool labelsMode) {
  const bool screen = labelsMode ? info.LabelsScreenOutput : info.ReportScreenOutput;
  const bool text = labelsMode ? info.LabelsRedirectToTextFile : info.ReportRedirectToTextFile;
  const bool pdf = labelsMode ? info.LabelsRedirectToPDF : info.ReportRedirectToPDF;
  if (screen) return TPrintDestination::Screen;
  if (text) return TPrintDestination::TextFile;
  if (pdf) return TPrintDestination::Pdf;
  return TPrintDestination::Printer;
}

TPrintJob::TPrintJob(TPrinterBackend& printer, TRawSpooler& spooler, TRenderers renderers)
    : printer_(printer), spooler_(spooler), renderers_(std::move(renderers)) {}

TPrintJob::~TPrintJob() = default;

QPaintDevice* TPrintJob::PdfMeasureDevice() {
  // Made on first use and kept. The buffer is declared before the writer in the class, so it is
  // destroyed after the writer that points to it.
  if (!pdfMeasure_) {
    // Never painted: it only gives fonts the PDF's resolution.
    pdfMeasure_ = std::make_unique<QPdfWriter>(&pdfMeasureBuffer_);
    pdfMeasure_->setResolution(kPdfResolution);
  }
  return pdfMeasure_.get();
}

void TPrintJob::SetUpPdfPage(TPrintoutInfo& info) {
  pdfPage_ = PdfPageSizeForReport(info.NormalWidthCharsPerLine);
  offsets_ = PdfMarginsToOffsets(kReportPageMargins, kPdfResolution);
  // The last argument is fixed at true here; for a printer it follows the colour setting.
  SetPageMetrics(info, PdfPageGeometry(pdfPage_, kPdfResolution), offsets_, true);
}

void TPrintJob::SetUpPrinterPage(TPrintoutInfo& info, bool labelsMode) {
  auto setUp = [&] {
    offsets_ =
        labelsMode ? TPageMarginOffsets{} : MarginsToPrinterOffsets(kReportPageMargins, printer_.Geometry());
    SetPageMetrics(info, printer_.Geometry(), offsets_, CurrentColorSetting(printer_) == 2);
  };
  setUp();
  // Any value but 2 counts as portrait, so the offer can also be made when the orientation is
  // reported as something else.
  const bool portrait = CurrentOrientation(printer_) != 2;
  if (!ShouldOfferLandscape(info.NormalWidthCharsPerLine, portrait, printer_.CanChangeOrientation(),
                            printer_.Geometry()))
    return;
  const std::string question =
      "This is a very wide report, and the font size will thus be fairly small in order to fit the required "
      "columns across the page." +
      DoubleLineBreak + "Your printer is currently set for Portrait (normal) mode.  Switching " +
      "to Landscape (sideways) mode will allow a bigger font to be used, thus " +
      "making this report easier to read." + DoubleLineBreak + "Would you like Landscape mode to be used?";
  MessageButton answer;
  // Asked again until the answer is Yes or No; a dialog closed in another way decides nothing.
  do {
    answer = Messages().Show({MessageKind::Confirmation,
                              question,
                              {MessageButton::Yes, MessageButton::No},
                              "",
                              MessageButton::Yes});
  } while (answer != MessageButton::Yes && answer != MessageButton::No);
  if (answer != MessageButton::Yes) return;
  SetOrientation(printer_, 2);
  // The sideways page has other margins and another size: measured again,
  // or the report would be laid out for the portrait page.
  setUp();
}

void TPrintJob::Begin(TPrintoutInfo& info, bool collate, bool labelsMode,
                      const std::string& printoutInfoFileName, const JobHoldCheck& askHold) {
  const bool pdf = DestinationOf(info, labelsMode) == TPrintDestination::Pdf;
  info.DoubleWidthCharsPerLine =
      static_cast<std::uint16_t>(DoubleWidthCharsPerLineOf(info.NormalWidthCharsPerLine));

  // These values stand for a PDF or a run without a printer, and clear what an earlier Begin left.
  copiesToLoop_ = 1;
  copiesChanged_ = false;
  if (!pdf && printer_.PrinterIndex() >= 0) {
    savedPrinterCopies_ = printer_.Copies();
    const TCopiesPlan plan =
        PlanCopies(savedPrinterCopies_, collate, printer_.CanCopy(), printer_.CanCollate());
    if (plan.CollateOnPrinter) SetCollation(printer_, 1);
    copiesToLoop_ = plan.CopiesToLoop;
    // With the printer at 3 copies and a plan of 1, the printer is set to 1 and copiesChanged_
    // makes End set it back to 3. Equal counts leave the printer alone.
    if (plan.PrinterCopies != savedPrinterCopies_) {
      printer_.SetCopies(plan.PrinterCopies);
      copiesChanged_ = true;
    }
    printer_.SetDocumentTitle("Morvane Oru");
  }
  PrintingAborted = true;

  TReportFontRequest request;
  request.Face = info.FontFace.empty() ? std::string("Courier New") : info.FontFace;
  // At least 1, so that a zero in info does not reach the font fitting.
  request.LinesPerInch = std::max<int>(1, info.LinesPerInch);
  request.CharsPerLine = std::max<int>(1, info.NormalWidthCharsPerLine);
  TFontFitPage page;
  page.XRes = info.PrinterXRes;
  page.YRes = info.PrinterYRes;
  page.UsableWidth = info.PrinterPageWidthMinusMargins;
  page.UsableHeight = info.PrinterPageHeightMinusMargins;
  page.MaxWidthInches = info.MaxUsablePageWidthInches;
  // The font must be measured on the device the page was laid out for: with no printer selected
  // that is the PDF writer, even when the destination is not PDF.
  const TFittedReportFont font = FitReportFont(
      request, page, pdf || printer_.PrinterIndex() < 0 ? PdfMeasureDevice() : printer_.MeasureDevice());
  info.LinesPerPage = static_cast<std::uint16_t>(font.LinesPerPage);

  if (!printoutInfoFileName.empty()) {
    // The fields are cleared in a copy, so the caller's info keeps its tracking number for the
    // rest of the run.
    TPrintoutInfo kept = info;
    kept.ShipmentTrackingNum.clear();
    kept.CompleteShipment = false;
    AskJobHold(askHold, JobWrite::Report);
    WritePrintoutInfoFile(kept, printoutInfoFileName);
  }
}

int TPrintJob::End(int status, bool labelsMode, const TPrintoutInfo& info, const std::string& printFileName) {
  int result = 0;
  try {
    const TPrintDestination destination = DestinationOf(info, labelsMode);
    if (status != kPrintStatusCancelled && status != kPrintStatusDone) {
      ShowErrorMessage("The printing routine has terminated with an error status.");
      result = -1;
    } else if (status == kPrintStatusDone) {
      bool toPrinter = destination == TPrintDestination::Printer;
      // Screen output turns into a printer run when the preview returns true. With false, or no
      // Preview set, no renderer below runs and only the print file is deleted.
      if (destination == TPrintDestination::Screen)
        toPrinter = renderers_.Preview && renderers_.Preview(*this, printFileName, labelsMode);
      const double maxWidth = info.MaxUsablePageWidthInches;
      // Labels are left out here and run into the dot-matrix refusal below, as a negative index
      // does not count as dot-matrix.
      if (toPrinter && !labelsMode && printer_.PrinterIndex() < 0) {
        // Such a run was laid out for the PDF page.
        toPrinter = false;
        std::string pdf = info.ReportPDFFileName;
        if (OfferPdfWithoutPrinter && OfferPdfWithoutPrinter(pdf))
          renderers_.Pdf(*this, printFileName, pdf, maxWidth);
      }
      if (toPrinter) {
        const bool dotMatrix = printer_.PrinterIndex() >= 0 && IsDotMatrixPrinter(printer_);
        bool print = true;
        if (labelsMode && !dotMatrix) {
          ShowErrorMessage(kLabelsNeedADotMatrixPrinter);
          print = false;
        } else if (dotMatrix) {
          Messages().Show(
              {MessageKind::Confirmation,
               labelsMode ? "Please make sure that the top of the first label is positioned exactly "
                            "where printing will begin.  Correctly aligning the first label in relation "
                            "to the print head guarantees proper printing of subsequent labels."
                          : "Please make sure that the top of the first page of continuous-form paper is "
                            "positioned exactly where printing will begin.  Correctly aligning the first "
                            "sheet in relation to the print head guarantees proper paging of the entire "
                            "report.",
               {MessageButton::Ok},
               "",
               MessageButton::Ok});
        }
        if (print) renderers_.Printer(*this, printFileName, labelsMode, maxWidth);
      } else if (destination == TPrintDestination::TextFile) {
        renderers_.TextFile(
            *this, printFileName, labelsMode ? info.LabelsTextFileName : info.ReportTextFileName,
            labelsMode ? info.LabelsAppendExistingTextFile : info.ReportAppendExistingTextFile);
      } else if (destination == TPrintDestination::Pdf) {
        renderers_.Pdf(*this, printFileName, labelsMode ? info.LabelsPDFFileName : info.ReportPDFFileName,
                       maxWidth);
      }
      // Inside the try, so an exception from the delete also gets the printer clean-up below.
      DeleteFileVerified(printFileName, false);
    }
  } catch (...) {
    // A failed rendering leaves no print file behind for anyone to read.
    DeleteFileIfPresent(printFileName, true);
    if (printer_.DocumentBegun()) printer_.AbortDocument();
    if (copiesChanged_) printer_.SetCopies(savedPrinterCopies_);
    copiesChanged_ = false;
    throw;
  }
  // Begin sets PrintingAborted, so a document that was begun without a renderer clearing the flag
  // is discarded, not printed.
  if (printer_.DocumentBegun()) {
    if (PrintingAborted || labelsMode)
      printer_.AbortDocument();
    else
      printer_.EndDocument();
  }
  if (copiesChanged_) printer_.SetCopies(savedPrinterCopies_);
  // Cleared so that a further End does not write an old count over a new one.
  copiesChanged_ = false;
  return result;
}

}  // namespace kv
