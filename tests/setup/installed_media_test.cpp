// A new installation from the media scripts/package built, and the installed
// launcher starting the installed main program on it. scripts/test runs this
// after packaging, with KV_MEDIA_FOLDER naming the media and
// KV_INSTALLED_SYSTEM a scratch folder that receives the system (the main
// window's own test then opens a sample job there).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "hold/system_in_use.h"
#include "nesting/length_nesting_values.h"
#include "platform/group_access.h"
#include "setup/installation_fixture.h"
#include "setup/media_payload.h"
#include "start/app_state.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

bool Executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

// The price unit of each material type in a new installation: hundredweight
// but for bar grating (square feet), tubes, HSS and pipe (feet), bolts (per
// hundred), miscellaneous items (each) and main members (pounds).
std::string NewInstallationPriceUnits() {
  std::string units;
  for (int type = 1; type <= 24; ++type) {
    char unit = 4;
    if (type == 12) unit = 6;
    if (type >= 15 && type <= 19) unit = 5;
    if (type == 22) unit = 2;
    if (type == 23) unit = 1;
    if (type == 24) unit = 3;
    units += unit;
  }
  return units;
}

class InstalledMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media = EnvironmentValue("KV_MEDIA_FOLDER");
    base = EnvironmentValue("KV_INSTALLED_SYSTEM");
    if (media.empty() || base.empty())
      KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(
          "runs after scripts/package, with KV_MEDIA_FOLDER and KV_INSTALLED_SYSTEM set");
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    target = base + "/Morvane";
  }
  std::string media, base, target;
};

TEST_F(InstalledMediaTest, ANewInstallationHasTheWholeLayoutAndTheLauncherStartsTheMainProgram) {
  // As the install command makes a new system folder: the group's.
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  ASSERT_EQ(GrantGroupAccessToPath(target), 0);
  const std::string faults = NewInstallationFaults(media, target);
  EXPECT_TRUE(faults.empty()) << faults;

  ASSERT_TRUE(IsValidSystemFolder(target));
  EXPECT_EQ(ReadFileBytes(target + "/Ver.Txt"), ReadFileBytes(media + "/Ver.Txt"));
  for (const char* program : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32/Oru32.Exe", "Oru64/Oru64.Exe"})
    EXPECT_TRUE(Executable(target + "/" + program)) << program;
  for (const char* program : {"Oru32/Oru32.Exe", "Oru64/Oru64.Exe"})
    EXPECT_EQ(ReadFileBytes(target + "/Shadow/" + program), ReadFileBytes(target + "/" + program)) << program;
  // Only the installer may change the programs; the group works in the data.
  for (const char* program : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32", "Oru32/Oru32.Exe", "Oru64",
                              "Oru64/Oru64.Exe", "Shadow", "Shadow/Oru64/Oru64.Exe"})
    EXPECT_FALSE(ModeOf(target + "/" + program) & (S_IWGRP | S_IWOTH)) << program;
  for (const char* data : {"folders.txt", "Data", "Data/Data_0019/Directry"})
    EXPECT_TRUE(ModeOf(target + "/" + data) & S_IWGRP) << data;
  for (const char* folder : {"Document", "Styles", "OruUsers"})
    EXPECT_TRUE(FolderExists(target + "/" + folder).Present()) << folder;
  EXPECT_EQ(ReadFileBytes(target + "/Document/UserGuide.Pdf").substr(0, 5), "%PDF-");
  for (int folder = 1; folder <= 52; ++folder)
    EXPECT_TRUE(FolderExists(GetFolderDirectory(target, folder)).Present()) << folder;
  EXPECT_FALSE(FolderExists(GetFolderDirectory(target, 53)).Present());

  FileVariable file(FileKind::Untyped);
  TFolderList folders;
  int used = 0, free = 0;
  ASSERT_EQ(ReadFolderList(file, target, folders, used, free, false), 0);
  EXPECT_EQ(used, 2);
  const auto nameOf = [&folders](int number) {
    for (const TFolder& folder : folders)
      if (folder.Index == number) return folder.Name;
    return std::string("(no slot)");
  };
  EXPECT_EQ(nameOf(kInventoryFolderNumber), "INVENTORY / PRICES");
  EXPECT_EQ(nameOf(kSamplesFolderNumber), "SAMPLES");
  EXPECT_EQ(ReadFileBytes(target + "/Estimate.Def"), NewInstallationPriceUnits());
  TLengthNestingValues lengths;
  ASSERT_TRUE(DecodeLengthNestingValues(ReadFileBytes(GetDefaultLengthNestingValuesPath(target)), lengths));
  EXPECT_EQ(lengths, ShopDefaultLengthNestingValues());
  EXPECT_TRUE(FileExists(target + "/Nestvals.Plt").Present());
  EXPECT_TRUE(FileExists(target + "/MkScheme.Def").Present());
  for (int folder : {kInventoryFolderNumber, kSamplesFolderNumber}) {
    TJobList jobs;
    ASSERT_EQ(ReadJobDirectory(file, target, folder, jobs, used, free, false), 0) << folder;
    EXPECT_EQ(used, 2) << folder;
  }

  // The launcher as a menu entry starts it: in a session of its own, so
  // that the main program it starts can be ended with it.
  TempFolder home;
  ASSERT_EQ(::mkdir((home / "runtime").c_str(), 0700), 0);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
  environment.insert("XDG_CACHE_HOME", QString::fromStdString(home / "cache"));
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home / "runtime"));
  environment.remove("KV_FORBID_REAL_SLEEP");
  QProcess launcher;
  launcher.setProcessEnvironment(environment);
  launcher.setWorkingDirectory(QString::fromStdString(target));
  launcher.setStandardErrorFile(QString::fromStdString(home / "errors.txt"));
  launcher.setChildProcessModifier([] { ::setsid(); });
  launcher.start(QString::fromStdString(target + "/Oru.Exe"), {});
  ASSERT_TRUE(launcher.waitForStarted(30000));
  const qint64 session = launcher.processId();
  struct EndSession {
    qint64 id;
    ~EndSession() { ::kill(-static_cast<pid_t>(id), SIGKILL); }
  } endSession{session};

  // The launcher ends once the main program holds its mutex; the main
  // program is past its start-up checks once the user's settings folder is
  // there, and it then holds the system in use.
  ASSERT_TRUE(launcher.waitForFinished(120000));
  EXPECT_EQ(launcher.exitCode(), 0) << ReadFileBytes(home / "errors.txt");
  const std::string settings =
      UserSettingsFolderFor(target, WindowsUserName(), VolumeSerialOfDrive(GetWindowsDriveLetter(), true));
  bool started = false;
  for (int i = 0; i < 600 && !started; ++i) {
    started = FolderExists(settings).Present() && !SystemIsNotInUse(target);
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(started) << ReadFileBytes(home / "errors.txt");
  // Past the start-up timer: its first window waits for the user, and no
  // message (which goes to standard error without a screen) was shown.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_FALSE(SystemIsNotInUse(target)) << "the main program ended";
  EXPECT_EQ(ReadFileBytes(home / "errors.txt"), "");

  ::kill(-static_cast<pid_t>(session), SIGKILL);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = SystemIsNotInUse(target);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace kv::test
