// The launcher Oru: shows its splash, starts the main program and ends once
// the program runs (launcher/forms/splash_form.h). An argument "32" starts
// the 32-bit build.
#include <QApplication>
#include <string>
#include <vector>

#include "files/environment.h"
#include "launcher/forms/splash_form.h"
#include "platform/running_program.h"
#include "shared/exception_message.h"
#include "shared/forms/kv_application.h"
#include "shared/forms/qt_user_messages.h"
#include "shared/user_messages.h"
#include "start/shared_startup.h"

int main(int argc, char** argv) {
  kv::KvApplication app(argc, argv, kv::LibraryCacheFolderInstead());
  QApplication::setApplicationName(QStringLiteral("Kelvatro"));
  kv::InitializeSharedUtilities();
  kv::QtUserMessages messages(QStringLiteral("Kelvatro"));
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) kv::SetUserMessages(&messages);
  // A system folder it may not read, say, is told and ends the program.
  const int exitCode = kv::RunShowingErrors([&] {
    kv::launcher::TfrmMain splash(
        {std::vector<std::string>(argv + 1, argv + argc), kv::RunningProgramPath()});
    // The splash never takes the focus: without it as their window, its
    // messages would open wherever the window manager puts a stray window.
    messages.SetMainWindow(&splash);
    splash.show();
    const int code = app.exec();
    return splash.LaunchFailed() ? 1 : code;
  });
  kv::SetUserMessages(nullptr);
  return exitCode;
}
