/*
 * Turns a pending copy request into one task on Qt's global thread pool.
 */
#include "start/forms/background_copy_task.h"

#include <QThreadPool>

#include "start/background_copy.h"
#include "start/startup_checks.h"

namespace kv {

void BackgroundCopyProgramFilesFromNetworkToTempLocal() {
  QThreadPool::globalInstance()->start([] {
    // Marks the thread before the copy begins; without the mark BackgroundCopyStopRequested stays
    // false here and a stop request goes unheard.
    BackgroundCopyThreadScope scope;
    CopyProgramFilesToLocalTemp();
  });
}

bool StartBackgroundCopyIfRequested() {
  if (!BackgroundCopyRequested) return false;
  BackgroundCopyRequested = false;
  BackgroundCopyProgramFilesFromNetworkToTempLocal();
  return true;
}

}  // namespace kv
