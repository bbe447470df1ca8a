/*
 * Builds installation media in the work folder, installs a system from them without questions, and
 * then writes the site details and one user's settings. The system is installed first, because
 * both later writes take its folder as their base.
 */
#include "sample_system.h"

#include <filesystem>

#include "files/atomic_file_save.h"
#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "setup/media_payload.h"
#include "setup/unattended_installation.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "start/app_state.h"
#include "store/site_info.h"

namespace kv::guide {

void InstallSampleSystem(const std::string& work, const std::string& folder) {
  const std::string standIn = work + "/program";
  SaveFileAtomically(standIn, "#!/bin/sh\n");
  const std::string media = work + "/media";
  // One small shell script stands in for all six programs, and the documents are equally minimal.
  WriteInstallationMedia({standIn, standIn, standIn, standIn, standIn, standIn},
                         {"<html></html>", "%PDF-1.4\n", {}}, "<svg/>", "2026-12-14", media);
  // A non-zero status stops here, before site details are written to an incomplete system.
  if (InstallNewSystemUnattended(media, folder) != 0) throw KvError("The sample system was not installed.");
  WriteSiteInformation(folder, {"Ridgeback Steel Works", "12 Mill Lane", "Harlow Springs, PA 17032",
                                "(717) 555-0142", "(717) 555-0143"});
}

void WriteQuietUserSettings(const std::string& systemFolder) {
  std::string user = WindowsUserName();
  RemoveAllSpaces(user);
  // The folder depends on the system folder, the user name without spaces and the drive's volume
  // serial.
  const std::string settings =
      UserSettingsFolderFor(systemFolder, user, VolumeSerialOfDrive(GetWindowsDriveLetter(), true));
  std::filesystem::create_directories(settings);
  // Replacing the mode leaves access to the owner alone, whatever the umask gave.
  std::filesystem::permissions(settings, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  SaveFileAtomically(settings + "/" + kAppStateFileLeafName,
                     "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True\r\n"
                     "frmMain-Boolean-HideNoOpenJobInformationDialog=True\r\n");
}

}  // namespace kv::guide
