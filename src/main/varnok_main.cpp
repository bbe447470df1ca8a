// The main program. It sets the process-wide formats and creates the main
// window, whose creation runs the start-up checks and opens the user's
// settings; the event loop runs until the window closes.
#include <QGuiApplication>
#include <QLocale>
#include <string>
#include <utility>
#include <vector>

#include "files/environment.h"
#include "files/retry_policy.h"
#include "main/machine_format_settings.h"
#include "main/main_window.h"
#include "main/program_feature_forms.h"
#include "main/program_startup.h"
#include "shared/exception_message.h"
#include "shared/forms/gui_pending_messages.h"
#include "shared/forms/kv_application.h"
#include "shared/forms/qt_user_messages.h"
#include "start/background_copy.h"
#include "start/shared_startup.h"

int main(int argc, char** argv) {
  kv::KvApplication app(argc, argv, kv::LibraryCacheFolderInstead());
  // No display name: the desktop would add it to every window title, which
  // names the product already.
  QApplication::setApplicationName(QStringLiteral("Kelvatro"));
  // After the application object: Qt sets the C library locale from the
  // environment when it starts, and the system's formats must win over it.
  kv::InitializeSharedUtilities();
  kv::InitializeFormatSettingsFromMachine();
  QLocale::setDefault(QLocale::c());
  // On a platform without a screen nobody could answer a dialog: messages
  // then go to standard error.
  kv::QtUserMessages messages(QStringLiteral("Kelvatro"));
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) kv::SetUserMessages(&messages);
  const auto retryPolicy = kv::InstallProgramRetryPolicy();
  kv::InstallGuiPendingMessagesHandler();
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { kv::RequestBackgroundCopyStop(); });

  // Qt has taken its own options out of argv; the rest are the launcher's
  // arguments, kept as the bytes of the path names they are.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // A system or settings folder it may not read, say, is told and ends the program.
  const int exitCode = kv::RunShowingErrors([&] {
    kv::TfrmMain::Environment environment;
    environment.arguments = arguments;
    kv::AddProgramFeatureForms(environment);
    kv::TfrmMain window(std::move(environment));
    messages.SetMainWindow(&window);
    if (window.AbortApp()) return 1;
    window.show();
    return app.exec();
  });
  kv::RequestBackgroundCopyStop();
  kv::SetUserMessages(nullptr);
  return exitCode;
}
