// The start-up checks of the program and data folders, and the version file.
#include "start/startup_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "files/environment.h"
#include "files/system_folder.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/system_folder_fixture.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::MakeSystemFolder;
using test::ScriptedUserMessages;
using test::TempFolder;
using test::WriteFileBytes;

// Texts are compared whole, so wording, spacing and line ends here have to match what the checks
// show. This opening is shared by the complaints about the program folder and about the data root;
// the sentence after it tells which of the two failed.
const std::string kComponentsHead =
    "One or more of Kelvatro's components cannot be located or is outdated.  The program cannot run in this "
    "state.\r\n\r\n";
const std::string kShutDown = "The program will now be shut down.";
// Follows the refused path in the complaints about the folder's location. For a root folder an
// extra explanation stands between the path and this ending.
const std::string kLocationTail =
    "\r\n\r\nPlease refer to Section 3-7 of the User's Guide for complete details on this issue.  If you do "
    "not have "
    "a printed User's Guide, note that electronic versions of the book are available at the main screen of "
    "Kelvatro's Setup program; simply run the setup program, and view the User's Guide in either a PDF or "
    "HTML "
    "format.";

// The checks leave their results in process-wide variables as well as in dataRoot_. GoogleTest
// builds a new fixture object for each test, but those variables outlive it, so they are reset
// both before and after a test.
class StartupChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The kernel version is checked before the folders. It has to be filled in here, or a folder
    // test could end at the unsupported-system message instead of reaching its own case.
    InitializeOperatingSystemValues();
    SetProgramFolder("");
    dataRoot_.clear();
    BackgroundCopyRequested = false;
  }
  void TearDown() override {
    SetProgramFolder("");
    dataRoot_.clear();
    BackgroundCopyRequested = false;
  }
  test::FakeSleeper sleeper_;
  std::string dataRoot_;  // what the checks found
};

