#include "shared/forms/program_system_hold.h"

#include <QTimer>

#include "shared/kv_error.h"
#include "shared/system_in_use.h"
#include "shared/system_removal_hold.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// A removal holds the system to its end: the program is told so at once,
// without the waits that a setup's test, which lets go within moments, is
// given. A probe that fails tells nothing: the waits decide then.
bool RemovalHoldsSystem(const std::string& systemFolder) {
  try {
    return SystemIsBeingRemoved(systemFolder);
  } catch (const KvError&) {
    return false;
  }
}

}  // namespace

bool HoldSystemWhileRunning(std::unique_ptr<SystemInUseLock>& hold, const std::string& systemFolder,
                            QObject* owner) {
  hold = std::make_unique<SystemInUseLock>();
  if (!hold->HoldShared(systemFolder) && RemovalHoldsSystem(systemFolder)) {
    ShowErrorMessage(SystemBeingRemovedText(systemFolder));
    return false;
  }
  if (!hold->Held() && hold->HoldSharedForProgram(systemFolder) == TProgramHold::HeldBySetupOrRemoval) {
    ShowErrorMessage(RemovalHoldsSystem(systemFolder) ? SystemBeingRemovedText(systemFolder)
                                                      : SystemHeldBySetupOrRemovalText());
    return false;
  }
  auto* renewal = new QTimer(owner);
  renewal->setObjectName(QStringLiteral("tmrSystemHold"));
  SystemInUseLock* lock = hold.get();
  QObject::connect(renewal, &QTimer::timeout, owner, [lock] { lock->RenewIfLost(); });
  renewal->start(kSystemHoldLookMilliseconds);
  return true;
}

}  // namespace kv
