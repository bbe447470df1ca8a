#pragma once
// An installed system for the uninstaller's tests: the system folder with
// its programs, data tree and subfolders, and the user's desktop and menu
// entries and location file in a home folder of the test's own.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shared/app_state.h"
#include "shared/desktop_entries.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/system_folder_fixture.h"
#include "support/temp_folder.h"
#include "uninstall/system_removal.h"

namespace kv::test {

inline bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

class InstalledSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    mkdir(home.c_str(), 0700);
    environment.Set("HOME", home)
        .Set("XDG_CONFIG_HOME", home + "/.config")
        .Set("XDG_DATA_HOME", home + "/.local/share")
        .Set("XDG_CACHE_HOME", home + "/.cache");
    MakeSystemFolder(system);
    for (const char* folder : {"/Oru32", "/Oru64", "/Shadow", "/Shadow/Oru64", "/OruUsers", "/OruUsers/ann_1234ABCD",
                               "/Styles", "/Document", "/Data/Data_0009"})
      mkdir((system + folder).c_str(), 0755);
    for (const char* file : {"/Remove.Exe", "/Dravik.Exe", "/folders.txt", "/Estimate.Def", "/Nestvals.Len",
                             "/Temp1qqq.Prn", "/Length.Tmp", "/InUse.Lck", "/Oru64/Oru64.Exe",
                             "/Shadow/Oru64/Oru64.Exe", "/OruUsers/ann_1234ABCD/StateInfo.Ini", "/Styles/Dusk.style",
                             "/Document/UserGuide.Pdf", "/Data/Data_0009/Job_0001"})
      WriteFileBytes(system + file, "x");
    MakeEntries();
  }
  void MakeEntries() {
    const TRemovalTargets targets = DefaultRemovalTargets();
    mkdir((home + "/Desktop").c_str(), 0755);
    mkdir((home + "/.local").c_str(), 0755);
    mkdir((home + "/.local/share").c_str(), 0755);
    mkdir((home + "/.local/share/applications").c_str(), 0755);
    mkdir(targets.MenuGroupFolder.c_str(), 0755);
    WriteFileBytes(targets.DesktopShortcut, "[Desktop Entry]\n");
    for (const std::string& entry : targets.MenuShortcuts) WriteFileBytes(entry, "[Desktop Entry]\n");
    WriteProgramLocationToRegistry("Morvane", "Kelvatro", system);
    ASSERT_TRUE(Exists(targets.LocationFile));
  }

  FakeSleeper sleeper;
  TempFolder root;
  std::string system = root / "Kelvatro system";
  std::string home = root / "home";
  ScopedEnvironment environment;
};

}  // namespace kv::test