// Runs the whole start-up check once per row against real folder trees, and compares the return
// value, the messages in order, the copy request and, where the start goes on, the folders it
// settled on.
TEST_F(StartupChecks, FixtureTable) {
  TempFolder dir;
  const std::string valid = dir / "Morvane";
  MakeSystemFolder(valid);
  const std::string mixed = dir / "Mixed";
  MakeSystemFolder(mixed, "172\r\n", true);
  const std::string noVersion = dir / "NoVersion";
  MakeSystemFolder(noVersion, "");
  const std::string old = dir / "Old";
  // 171 is one below the 172 that passes in the other trees, so this pins the boundary.
  MakeSystemFolder(old, "171\r\n1.71\r\n");
  const std::string junk = dir / "Junk";
  // A first line that gives no number ends in the same message as an outdated version.
  MakeSystemFolder(junk, "one seventy-two\r\n");

  // The refused folder is put between this text and the advice, so a row's expected message is
  // head, sentence, folder, advice.
  const std::string componentsOf =
      kComponentsHead + "This error was detected while checking the following executable drive and path:";
  const std::string advice =
      "\r\n\r\nYou can solve this problem in most cases simply by reinstalling Kelvatro from the most recent "
      "installation media you received from Morvane.  \r\n\r\nImportant: Do NOT uninstall the system before "
      "reinstalling, as doing so would cause your existing jobs to be lost!  Intead, simply install over the "
      "existing system using the latest Flash drive.";
  const std::string locationHead =
      "Kelvatro must be located in a /Path/Folder directory where \"/Path\" represents some local or mounted "
      "network "
      "location and \"Folder\" is any directory name.  Although \"Morvane\" is the folder name traditionally "
      "used, "
      "other choices are also valid.\r\n\r\nYour Kelvatro system cannot function since it is running from "
      "the "
      "following location: \r\n";

  struct Row {
    const char* name;
    // Element 1 is the program folder, element 2 the data root and element 3 the background copy
    // request. Trailing elements may be left out: with two elements the data root falls back to
    // the program folder.
    std::vector<std::string> arguments;
    // The expected return value: true means that the program must not go on.
    bool shutDown;
    std::vector<std::string> messages;
    // True just for the exact spelling "DoBackgroundCopy"; the lower-case row shows that letter
    // case counts here, unlike in file names.
    bool copyRequested;
  } rows[] = {
      {"valid system folder", {"Oru_1_main", valid, valid, "DoBackgroundCopy"}, false, {}, true},
      {"mixed-case tree", {"m", mixed}, false, {}, false},
      {"lower-case copy request", {"m", valid, valid, "dobackgroundcopy"}, false, {}, false},
      {"no copy needed", {"m", valid, valid, "NoBackgroundCopyNeeded"}, false, {}, false},
      {"missing Ver.Txt", {"m", noVersion}, true, {componentsOf + noVersion + advice, kShutDown}, false},
      {"old version", {"m", old}, true, {componentsOf + old + advice, kShutDown}, false},
      {"version line not a number", {"m", junk}, true, {componentsOf + junk + advice, kShutDown}, false},
      {"relative program folder",
       {"m", "Morvane"},
       true,
       {locationHead + "Morvane" + kLocationTail, kShutDown},
       false},
      {"folder name not beginning with a letter or digit",
       {"m", "/_Oru"},
       true,
       {locationHead + "/_Oru" + kLocationTail, kShutDown},
       false},
      {"root program folder",
       {"m", "/"},
       true,
       {locationHead + "/" +
            "\r\n\r\nThe system appears to be running in a root directory rather than in a sub-folder.  Root "
            "directory operation is not permitted.  If this is a network, you need to mount the network "
            "share that "
            "holds Kelvatro on the server.\r\n\r\nSuppose that Kelvatro resides in a folder named Morvane "
            "(the "
            "traditional choice for this application).  Note that you do not mount the server's Morvane "
            "folder "
            "but, rather, mount it one level higher: the drive or folder that contains the Morvane folder.  "
            "The "
            "path will then appear to be in the required /Path/Morvane format from the workstation's "
            "perspective "
            "regardless of where the Morvane folder actually resides on the server." +
            kLocationTail,
        kShutDown},
       false},
      {"data root outdated",
       {"m", valid, old},
       true,
       {kComponentsHead + "This error was detected while checking the following data drive and path:" + old +
            "\r\n\r\nIt is important to note that no errors were found when checking this executable drive "
            "and "
            "path:" +
            valid + "\r\n\r\nThe problem thus involves the data path rathe than the executable one.",
        kShutDown},
       false},
      {"separate valid data root", {"m", valid, mixed}, false, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The first row leaves this true. Without the reset, a later row could pass or fail on that
    // leftover instead of on its own arguments.
    BackgroundCopyRequested = false;
    ScriptedUserMessages messages;
    // The executable's path plays no part here, because each row names its program folder; it
    // matters when the arguments are empty.
    EXPECT_EQ(PerformStartupChecks(row.arguments, "/unused/Oru64/Varnok", dataRoot_), row.shutDown);
    EXPECT_EQ(messages.Texts(), row.messages);
    // The reason for a refusal is shown first, as an error, and the shut-down notice last, as
    // information.
    if (!row.messages.empty()) {
      EXPECT_EQ(messages.Shown().front().kind, MessageKind::Error);
      EXPECT_EQ(messages.Shown().back().kind, MessageKind::Information);
    }
    EXPECT_EQ(BackgroundCopyRequested, row.copyRequested);
    // The folders are compared just for starts that go on; what a refused start leaves in them is
    // not pinned down here.
    if (!row.shutDown) {
      EXPECT_EQ(ProgramFolder, row.arguments[1]);
      EXPECT_EQ(dataRoot_, row.arguments.size() >= 3 ? row.arguments[2] : row.arguments[1]);
    }
  }
  EXPECT_EQ(sleeper_.Count(), 0);
}

// The number of write tests is read from the number of folders made: one when the data root is
// left out or repeats the program folder, two when it is a different folder.
TEST_F(StartupChecks, ADataRootEqualToTheProgramFolderIsTestedOnce) {
  TempFolder dir;
  const std::string system = dir / "Morvane";
  MakeSystemFolder(system);
  const std::string data = dir / "Data";
  MakeSystemFolder(data);
  struct Row {
    std::vector<std::string> arguments;
    int writeTests;
  } rows[] = {{{"m", system}, 1}, {{"m", system, system}, 1}, {{"m", system, data}, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.back());
    // No fault is set, so this serves as a counter. It is created after both trees are laid and
    // anew for each row, which keeps the folders made by the setup and by earlier rows out of the
    // count.
    posix::FaultInjector calls;
    EXPECT_FALSE(PerformStartupChecks(row.arguments, "/x/y/z", dataRoot_));
    // Each write test makes one subfolder.
    EXPECT_EQ(calls.Calls(posix::Call::MakeDirectory), row.writeTests);
  }
}

// The default drops the last two parts of the executable's path: /srv/Oru/Oru64/Varnok loses
// Varnok, then Oru64, and leaves /srv/Oru. With a single part, as in /Varnok, it stops at the
// root.
TEST_F(StartupChecks, WithoutArgumentsTheProgramFolderIsAboveTheProgramsFolder) {
  EXPECT_EQ(DefaultProgramFolder("/srv/Oru/Oru64/Varnok"), "/srv/Oru");
  EXPECT_EQ(DefaultProgramFolder("/Varnok"), "/");

  TempFolder dir;
  const std::string system = dir / "Oru";
  MakeSystemFolder(system);
  ScriptedUserMessages messages;
  // With no arguments at all, the derived folder serves as both program folder and data root, and
  // no background copy is requested.
  EXPECT_FALSE(PerformStartupChecks({}, system + "/Oru64/Varnok", dataRoot_));
  EXPECT_EQ(ProgramFolder, system);
  EXPECT_EQ(dataRoot_, system);
  EXPECT_FALSE(BackgroundCopyRequested);
}

TEST_F(StartupChecks, AFolderThatFailsTheWriteTestShowsTheSummaryThenShutsDown) {
  TempFolder dir;
  const std::string system = dir / "Oru";
  // The tree has to be laid before the faults below are set, since making folders fails from then
  // on.
  MakeSystemFolder(system);
  ScriptedUserMessages messages;
  posix::FaultInjector faults;
  // The write test makes its subfolder in the folder as it opened it: by a name alone.
  faults.Fail(posix::Call::MakeDirectory, EACCES, 1000);
  faults.Fail(posix::Call::Open, EACCES, 1000, 0, ".Tmp");
  EXPECT_TRUE(PerformStartupChecks({"m", system}, "/x/y/z", dataRoot_));
  ASSERT_EQ(messages.Texts().size(), 2u);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // message begins with the failure line and the folder.
  EXPECT_EQ(
      messages.Texts()[0].rfind("A test-write to the following folder failed:\r\n" + system + "\r\n", 0), 0u);
  EXPECT_NE(messages.Texts()[0].find("     Create new subfolder: Failure.\r\n"), std::string::npos);
  EXPECT_EQ(messages.Texts()[1], kShutDown);
  EXPECT_EQ(messages.Beeps(), 1);
}

// 3.14 is refused and 3.15 accepted, so the minor number decides when the major one is 3. The
// folder passed in need not exist, because the refusal comes before any folder is looked at.
TEST_F(StartupChecks, AnOldKernelIsRefused) {
  const auto major = OperatingSystemMajorVersion;
  const auto minor = OperatingSystemMinorVersion;
  OperatingSystemMajorVersion = 3;
  OperatingSystemMinorVersion = 14;
  ScriptedUserMessages messages;
  EXPECT_TRUE(PerformStartupChecks({"m", "/srv/Oru"}, "/x", dataRoot_));
  OperatingSystemMinorVersion = 15;
  EXPECT_TRUE(OperatingSystemIsSupported(false));
  // Other tests in this process read the same variables, so the real kernel version is put back
  // before the messages are compared.
  OperatingSystemMajorVersion = major;
  OperatingSystemMinorVersion = minor;
  EXPECT_EQ(
      messages.Texts(),
      (std::vector<std::string>{
          "Unsupported operating system detected.  Kelvatro is intended to be used with these operating "
          "systems:\r\n      Linux with kernel 3.15 or later\r\n      Debian 12 and other current Linux "
          "distributions\r\n\r\nContact Morvane if you need to run the system on a different platform.",
          kShutDown}));
  EXPECT_TRUE(ProgramFolder.empty()) << "nothing else is checked";
}

// The file's lines are the version number, its text and the release text, and a line that is
// absent reads as empty. Without the file, the number comes from the program's file name:
// Oru42.Exe gives 42, while Sample12.Job does not count. An empty or absent folder gives 0 without
// raising an error.
TEST(SystemVersion, ReadsTheVersionFileOrInfersOlderReleases) {
  TempFolder dir;
  WriteFileBytes(dir / "Ver.Txt", "172\r\n1.72\r\nMarch 2025");
  const TSystemVersion current = ReadSystemVersion(dir.Path());
  EXPECT_EQ(current.Version, 172);
  EXPECT_EQ(current.VersionText, "1.72");
  EXPECT_EQ(current.ReleaseText, "March 2025");

  TempFolder short_;
  WriteFileBytes(short_ / "Ver.Txt", "80\n");
  const TSystemVersion eighty = ReadSystemVersion(short_.Path());
  EXPECT_EQ(eighty.Version, 80);
  EXPECT_EQ(eighty.VersionText, "");

  TempFolder older;
  WriteFileBytes(older / "Oru42.Exe", "MZ");
  WriteFileBytes(older / "Sample12.Job", "");
  EXPECT_EQ(ReadSystemVersion(older.Path()).Version, 42);

  TempFolder none;
  EXPECT_EQ(ReadSystemVersion(none.Path()).Version, 0);
  EXPECT_EQ(ReadSystemVersion(none / "missing").Version, 0);
  EXPECT_FALSE(IsValidSystemFolder(none / "missing"));
}

// A version file that cannot be read is no "version 0": the failure is
// raised, naming the file and the reason (a folder or a pipe in its place is
// told as such, never waited on); and the start-up checks tell it and shut
// the program down.
TEST(SystemVersion, AVersionFileThatCannotBeReadIsToldNamingIt) {
  test::FakeSleeper sleeper;
  const struct {
    const char* what;
    // Puts the obstacle at the version file's path. ASSERT_EQ returns from the lambda alone, so a
    // failed setup is recorded but does not end the test.
    std::function<void(const std::string&)> make;
    std::string why;
  } cases[] = {
      {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
       "it is a folder"},
      {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       "it is not a plain file"},
      {"a file the user may not read",
       [](const std::string& path) { WriteFileBytes(path, "172\r\n1.72\r\nMarch 2025"); },
       posix::ErrorText(EACCES)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string version = dir / "Ver.Txt";
    c.make(version);
    posix::FaultInjector faults;
    // The test could read a file it wrote itself, so the refusal is injected. It is set for the
    // folder and the pipe too, whose messages must still name what they are rather than the
    // refused access.
    faults.Fail(posix::Call::Open, EACCES, 1000, 0, "Ver.Txt");
    try {
      ReadSystemVersion(dir.Path());
      // Reached only when nothing was raised; the second read puts the wrongly returned version
      // into the failure text.
      ADD_FAILURE() << "read as version " << ReadSystemVersion(dir.Path()).Version;
    } catch (const KvError& e) {
      EXPECT_NE(e.Message().find(version), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.why), std::string::npos) << e.Message();
    }
  }
  // A complete system folder in which only the version file is replaced by a folder, so the error
  // raised by the read has to come out as a message and a shutdown, not as an exception.
  TempFolder system;
  MakeSystemFolder(system.Path());
  ASSERT_EQ(::unlink((system / "Ver.Txt").c_str()), 0);
  ASSERT_EQ(::mkdir((system / "Ver.Txt").c_str(), 0755), 0);
  // This test does not use the fixture, so it fills in the kernel version itself and clears the
  // program folder at its end.
  InitializeOperatingSystemValues();
  ScriptedUserMessages messages;
  std::string dataRoot;
  EXPECT_TRUE(PerformStartupChecks({"mutex", system.Path()}, dataRoot));
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_NE(messages.Texts()[0].find(system / "Ver.Txt"), std::string::npos) << messages.Texts()[0];
  EXPECT_EQ(messages.Texts()[1], kShutDown);
  SetProgramFolder("");
}

// Each part of the path is matched without regard to case, and the result carries the spelling
// found on disk. One part without a match, such as Data_0052, makes the whole result empty.
TEST(SystemVersion, NamesAreFoundInAnyLetterCase) {
  TempFolder dir;
  mkdir((dir / "DATA").c_str(), 0755);
  mkdir((dir / "DATA/data_0001").c_str(), 0755);
  WriteFileBytes(dir / "DATA/data_0001/DIRECTRY", "");
  EXPECT_EQ(FindInFolderIgnoringCase(dir.Path(), "Data/Data_0001/Directry"),
            dir.Path() + "/DATA/data_0001/DIRECTRY");
  EXPECT_EQ(FindInFolderIgnoringCase(dir.Path(), "Data/Data_0052/Directry"), "");
}

}  // namespace
}  // namespace kv
