#include "shared/forms/program_system_hold.h"

#include <QTimer>

#include "shared/system_in_use.h"
#include "shared/user_messages.h"

namespace kv {

bool HoldSystemWhileRunning(std::unique_ptr<SystemInUseLock>& hold, const std::string& systemFolder,
                            QObject* owner) {
  hold = std::make_unique<SystemInUseLock>();
  if (hold->HoldSharedForProgram(systemFolder) == TProgramHold::HeldBySetupOrRemoval) {
    ShowErrorMessage(SystemHeldBySetupOrRemovalText());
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
