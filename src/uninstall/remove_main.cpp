// The uninstaller's first stage, Remove (uninstall/first_stage.h).
#include <QApplication>

#include "platform/running_program.h"
#include "shared/forms/kv_application.h"
#include "shared/forms/qt_user_messages.h"
#include "shared/shared_startup.h"
#include "shared/user_messages.h"
#include "uninstall/first_stage.h"
#include "uninstall/forms/uninstall_form.h"

int main(int argc, char** argv) {
  kv::KvApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Uninstaller for Kelvatro"));
  kv::InitializeSharedUtilities();
  kv::QtUserMessages messages(QStringLiteral("Uninstaller for Kelvatro"));
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) kv::SetUserMessages(&messages);
  int exitCode = 0;
  {
    kv::TfrmUninstall form(kv::SystemLocationOfProgram(kv::RunningProgramPath()));
    form.show();
    exitCode = app.exec();
  }
  kv::SetUserMessages(nullptr);
  return exitCode;
}
