// The main program's start: the user's settings folder, and the program
// itself run with the launcher's command line.
#include "main/program_startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <filesystem>

#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "start/app_state.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/scripted_user_messages.h"
#include "support/system_folder_fixture.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::MakeSystemFolder;
using test::ScriptedUserMessages;
using test::TempFolder;
using test::WriteFileBytes;

// Puts the path together from the same user name and volume serial functions the test process
// sees, so a test knows the folder before the start has made it and can prepare something in its
// place.
std::string ExpectedSettingsFolder(const std::string& root) {
  return UserSettingsFolderFor(root, WindowsUserName(), VolumeSerialOfDrive(GetWindowsDriveLetter(), true));
}

class UserSettingsStart : public ::testing::Test {
 protected:
  void SetUp() override {
    dataRoot_ = dir_ / "Morvane";
    mkdir(dataRoot_.c_str(), 0755);
  }
  // OpenUserSettings leaves its results in these globals. Uncleared, the next test would begin
  // with a file name in a removed temporary folder and with this test's settings.
  void TearDown() override {
    AppStateFileName.clear();
    UserSettingsFolder.clear();
    AppStateList.Clear();
  }
  TempFolder dir_;
  std::string dataRoot_;
};

TEST_F(UserSettingsStart, CreatesThePrivateFolderAndReadsTheFile) {
  const std::string folder = ExpectedSettingsFolder(dataRoot_);
  ASSERT_TRUE(OpenUserSettings(dataRoot_));
  EXPECT_EQ(UserSettingsFolder, folder);
  EXPECT_EQ(AppStateFileName, folder + "/StateInfo.Ini");
  posix::FileStatus status;
  ASSERT_TRUE(posix::Status(folder, false, status).Ok());
  EXPECT_EQ(status.type, posix::FileType::Directory);
  // Compares only the permission bits; the test of the shared root below also looks at setgid.
  EXPECT_EQ(status.mode & 0777, 0700u);

  WriteFileBytes(AppStateFileName, "frmMain-Width=900\r\n");
  // Emptied so that the width of 900 can only come from the file, read by the second start.
  AppStateList.Clear();
  ASSERT_TRUE(OpenUserSettings(dataRoot_)) << "an existing folder is used as it is";
  int width = 0;
  ASSERT_TRUE(ReadStateInteger("frmMain-Width", AppStateList, width));
  EXPECT_EQ(width, 900);
}

// Where the data root is shared by a group (group-writable and setgid, as
// setup leaves it), the group may remove the user's folder with the system:
// 2770, its owner's still, nothing for others. Anywhere else it is private.
// A folder an earlier start made is put right.
TEST_F(UserSettingsStart, TheFolderIsTheGroupsToRemoveWhereTheGroupSharesTheSystem) {
  // `before` is the mode of a folder that is already there and `after` the whole mode expected
  // once the start has run. With a shared root of 02775 the result is 02770, whether the folder
  // was missing, 0700 or 0777. A folder belonging to another group gets 0700 instead, because
  // group rights would then go to that group and not to the one sharing the root.
  const struct {
    const char* name;
    mode_t rootMode;
    mode_t before;  // 0: made by the start
    gid_t otherGroup;
    mode_t after;
  } cases[] = {
      {"shared root, new folder", 02775, 0, 0, 02770},
      {"shared root, private folder of an earlier release", 02775, 0700, 0, 02770},
      {"shared root, folder open to all", 02775, 0777, 0, 02770},
      {"shared root, folder of another group", 02775, 0770, 64130, 0700},
      {"plain root, new folder", 0755, 0, 0, 0700},
      {"plain root, folder open to its group", 0755, 0775, 0, 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string root = dir / "Morvane";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, so chmod sets the exact bits, setgid included.
    ASSERT_EQ(chmod(root.c_str(), c.rootMode), 0);
    const std::string folder = ExpectedSettingsFolder(root);
    if (c.before != 0) {
      ASSERT_EQ(mkdir((root + "/OruUsers").c_str(), 0700), 0);
      // The parent gets the mode of the root, as if an earlier start had made it, so that only the
      // user's folder itself is out of order.
      ASSERT_EQ(chmod((root + "/OruUsers").c_str(), c.rootMode), 0);
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      // Below a setgid parent Linux hands the setgid bit on to a new folder; this chmod sets the
      // mode to exactly what the case names.
      ASSERT_EQ(chmod(folder.c_str(), c.before), 0);
      // A uid of -1 leaves the owner as it is, so the folder is still the user's own and only its
      // group differs.
      if (c.otherGroup != 0) ASSERT_EQ(chown(folder.c_str(), static_cast<uid_t>(-1), c.otherGroup), 0);
    }
    ASSERT_TRUE(OpenUserSettings(root));
    posix::FileStatus status;
    ASSERT_TRUE(posix::Status(folder, false, status).Ok());
    // The mask 07777 takes in setgid, which 0777 would hide: 02770 and 0770 would look the same.
    EXPECT_EQ(status.mode & 07777, c.after);
    AppStateList.Clear();
  }
}

// The link leads to a real folder that anyone may be allowed to write, so a check that followed it
// would find a usable directory. The start has to look at the link itself, return false and tell
// the user once.
TEST_F(UserSettingsStart, APlantedLinkIsRefusedAndNothingIsWrittenThrough) {
  const std::string folder = ExpectedSettingsFolder(dataRoot_);
  mkdir((dataRoot_ + "/OruUsers").c_str(), 0777);
  const std::string elsewhere = dir_ / "elsewhere";
  mkdir(elsewhere.c_str(), 0777);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  ScriptedUserMessages messages;
  EXPECT_FALSE(OpenUserSettings(dataRoot_));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "The folder for your personal settings is not a folder of your own:\r\n" + folder +
                "\r\n\r\nYour settings will not be kept while the program runs this time.");
  // The empty name is what keeps the settings from being written at the close: WriteAppStateFile
  // is called regardless and must leave the link's target empty.
  EXPECT_TRUE(AppStateFileName.empty());
  WriteAppStateFile();
  EXPECT_TRUE(FolderIsEmpty(elsewhere));
}

