#pragma once
// An installed system for the uninstaller's tests, as a shop has it after
// some use: installed from media and written by the programs' own writers
// (tests/setup/helpers/kv_write_used_system.cpp), so that a file the system
// keeps and the uninstaller does not know shows as left behind. The user's
// desktop and menu entries, location file and private folders are in a home
// folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include "files/environment.h"
#include "hold/program_mutex.h"
#include "start/app_state.h"
#include "start/desktop_entries.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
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
    mkdir((home + "/runtime").c_str(), 0700);
    environment.Set("XDG_RUNTIME_DIR", home + "/runtime");
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(QString::fromStdString(std::string(KV_TEST_HELPERS_DIR) + "/kv_write_used_system"),
                 {QString::fromStdString(system)});
    ASSERT_TRUE(writer.waitForFinished(100000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
    // Work files a report and a nest leave at the root, and a user's
    // settings and private folders as a run of the program leaves them.
    WriteFileBytes(system + "/Temp1qqq.Prn", "x");
    WriteFileBytes(system + "/TempQ7.Tmp", "x");
    mkdir((system + "/OruUsers/ann_1234ABCD").c_str(), 0755);
    WriteFileBytes(system + "/OruUsers/ann_1234ABCD/StateInfo.Ini", "x");
    ASSERT_NE(GetUserTempFolder(), "ERROR");
    ASSERT_FALSE(NamedProgramMutexPath("Oru_1_main").empty());
    MakeEntries();
  }
  // The system's own entries come from the installation above; these are
  // an earlier release's menu group and the user's program location.
  void MakeEntries() {
    const TRemovalTargets targets = DefaultRemovalTargets();
    for (const std::string& file : targets.MenuFiles) ASSERT_TRUE(Exists(file)) << file;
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
