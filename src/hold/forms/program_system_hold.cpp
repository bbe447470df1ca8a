#include "hold/forms/program_system_hold.h"

#include <QTimer>

#include "hold/lock_name_junk.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// A removal, or setup's installation over the system, holds it to its end:
// the program is told so at once, without the waits that a setup's test,
// which lets go within moments, is given. A probe that fails tells nothing:
// the waits decide then.
std::string WorkOnTheSystem(const std::string& systemFolder) {
  try {
    return SystemWorkAtStartText(systemFolder);
  } catch (const KvError&) {
    return {};
  }
}

}  // namespace

bool HoldSystemWhileRunning(std::unique_ptr<SystemInUseLock>& hold, const std::string& systemFolder,
                            QObject* owner) {
  hold = std::make_unique<SystemInUseLock>();
  if (!hold->HoldShared(systemFolder)) {
    if (const std::string work = WorkOnTheSystem(systemFolder); !work.empty()) {
      ShowErrorMessage(work);
      return false;
    }
  }
  if (!hold->Held()) {
    switch (hold->HoldSharedForProgram(systemFolder)) {
      case TProgramHold::Held:
        break;
      case TProgramHold::HeldBySetupOrRemoval: {
        const std::string work = WorkOnTheSystem(systemFolder);
        ShowErrorMessage(work.empty() ? SystemTestClaimHeldText(systemFolder) : work);
        return false;
      }
      case TProgramHold::CannotBeHad:
        // The program runs, as it may on a folder it cannot mark; the user
        // knows why setup and the uninstaller will not see it.
        ShowWarningMessage(SystemHoldNotHadText(systemFolder, hold->InTheWay()));
        break;
    }
  }
  auto* renewal = new QTimer(owner);
  renewal->setObjectName(QStringLiteral("tmrSystemHold"));
  SystemInUseLock* lock = hold.get();
  QObject::connect(renewal, &QTimer::timeout, owner, [lock] { lock->RenewIfLost(); });
  renewal->start(kSystemHoldLookMilliseconds);
  return true;
}

}  // namespace kv
