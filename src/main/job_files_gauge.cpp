/*
 * Builds a progress callback that announces the task on its first call and then moves the gauge
 * whenever the pacer finds an update due.
 */
#include "main/job_files_gauge.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <algorithm>
#include <memory>

#include "shared/progress_pacer.h"

namespace kv {

JobFilesProgress PacedGaugeProgress(QProgressBar& gauge, std::function<void(int lineCount)> show) {
  // std::function copies its target, so the flag and the pacer are shared to keep copies of the
  // callback in step.
  auto shown = std::make_shared<bool>(false);
  auto pacer = std::make_shared<ProgressPacer>();
  return [&gauge, show = std::move(show), shown, pacer](JobFilesPhase, int linesDone, int lineCount) {
    if (!*shown) {
      *shown = true;
      show(lineCount);
    }
    if (!pacer->Due(linesDone, lineCount)) return;
    // A gauge whose range is 0 to 0 shows a busy animation, hence at least 1.
    gauge.setMaximum(std::max(lineCount, 1));
    gauge.setValue(linesDone);
    QCoreApplication::processEvents();
  };
}

}  // namespace kv
