#include "shared/forms/kv_application.h"

#include <QWidget>
#include <exception>

#include "shared/exception_message.h"
#include "shared/forms/qt_program_wait.h"
#include "shared/forms/window_centring.h"
#include "shared/user_messages.h"

namespace kv {

KvApplication::KvApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // A program started and waited for must not freeze the windows.
  InstallQtProgramWaitPump();
}

KvApplication::~KvApplication() { SetProgramWaitPump(nullptr); }

bool KvApplication::notify(QObject* receiver, QEvent* event) {
  try {
    const bool done = QApplication::notify(receiver, event);
    // Every window is placed once its own show handling has set its size,
    // before the window system maps it.
    if (event->type() == QEvent::Show && !event->spontaneous() && receiver->isWidgetType())
      PlaceWindowAsItShows(static_cast<QWidget*>(receiver));
    return done;
  } catch (...) {
    ShowErrorMessage(ExceptionMessage(std::current_exception()));
  }
  return false;
}

}  // namespace kv
