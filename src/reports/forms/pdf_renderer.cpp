/*
 * Turns a print file into a PDF, line by line. The input is opened first, then the replacement for
 * the target file; the lines are painted through a PDF writer into a byte array in memory, and
 * only the finished array is written out and committed. Errors on the way close the input and go
 * on to the caller, while an abort ends the reading loop and is reported in the result.
 */
#include "reports/forms/pdf_renderer.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "reports/forms/print_file_painter.h"
#include "shared/forms/qt_text.h"
#include "shared/kv_error.h"

namespace kv {

TPdfRenderResult RenderPrintFileToPdf(const std::string& dataFile, const std::string& pdfFileName,
                                      const TPdfPageSize& page, double maxUsableWidthInches,
                                      const std::atomic<bool>& aborted,
                                      const std::function<void(int)>& progress) {
  FileVariable input(FileKind::Text);
  AssignFile(input, dataFile);
  ResetTextWithRetries(input);
  // At least 1, so that an empty file cannot cause a division by zero in the percentage.
  const std::int64_t totalBytes = std::max<std::int64_t>(1, FileSizeByName(dataFile));

  // The file is written by the crash-safe save, never by Qt: a temporary file
  // made through the file layer (so a shared folder's group rights apply),
  // flushed, then put in place of the old PDF. It is made before anything is
  // drawn, so a place that cannot take it fails at once.
  std::optional<AtomicFileReplacement> saved;
  try {
    saved.emplace(pdfFileName, FileKind::Untyped, 1);
  } catch (KvError& e) {
    CloseTextFileIgnoringErrors(input);
    e.SetMessage("The PDF file " + pdfFileName + " could not be created.\r\n\r\n" + e.Message());
    // Rethrows the same exception object, caught by reference, so its type stays and the longer
    // message goes with it.
    throw;
  }
  QByteArray document;
  TPdfRenderResult result;
  try {
    {
      // Buffer, writer and painter live only in this block, so they are gone before the document's
      // bytes are used below.
      QBuffer buffer(&document);
      if (!buffer.open(QIODevice::WriteOnly))
        throw KvInOutError("The PDF file " + pdfFileName + " could not be created.");
      QPdfWriter writer(&buffer);
      writer.setResolution(kPdfResolution);
      writer.setCreator(QStringLiteral("Kelvatro"));
      // ExactMatch keeps an odd size from being replaced by a similar standard one.
      writer.setPageLayout(QPageLayout(QPageSize(QSizeF(page.WidthPoints, page.HeightPoints),
                                                 QPageSize::Point, QString(), QPageSize::ExactMatch),
                                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      QPainter painter;
      if (!painter.begin(&writer))
        throw KvInOutError("The PDF file " + pdfFileName + " could not be created.");
      TPaintSurface surface;
      surface.Painter = &painter;
      surface.Device = &writer;
      surface.Geometry = PdfPageGeometry(page, kPdfResolution);
      surface.Offsets = PdfMarginsToOffsets(kReportPageMargins, kPdfResolution);
      surface.MaxUsableWidthInches = maxUsableWidthInches;
      // Holds a reference to the writer, which must therefore outlive the drawer that takes over
      // the surface.
      surface.NewPage = [&] { writer.newPage(); };
      TPrintFilePainter drawer(std::move(surface));

      std::string line;
      std::int64_t done = 0;
      int percent = -1;
      while (!aborted && ReadTextLine(input, line)) {
        drawer.PaintLine(line, aborted);
        // The 2 stands for a CR LF line end: with 5000 bytes in all, a first line of 78 characters
        // makes 80 done, or 1 percent. The cap at 100 covers a count that runs over.
        done += static_cast<std::int64_t>(line.size()) + 2;
        const int now = static_cast<int>(std::min<std::int64_t>(100, done * 100 / totalBytes));
        // Starting from -1, the first line reports even 0 percent; after that only a changed value
        // is passed on.
        if (progress && now != percent) progress(percent = now);
      }
      // An abort is not an error: the pages drawn so far are still ended and saved.
      result.Aborted = aborted;
      result.Pages = drawer.PagesStarted();
      if (!painter.end()) throw KvInOutError("The PDF file " + pdfFileName + " could not be written.");
    }
    CloseTextFileWithRetries(input);
  } catch (...) {
    CloseTextFileIgnoringErrors(input);
    throw;
  }
  // Reached only when painting and closing the input raised nothing; an exception earlier leaves
  // the replacement uncommitted.
  BlockWriteWithRetries(saved->File(), document.constData(), document.size());
  saved->Commit();
  return result;
}

}  // namespace kv
