// The uninstaller's second stage, Dravik: removes the system folder named by
// its one argument (uninstall/second_stage.h, uninstall/system_removal.h).
#include <QApplication>
#include <string>
#include <vector>

#include "files/environment.h"
#include "shared/exception_message.h"
#include "shared/forms/kv_application.h"
#include "shared/forms/qt_user_messages.h"
#include "shared/user_messages.h"
#include "start/shared_startup.h"
#include "uninstall/forms/system_removal_form.h"

int main(int argc, char** argv) {
  kv::KvApplication app(argc, argv, kv::LibraryCacheFolderInstead());
  QApplication::setApplicationName(QStringLiteral("Uninstaller for Kelvatro"));
  kv::InitializeSharedUtilities();
  kv::QtUserMessages messages(QStringLiteral("Uninstaller for Kelvatro"));
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) kv::SetUserMessages(&messages);
  // A system folder it may not read, say, is told and ends the program.
  const int exitCode = kv::RunShowingErrors([&] {
    kv::TfrmSystemRemoval form(std::vector<std::string>(argv + 1, argv + argc), kv::DefaultRemovalTargets());
    messages.SetMainWindow(&form);
    form.show();
    const int code = app.exec();
    return form.Removed() ? code : 1;
  });
  kv::SetUserMessages(nullptr);
  return exitCode;
}
