#include "shared/forms/kv_application.h"

#include <exception>

#include "shared/exception_message.h"
#include "shared/forms/qt_program_wait.h"
#include "shared/user_messages.h"

namespace kv {

KvApplication::KvApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // A program started and waited for must not freeze the windows.
  InstallQtProgramWaitPump();
}

KvApplication::~KvApplication() { SetProgramWaitPump(nullptr); }

bool KvApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowErrorMessage(ExceptionMessage(std::current_exception()));
  }
  return false;
}

}  // namespace kv
