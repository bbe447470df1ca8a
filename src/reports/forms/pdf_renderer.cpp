#include "reports/forms/pdf_renderer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "reports/forms/print_file_painter.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/forms/qt_text.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"

namespace kv {
namespace {

std::string TemporaryPdfName(const std::string& target) {
  for (int n = 0;; ++n) {
    const std::string name = target + ".part" + std::to_string(n);
    if (FileExists(name).Absent()) return name;
  }
}

}  // namespace

TPdfRenderResult RenderPrintFileToPdf(const std::string& dataFile, const std::string& pdfFileName,
                                      const TPdfPageSize& page, double maxUsableWidthInches,
                                      const std::atomic<bool>& aborted,
                                      const std::function<void(int)>& progress) {
  FileVariable input(FileKind::Text);
  AssignFile(input, dataFile);
  ResetTextWithRetries(input);
  const std::int64_t totalBytes = std::max<std::int64_t>(1, FileSizeByName(dataFile));

  const std::string temporary = TemporaryPdfName(pdfFileName);
  TPdfRenderResult result;
  try {
    {
      QPdfWriter writer(QFile::decodeName(QByteArray::fromStdString(temporary)));
      writer.setResolution(kPdfResolution);
      writer.setCreator(QStringLiteral("Kelvatro"));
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
      surface.NewPage = [&] { writer.newPage(); };
      TPrintFilePainter drawer(std::move(surface));

      std::string line;
      std::int64_t done = 0;
      int percent = -1;
      while (!aborted && ReadTextLine(input, line)) {
        drawer.PaintLine(line, aborted);
        done += static_cast<std::int64_t>(line.size()) + 2;
        const int now = static_cast<int>(std::min<std::int64_t>(100, done * 100 / totalBytes));
        if (progress && now != percent) progress(percent = now);
      }
      result.Aborted = aborted;
      result.Pages = drawer.PagesStarted();
      if (!painter.end()) throw KvInOutError("The PDF file " + pdfFileName + " could not be written.");
    }
    CloseTextFileWithRetries(input);
    RenameFileWithRetries(temporary, pdfFileName, true);
  } catch (...) {
    CloseTextFileIgnoringErrors(input);
    QFile::remove(QFile::decodeName(QByteArray::fromStdString(temporary)));
    throw;
  }
  return result;
}

}  // namespace kv
