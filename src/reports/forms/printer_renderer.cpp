/*
 * Reads a print file line by line and hands each line to one painter that stays on the printer's
 * document through all the sets, so its page count runs on from set to set. The document is left
 * open on return, and the result tells the caller how far the drawing came.
 */
#include "reports/forms/printer_renderer.h"

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "reports/forms/print_file_painter.h"
#include "shared/kv_error.h"

namespace kv {

TPrinterRenderResult RenderToPrinter(const std::string& dataFile, TPrinterBackend& printer,
                                     const TPageMarginOffsets& offsets, int collatedSetsToProduce,
                                     double maxUsableWidthInches, bool dotMatrix,
                                     const std::atomic<bool>& aborted,
                                     const std::function<void(int)>& progress) {
  if (!printer.BeginDocument()) throw KvError("The printer could not start the document.");
  TPaintSurface surface;
  surface.Painter = printer.Painter();
  surface.Device = printer.MeasureDevice();
  surface.Geometry = printer.Geometry();
  surface.Offsets = offsets;
  surface.MaxUsableWidthInches = maxUsableWidthInches;
  surface.PageCheck = !dotMatrix;
  surface.NewPage = [&printer] { printer.NewPage(); };
  TPrintFilePainter drawer(std::move(surface));

  const int sets = std::max(1, collatedSetsToProduce);
  // Keeps the divisor of the percentage above zero even when the size comes back as 0 or less.
  const std::int64_t setBytes = std::max<std::int64_t>(1, FileSizeByName(dataFile));
  TPrinterRenderResult result;
  int percent = -1;
  for (int set = 0; set < sets && !aborted; ++set) {
    if (set > 0) drawer.BreakPage();
    FileVariable input(FileKind::Text);
    AssignFile(input, dataFile);
    ResetTextWithRetries(input);
    drawer.StartPass();
    std::string line;
    std::int64_t done = 0;
    while (!aborted && ReadTextLine(input, line)) {
      drawer.PaintLine(line, aborted);
      done += static_cast<std::int64_t>(line.size()) + 2;
      // With 2 sets of 1000 bytes, 500 bytes into the second give (1000 + 500) * 100 / 2000 = 75.
      // The cap at 100 matters because two bytes are counted for each line's end, which can be
      // more than the file holds.
      const int now =
          static_cast<int>(std::min<std::int64_t>(100, (set * setBytes + done) * 100 / (sets * setBytes)));
      if (progress && now != percent) progress(percent = now);
    }
    CloseTextFileIgnoringErrors(input);
    // A set during which the abort came is not counted, even if its last line was drawn.
    if (!aborted) ++result.Sets;
  }
  result.Pages = drawer.PagesStarted();
  result.Aborted = aborted;
  return result;
}

}  // namespace kv
