// The uninstaller's first stage, Remove (uninstall/first_stage.h).
#include <QApplication>

#include "files/environment.h"
#include "platform/running_program.h"
#include "shared/exception_message.h"
#include "shared/forms/kv_application.h"
#include "shared/forms/qt_user_messages.h"
#include "shared/user_messages.h"
#include "start/shared_startup.h"
#include "uninstall/first_stage.h"
#include "uninstall/forms/uninstall_form.h"

// Runs the first stage's window on the folder of the running program, so it takes no location from
// the command line. On the offscreen platform the Qt message boxes are not installed, as nobody
// could answer them. The messages object is local, so it is unregistered before main returns and
// destroys it.
int main(int argc, char** argv) {
  kv::KvApplication app(argc, argv, kv::LibraryCacheFolderInstead());
  QApplication::setApplicationName(QStringLiteral("Uninstaller for Kelvatro"));
  kv::InitializeSharedUtilities();
  kv::QtUserMessages messages(QStringLiteral("Uninstaller for Kelvatro"));
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) kv::SetUserMessages(&messages);
  // A system folder it may not read, say, is told and ends the program.
  const int exitCode = kv::RunShowingErrors([&] {
    kv::TfrmUninstall form(kv::SystemLocationOfProgram(kv::RunningProgramPath()));
    messages.SetMainWindow(&form);
    form.show();
    return app.exec();
  });
  kv::SetUserMessages(nullptr);
  return exitCode;
}