// A settings file the start cannot read is reported naming it and the
// reason; the run goes on with the defaults and its close keeps the file.
TEST_F(UserSettingsStart, AnUnreadableSettingsFileIsReportedAndKept) {
  const std::string folder = ExpectedSettingsFolder(dataRoot_);
  ASSERT_TRUE(OpenUserSettings(dataRoot_));
  WriteFileBytes(AppStateFileName, "a=1\r\nb=2\r\nc=3\r\n");
  // The first start made the folder and set the file name; the list is emptied so that nothing
  // read earlier can stand in for the file that cannot be opened.
  AppStateList.Clear();
  ScriptedUserMessages messages;
  {
    posix::FaultInjector faults;
    // The fault lives only as long as this block, so the file can be opened again when the
    // settings are written below. The start still returns true, unlike with the planted link.
    faults.Fail(posix::Call::Open, EACCES, 1000, 0, "StateInfo.Ini");
    EXPECT_TRUE(OpenUserSettings(dataRoot_));
  }
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "Your settings could not be read from the file " + folder +
                                     "/StateInfo.Ini: " + posix::ErrorText(EACCES) +
                                     "\r\n\r\nThe program starts with its default settings.");
  // The list now holds b alone, since a and c were never read. The file must still come out as
  // a=1, b=20, c=3, so the write has to change the one value in the existing file and not replace
  // the file by the list.
  StoreStateInteger("b", 20, AppStateList);
  WriteAppStateFile();
  EXPECT_EQ(test::ReadFileBytes(AppStateFileName), "a=1\r\nb=20\r\nc=3\r\n");
}

// The program itself, in a child process with its own private folders.
struct VarnokRun {
  // Declared before the process, so the folder is removed only after the process object is gone.
  TempFolder home;
  QProcess process;
  explicit VarnokRun(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program open its windows on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(home / "cache"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home / "runtime"));
    // The runtime folder has to exist and belong to the user alone, as Qt checks its permissions.
    mkdir((home / "runtime").c_str(), 0700);
    environment.remove("KV_FORBID_REAL_SLEEP");
    process.setProcessEnvironment(environment);
    process.start(KV_VARNOK_PATH, arguments);
  }
  // A started main window does not end by itself. Killing it and waiting up to ten seconds keeps
  // it from using its folders while they are being removed.
  ~VarnokRun() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
};

