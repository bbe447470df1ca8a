#pragma once
// The printer destination of a report: the print file drawn on the printer's
// pages, as many whole sets as the printer does not make itself, a new page
// between two sets. The document is begun here when it is not yet and is
// ended or aborted by the print run (print_job.h). An abort stops at the
// next line or code; the sets stop with it.
#include <atomic>
#include <functional>
#include <string>

#include "reports/forms/printer_backend.h"
#include "shared/page_margins.h"

namespace kv {

struct TPrinterRenderResult {
  int Pages = 0;
  int Sets = 0;  // sets drawn whole
  bool Aborted = false;
};

// progress gets the percentage of all the sets done, when it changes; a
// dotMatrix printer breaks pages only where the file does.
TPrinterRenderResult RenderToPrinter(const std::string& dataFile, TPrinterBackend& printer,
                                     const TPageMarginOffsets& offsets, int collatedSetsToProduce,
                                     double maxUsableWidthInches, bool dotMatrix,
                                     const std::atomic<bool>& aborted,
                                     const std::function<void(int percent)>& progress = {});

}  // namespace kv
