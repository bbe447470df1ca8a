/*
 * Installs a handler that processes pending Qt events only while an application object exists and
 * on that object's thread.
 */
#include "shared/forms/gui_pending_messages.h"

#include <QCoreApplication>
#include <QThread>

#include "shared/pending_messages.h"

namespace kv {

void InstallGuiPendingMessagesHandler() {
  SetPendingMessagesHandler([] {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
  });
}

}  // namespace kv
