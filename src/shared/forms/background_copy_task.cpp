/*
 * Hands the copy of the program files to a thread of Qt's global pool and returns at once.
 */
#include "shared/forms/background_copy_task.h"

#include <QThreadPool>

#include "shared/background_copy.h"
#include "shared/startup_checks.h"

namespace kv {

void BackgroundCopyProgramFilesFromNetworkToTempLocal() {
  QThreadPool::globalInstance()->start([] {
    BackgroundCopyThreadScope scope;
    CopyProgramFilesToLocalTemp();
  });
}

bool StartBackgroundCopyIfRequested() {
  if (!BackgroundCopyRequested) return false;
  // Cleared before the start, so a second call returns false unless the flag is set again.
  BackgroundCopyRequested = false;
  BackgroundCopyProgramFilesFromNetworkToTempLocal();
  return true;
}

}  // namespace kv
