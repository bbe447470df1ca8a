/*
 * Ties the program launcher to Qt through callbacks: one pair hides and shows a form's window, and
 * a pump runs pending events during a wait.
 */
#include "shared/forms/qt_program_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace kv {

RunProgramForm RunProgramFormFor(QWidget* form) {
  // The QPointer turns null when the window is destroyed, so a late callback does nothing.
  QPointer<QWidget> window = form ? form->window() : nullptr;
  return {[window] {
            if (window) window->hide();
          },
          [window] {
            if (window) window->show();
          }};
}

int RunProgramForForm(const std::string& programFile, const std::vector<std::string>& parameters,
                      const std::string& workingFolder, bool elevate, bool waitForExit, QWidget* form,
                      bool hideForm) {
  const RunProgramForm launcherForm = RunProgramFormFor(form);
  // launcherForm is a local: the pointer to it is good only until RunProgram returns.
  return RunProgram(programFile, parameters, workingFolder, elevate, waitForExit,
                    form ? &launcherForm : nullptr, hideForm);
}

void InstallQtProgramWaitPump() {
  SetProgramWaitPump([] {
    if (QCoreApplication::closingDown()) return false;
    // Only the GUI thread has windows to keep alive.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Asked again because the events just run may have begun the shutdown.
    return !QCoreApplication::closingDown();
  });
}

}  // namespace kv
