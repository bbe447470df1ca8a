#pragma once
// The progress of a job's read or write on the main window's gauge.
#include <functional>

#include "store/job_save.h"

class QProgressBar;

namespace kv {

// Progress for LoadJobMaterialFiles and SaveJobMaterialFiles shown on
// gauge: the first call shows the task (show, given the line count), then
// the gauge follows at a pace a user can see, ending at the run's end.
JobFilesProgress PacedGaugeProgress(QProgressBar& gauge, std::function<void(int lineCount)> show);

}  // namespace kv
