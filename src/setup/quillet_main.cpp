// The setup program. Started from the installation media (or with the media
// folder and a second folder as its two arguments), it shows its window; the
// install dialog starts it again with --probe-system-version to read a place
// in a child it can give up. With --new-system FOLDER it installs a new
// system from the media beside it into the folder, without windows.
#include <QDir>
#include <QGuiApplication>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "files/environment.h"
#include "hold/system_in_use.h"
#include "platform/running_program.h"
#include "setup/forms/setup_main_window.h"
#include "setup/install_places.h"
#include "setup/installation_source.h"
#include "setup/shortcuts.h"
#include "setup/system_version_probe.h"
#include "setup/unattended_installation.h"
#include "shared/exception_message.h"
#include "shared/forms/kv_application.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/qt_user_messages.h"
#include "shared/user_messages.h"
#include "start/shared_startup.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kv::kProbeSystemVersionArgument) == 0)
    return kv::RunShowingErrors([&] { return kv::RunSystemVersionProbe(argv[2], std::cout); });
  if (argc == 3 && std::strcmp(argv[1], kv::kListShareFoldersArgument) == 0)
    return kv::RunShowingErrors([&] { return kv::RunShareFolderListing(argv[2], std::cout); });
  if (argc == 3 && std::strcmp(argv[1], kv::kNewSystemOption) == 0) {
    return kv::RunShowingErrors([&] {
      kv::InitializeSharedUtilities();
      kv::InitializeOperatingSystemValues();
      // The media are the folder the setup program lies in.
      const std::string self = kv::RunningProgramPath();
      return kv::InstallNewSystemUnattended(self.substr(0, self.rfind('/')), argv[2]);
    });
  }
  kv::KvApplication app(argc, argv, kv::LibraryCacheFolderInstead());
  QApplication::setApplicationName(QStringLiteral("Setup for Kelvatro"));
  kv::InitializeSharedUtilities();
  kv::InitializeOperatingSystemValues();
  kv::QtUserMessages messages(QStringLiteral("Setup for Kelvatro"));
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) kv::SetUserMessages(&messages);

  // A media folder it may not read, say, is told and ends the program.
  const int exitCode = kv::RunShowingErrors([&] {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const kv::TInstallationSource source =
        kv::GetInstallationSource(arguments, kv::QStringToAnsi(QDir::currentPath()));
    // Started anywhere but the media, it says so at once and ends, before the
    // user fills in anything and before anything is created.
    if (const std::string outside = kv::SetupStartedOutsideTheMediaText(source.SourceFolder);
        !outside.empty()) {
      kv::ShowErrorMessage(outside);
      return 1;
    }
    kv::TfrmInstallOru::Environment environment;
    environment.SourceFolder = source.SourceFolder;
    environment.SecondFolder = source.SecondFolder;
    environment.ProbeProgram = kv::QStringToAnsi(QCoreApplication::applicationFilePath());
    environment.ListPlaces = [](bool local, bool remote) { return kv::ListInstallPlaces(local, remote); };
    environment.BackupFolder = [] { return kv::GetSpecialFolderPath(kv::kSpecialFolderDocuments, false); };
    environment.SystemInUse = [](const std::string& target) { return !kv::SystemIsNotInUse(target); };
    environment.HoldSystem = kv::HoldSystemForInstallation;
    environment.CreateShortcuts = kv::CreateSystemShortcuts;
    kv::TfrmShell window(environment);
    messages.SetMainWindow(&window);
    window.show();
    return app.exec();
  });
  kv::SetUserMessages(nullptr);
  return exitCode;
}