// The folder named on the command line is never made. The program must end by itself within a
// minute, with an exit code other than 0 and the explanation on standard error.
TEST(VarnokProgram, ABadProgramFolderIsExplainedAndEndsWithAnError) {
  TempFolder dir;
  VarnokRun run({"Oru_1_main", QString::fromStdString(dir / "NotASystem"),
                 QString::fromStdString(dir / "NotASystem"), "DoBackgroundCopy"});
  ASSERT_TRUE(run.process.waitForFinished(60000));
  EXPECT_NE(run.process.exitCode(), 0);
  const std::string errors = run.process.readAllStandardError().toStdString();
  EXPECT_NE(errors.find(
                "One or more of Kelvatro's components cannot be located or is outdated.  The program cannot "
                "run in this state."),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("This error was detected while checking the following executable drive and path:" +
                        dir.Path() + "/NotASystem"),
            std::string::npos);
  EXPECT_NE(errors.find("The program will now be shut down."), std::string::npos);
}

TEST(VarnokProgram, AFreshDataFolderStartsAndGetsTheUsersSettingsFolder) {
  TempFolder dir;
  const std::string system = dir / "Morvane";
  MakeSystemFolder(system);
  const std::string settings = ExpectedSettingsFolder(system);
  VarnokRun run(
      {"Oru_1_main", QString::fromStdString(system), QString::fromStdString(system), "DoBackgroundCopy"});
  ASSERT_TRUE(run.process.waitForStarted(30000));
  // The window stays open until a user closes it: the run has succeeded
  // once the start-up is past the checks and the settings folder is there.
  bool created = false;
  // Waits at most about a minute, 600 rounds of 100 ms. waitForFinished is both the pause and the
  // way out: if the program ends early, the loop stops and the checks below report it.
  for (int i = 0; i < 600 && !created; ++i) {
    created = FolderExists(settings).Present();
    if (!created && run.process.waitForFinished(100)) break;
  }
  EXPECT_TRUE(created) << run.process.readAllStandardError().toStdString();
  EXPECT_EQ(run.process.state(), QProcess::Running) << "the start-up checks passed";
}

// Started on a system folder, or with a settings folder, it may not read,
// the program says so naming the folder and the reason and ends cleanly (or,
// for the settings, runs on without them); it never aborts on the error.
TEST(VarnokProgram, FoldersItMayNotReadAreToldAndNeverAbort) {
  if (const std::string why = test::ProgramAsNobody::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  TempFolder place;
  // The other user has to get through the outer folder, so that the refusal comes from the folder
  // under test and not from one above it.
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  const std::string system = place / "Morvane";
  MakeSystemFolder(system);
  // Opens everything below the system folder to others for the same reason. The iterator leaves
  // out the system folder itself, whose mode each block sets.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(system))
    std::filesystem::permissions(entry.path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
  const QStringList arguments{"Oru_1_main", QString::fromStdString(system), QString::fromStdString(system),
                              "DoBackgroundCopy"};
  {
    SCOPED_TRACE("system folder");
    ASSERT_EQ(chmod(system.c_str(), 0700), 0);
    test::ProgramAsNobody varnok(KV_VARNOK_PATH, arguments);
    varnok.ExpectEndedCleanly();
    EXPECT_NE(varnok.Process().exitCode(), 0);
    EXPECT_NE(varnok.Errors().find(system), std::string::npos) << varnok.Errors();
    EXPECT_NE(varnok.Errors().find("Permission denied"), std::string::npos) << varnok.Errors();
  }
  {
    SCOPED_TRACE("settings folder");
    // The system folder is now open to everyone, and only OruUsers, made with 0700 by the test's
    // own user, shuts the program out.
    ASSERT_EQ(chmod(system.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((system + "/OruUsers").c_str(), 0700), 0);
    test::ProgramAsNobody varnok(KV_VARNOK_PATH, arguments);
    // Without its settings the program may go on running, so the loop waits for the message and
    // not for the end, again for about a minute at most.
    for (int i = 0; i < 600 && varnok.Errors().find("OruUsers") == std::string::npos; ++i)
      if (varnok.Process().waitForFinished(100)) break;
    EXPECT_NE(varnok.Errors().find(system + "/OruUsers/"), std::string::npos) << varnok.Errors();
    EXPECT_NE(varnok.Errors().find("Permission denied"), std::string::npos) << varnok.Errors();
    // "terminate called" is what the GNU C++ runtime prints when an exception is caught by nobody.
    EXPECT_EQ(varnok.Errors().find("terminate called"), std::string::npos) << varnok.Errors();
    // Either outcome is accepted: still running, or ended; but if it has ended, it must not have
    // been by a crash.
    if (varnok.Process().state() == QProcess::NotRunning)
      EXPECT_EQ(varnok.Process().exitStatus(), QProcess::NormalExit);
  }
}

}  // namespace
}  // namespace kv
