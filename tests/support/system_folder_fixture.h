#pragma once
// A system folder as the start-up checks want it: the launcher, Ver.Txt and
// the job lists of data folders 1 and 52.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "start/app_state.h"
#include "support/temp_folder.h"

namespace kv::test {

// versionFile is the whole text of Ver.Txt (none when empty); with mixedCase
// every name is written in capitals, as a tree copied from another system
// may have them.
inline void MakeSystemFolder(const std::string& folder,
                             const std::string& versionFile = "172\r\n1.72\r\nMarch 2025\r\n",
                             bool mixedCase = false) {
  mkdir(folder.c_str(), 0755);
  const std::string data = folder + (mixedCase ? "/DATA" : "/Data");
  mkdir(data.c_str(), 0755);
  for (const char* number : {"0001", "0052"}) {
    const std::string dir = data + (mixedCase ? "/DATA_" : "/Data_") + number;
    mkdir(dir.c_str(), 0755);
    WriteFileBytes(dir + (mixedCase ? "/DIRECTRY" : "/Directry"), "");
  }
  WriteFileBytes(folder + (mixedCase ? "/ORU.EXE" : "/Oru.Exe"), "MZ");
  if (!versionFile.empty()) WriteFileBytes(folder + (mixedCase ? "/VER.TXT" : "/Ver.Txt"), versionFile);
}

// The display style the current user chose in the main program of the
// system, stored in the user's settings file there as the main program
// stores it.
inline void StoreUsersStyle(const std::string& systemFolder, const std::string& style) {
  const std::string folder = UserSettingsFolderOfSystem(systemFolder);
  std::filesystem::create_directories(folder);
  TAppStateList settings;
  StoreAppStyle("Kelvatro", style, settings);
  WriteFileBytes(folder + "/" + kAppStateFileLeafName, AppStateFileText(settings));
}

}  // namespace kv::test
