#pragma once
// The PDF destination: the print file drawn on Letter pages at 200 pixels an
// inch (Letter sideways for reports wider than 164 characters), fonts
// embedded, and saved.
//
// The PDF is drawn in memory and saved by the crash-safe save
// (files/atomic_file_save.h): under a temporary name beside the target,
// with the rights of a shared folder, flushed, and put in place of the old
// PDF only when it is complete. An aborted run still gives a readable PDF of
// the pages done; a failure (disk full, a file error of the print file)
// removes the temporary file and leaves any old PDF untouched.
// Runs on any thread: it uses no widget, only its own writer and painter.
#include <atomic>
#include <functional>
#include <string>

#include "reports/page_metrics.h"

namespace kv {

struct TPdfRenderResult {
  int Pages = 0;
  bool Aborted = false;
};

// progress gets the percentage of the print file done, when it changes.
TPdfRenderResult RenderPrintFileToPdf(const std::string& dataFile, const std::string& pdfFileName,
                                      const TPdfPageSize& page, double maxUsableWidthInches,
                                      const std::atomic<bool>& aborted,
                                      const std::function<void(int percent)>& progress = {});

}  // namespace kv
