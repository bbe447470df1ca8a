// The installation of the system files from installation media: a new
// system, a reinstallation over the current one, and damaged or hostile
// media.
#include "setup/system_files_installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "files/file_folder_ops.h"
#include "files/opened_folder.h"
#include "files/system_folder.h"
#include "maintenance/folder_archive.h"
#include "maintenance/old_folder_fixture.h"
#include "platform/posix_io.h"
#include "setup/installation_fixture.h"
#include "shared/kv_error.h"
#include "start/background_copy.h"
#include "start/installer_record.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A release-12.0 system: the old folder list, folder 1 in SortDatA and the
// inventory folder in SortDatI, price units of 22 types and a user's
// settings.
void LayOutVersion120System(const std::string& root) {
  std::filesystem::create_directories(root + "/OruUsers/ann_0000ABCD");
  WriteFileBytes(root + "/OruUsers/ann_0000ABCD/StateInfo.Ini", "Style=Cyan Dusk\r\n");
  WriteFileBytes(root + "/Estimate.Def", std::string(22, '\x01'));
  WriteFileBytes(root + "/FOLDERS.TXT", OldJobListBytes({{1, "Shop"}, {9, "INVENTORY / PRICES"}}));
  WriteVersion120Folder(root, 1);
  std::filesystem::rename(GetFolderDirectory(root, 1), root + "/SortDatA");
  std::filesystem::create_directories(root + "/SortDatI");
  WriteFileBytes(root + "/SortDatI/Directry", OldJobListBytes({}));
}

bool IsExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
}

class SystemFilesInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.Gauges = &gauges;
    context.AskOverwrite = [this](const std::string& path) {
      asked.push_back(path);
      return answer;
    };
  }
  std::string Target() const { return target / "Morvane"; }

  InstallationMedia media;
  TempFolder target;
  RecordingGauges gauges;
  TInstallationContext context;
  std::vector<std::string> asked;
  TOverwriteAnswer answer = TOverwriteAnswer::Replace;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
};

TEST_F(SystemFilesInstallationTest, ANewInstallationLeavesACompleteSystem) {
  ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
  InstallSystemFiles(context, 0, media.folder.Path(), Target());

  EXPECT_TRUE(IsValidSystemFolder(Target()));
  EXPECT_EQ(gauges.overall, 100);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_TRUE(asked.empty());
  for (const char* folder : {"Data/Data_0001", "Data/Data_0052", "OruUsers", "Document", "Styles", "Fonts"})
    EXPECT_TRUE(FolderExists(Target() + "/" + folder).Present()) << folder;
  EXPECT_EQ(ReadFileBytes(Target() + "/Ver.Txt"), "172\r\n1.72\r\nDecember 2026\r\n");
  EXPECT_EQ(ReadFileBytes(Target() + "/Estimate.Def").size(), 24u);
  EXPECT_EQ(ReadFileBytes(Target() + "/Nestvals.Len"), "length values");
  EXPECT_EQ(ReadFileBytes(Target() + "/Nestvals.Plt"), "plate values");
  EXPECT_EQ(ReadFileBytes(Target() + "/MkScheme.Def"), "N");
  EXPECT_EQ(ReadFileBytes(Target() + "/Document/UserGuide.Htm"), InstallationMedia::kGuideHtml);
  EXPECT_EQ(ReadFileBytes(Target() + "/Document/main-window.png"), "\x89PNG window");
  EXPECT_EQ(ReadFileBytes(Target() + "/Data/Data_0009/Ww_0001"), "stock list");
  EXPECT_EQ(ReadFileBytes(Target() + "/Data/Data_0019/Directry"), "sample jobs");
  // The main programs live in their folders and the shadow folder only.
  for (const char* program : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32/Oru32.Exe", "Oru64/Oru64.Exe",
                              "Shadow/Oru32/Oru32.Exe", "Shadow/Oru64/Oru64.Exe"})
    EXPECT_TRUE(IsExecutable(Target() + "/" + program)) << program;
  EXPECT_FALSE(Exists(Target() + "/Oru64.Exe"));
  EXPECT_FALSE(Exists(Target() + "/Oru32.Exe"));
  EXPECT_FALSE(Exists(Target() + "/Length.Tmp"));
  EXPECT_FALSE(Exists(Target() + "/MkScheme.Tmp"));
}

TEST_F(SystemFilesInstallationTest, AReinstallationReplacesProgramsAndKeepsTheData) {
  ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
  InstallSystemFiles(context, 0, media.folder.Path(), Target());
  WriteFileBytes(Target() + "/Data/Data_0009/Ww_0001", "the shop's own stock");
  WriteFileBytes(Target() + "/Old.Dll", "older release");
  WriteFileBytes(Target() + "/TempQ7.Prn", "print work");
  WriteFileBytes(Target() + "/Temp3qqq.Prn", "print work");
  WriteFileBytes(Target() + "/Readme.Txt", "edited by the shop");
  const std::string folders = ReadFileBytes(Target() + "/folders.txt");

  answer = TOverwriteAnswer::KeepAll;
  InstallSystemFiles(context, kReinstallationVersion, media.folder.Path(), Target());

  EXPECT_TRUE(IsValidSystemFolder(Target()));
  EXPECT_EQ(ReadFileBytes(Target() + "/Data/Data_0009/Ww_0001"), "the shop's own stock");
  EXPECT_EQ(ReadFileBytes(Target() + "/folders.txt"), folders);
  for (const char* gone : {"Old.Dll", "TempQ7.Prn", "Temp3qqq.Prn"})
    EXPECT_FALSE(Exists(Target() + "/" + gone)) << gone;
  // The programs were deleted first, so only the files that survived that
  // are asked about; keeping all of them keeps the shop's edit.
  EXPECT_EQ(asked, std::vector<std::string>{Target() + "/Readme.Txt"});
  EXPECT_EQ(ReadFileBytes(Target() + "/Readme.Txt"), "edited by the shop");
  EXPECT_TRUE(IsExecutable(Target() + "/Oru.Exe"));
}

// What the installation puts at the root for a moment (the main programs
// before they go into their folders, the templates of the data's defaults)
// is gone when it ends, whether it completes or stops part way: here at the
// shadow folder, where a file stands in the way, and at the first program
// folder.
TEST_F(SystemFilesInstallationTest, AnInstallationLeavesNoTemporaryWhetherItCompletesOrStops) {
  const char* const temporaries[] = {"Oru32.Exe", "Oru64.Exe", "Length.Tmp", "Plate.Tmp", "MkScheme.Tmp"};
  ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
  InstallSystemFiles(context, 0, media.folder.Path(), Target());
  for (const char* blocked : {"", "Shadow", "Oru32"}) {
    SCOPED_TRACE(blocked);
    if (*blocked != '\0') {
      std::filesystem::remove_all(Target() + "/" + blocked);
      WriteFileBytes(Target() + "/" + blocked, "a file where a folder goes");
    }
    answer = TOverwriteAnswer::ReplaceAll;
    if (*blocked == '\0')
      InstallSystemFiles(context, kReinstallationVersion, media.folder.Path(), Target());
    else
      EXPECT_THROW(InstallSystemFiles(context, kReinstallationVersion, media.folder.Path(), Target()),
                   KvError);
    for (const char* temporary : temporaries) EXPECT_FALSE(Exists(Target() + "/" + temporary)) << temporary;
    if (*blocked != '\0') {
      ASSERT_EQ(::unlink((Target() + "/" + blocked).c_str()), 0);
    }
  }
}

// The installer's key only serves a later removal: where its place is full,
// a new installation and one over an installed system (whose record named
// another user) both finish whole, with the new programs, the guide and the
// archives' files in place, and say at the end that the installer is not
// recorded and why; no record is left naming someone else.
TEST_F(SystemFilesInstallationTest, AKeyThatCannotBeKeptIsToldAndTheInstallationFinishesWhole) {
  TempFolder config;
  ScopedEnvironment environment("XDG_CONFIG_HOME", config.Path());
  for (const int installed : {0, kReinstallationVersion}) {
    SCOPED_TRACE(installed);
    std::filesystem::remove_all(Target());
    ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
    if (installed != 0) {
      // Installed by another user, who holds its key.
      InstallSystemFiles(context, 0, media.folder.Path(), Target());
      std::filesystem::remove_all(config / "Morvane/Installations");
      WriteFileBytes(Target() + "/Installer.Txt", "User=bob\r\nKey=0123456789abcdef0123456789abcdef\r\n");
      for (const char* program : {"Oru64/Oru64.Exe", "Shadow/Oru64/Oru64.Exe", "Oru.Exe"})
        WriteFileBytes(Target() + "/" + program, "an older release");
      std::filesystem::remove(Target() + "/Readme.Txt");
      std::filesystem::remove_all(Target() + "/Document");
    }
    messages.Clear();
    messages.AnswerAllWithDefault();
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, ENOSPC, 1 << 30, 0, "/Installations/");
    InstallSystemFiles(context, installed, media.folder.Path(), Target());
    faults.ClearRules();

    EXPECT_TRUE(IsValidSystemFolder(Target()));
    EXPECT_EQ(gauges.overall, 100);
    for (const char* program : {"Oru64/Oru64.Exe", "Shadow/Oru64/Oru64.Exe"})
      EXPECT_EQ(ReadFileBytes(Target() + "/" + program), "program Oru64.Exe") << program;
    EXPECT_EQ(ReadFileBytes(Target() + "/Oru.Exe"), "program Oru.Exe");
    EXPECT_EQ(ReadFileBytes(Target() + "/Readme.Txt"), "read me");
    EXPECT_EQ(ReadFileBytes(Target() + "/Document/UserGuide.Pdf"), "%PDF guide");
    EXPECT_EQ(ReadFileBytes(Target() + "/Ver.Txt"), "172\r\n1.72\r\nDecember 2026\r\n");
    ASSERT_EQ(messages.Texts().size(), 1u);
    const std::string told = messages.Texts()[0];
    EXPECT_EQ(told.rfind("The system in " + Target() +
                             " is installed, but setup could not record you as its installer:",
                         0),
              0u)
        << told;
    EXPECT_NE(told.find(posix::ErrorText(ENOSPC)), std::string::npos) << told;
    EXPECT_FALSE(Exists(Target() + "/Installer.Txt"));
    EXPECT_TRUE(std::filesystem::is_empty(config / "Morvane/Installations"));
  }
}

TEST_F(SystemFilesInstallationTest, ReplaceAllAsksOnceForTheWholeArchive) {
  ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
  WriteFileBytes(Target() + "/Length.Tmp", "stale");
  WriteFileBytes(Target() + "/Plate.Tmp", "stale");
  answer = TOverwriteAnswer::ReplaceAll;
  // Outside the reinstallation the old templates are deleted first, so the
  // question comes from a file the deletion does not cover.
  WriteFileBytes(Target() + "/Readme.Txt", "stale");
  ExtractPrimaryArchive(context, media.folder.Path(), OpenedFolder(Target()));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(ReadFileBytes(Target() + "/Plate.Tmp"), "plate values");
  EXPECT_EQ(ReadFileBytes(Target() + "/Length.Tmp"), "length values");
}

TEST_F(SystemFilesInstallationTest, ADamagedArchiveIsReportedAndTheInstallationGoesOn) {
  ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
  WriteFileBytes(media.folder / "Two.Morvane", "not a zip archive");
  InstallSystemFiles(context, 0, media.folder.Path(), Target());
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind(
                "An error occurred while opening the archive " + media.folder / "Two.Morvane" + ".", 0),
            0u);
  EXPECT_TRUE(IsValidSystemFolder(Target()));
  EXPECT_EQ(gauges.overall, 100);
}

// What the installed-media gate reports of a new installation from media
// whose primary archive is damaged: the archive's own error, as libzip read
// it, and after it the copy of a file that archive holds, which ended the
// installation.
TEST_F(SystemFilesInstallationTest, TheReportOfAnEndedInstallationCarriesTheArchivesError) {
  ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
  const std::string archive = media.folder / "One.Morvane";
  WriteFileBytes(archive, "not a zip archive");
  std::string archiveError;
  try {
    FolderArchiveReader(archive).CheckEntries();
  } catch (const KvError& e) {
    archiveError = e.what();
  }
  ASSERT_FALSE(archiveError.empty());

  const std::string faults = NewInstallationFaults(media.folder.Path(), Target());
  const std::size_t told = faults.find("An error occurred while opening the archive " + archive + ".");
  const std::size_t ended = faults.find("The installation ended on: ");
  ASSERT_NE(told, std::string::npos) << faults;
  ASSERT_NE(ended, std::string::npos) << faults;
  EXPECT_NE(faults.find(archiveError, told), std::string::npos) << faults;
  EXPECT_LT(told, ended) << faults;
  EXPECT_NE(faults.find(Target() + "/Length.Tmp", ended), std::string::npos) << faults;
}

TEST_F(SystemFilesInstallationTest, NothingIsWrittenThroughALinkInTheSystemFolder) {
  ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
  TempFolder elsewhere;
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (Target() + "/Document").c_str()), 0);
  EXPECT_FALSE(DecompressZip(context, "Document.Morvane", media.folder.Path(), Target() + "/Document", true,
                             false, 88));
  EXPECT_FALSE(Exists(elsewhere / "UserGuide.Htm"));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("An error occurred while extracting the contents of archive ", 0), 0u);
  EXPECT_EQ(gauges.overall, 88);

  // A link at a file's name is replaced by the file, never written through.
  ASSERT_EQ(::symlink((elsewhere / "Oru.Exe").c_str(), (Target() + "/Oru.Exe").c_str()), 0);
  messages.Clear();
  EXPECT_TRUE(DecompressZip(context, "One.Morvane", media.folder.Path(), Target(), true, false, 39));
  EXPECT_FALSE(Exists(elsewhere / "Oru.Exe"));
  struct stat st {};
  ASSERT_EQ(::lstat((Target() + "/Oru.Exe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Another member puts a link to a file of theirs at the name of a file the
// installation copies into a folder every member may write (a program
// folder, the shadow copy's program folder, the system folder itself for the
// version file), or renames that folder away and puts a link to a folder of
// theirs at its name while the copy runs: the copy lands in the system's own
// folder or nowhere, never in theirs, and their file keeps its content and
// its rights.
TEST_F(SystemFilesInstallationTest, ACopyTurnsNothingOutwardThroughAMembersLink) {
  const std::string program = ProgramFiles32().front();
  const struct Case {
    const char* name;
    std::string folder;
    std::string file;
    // The copy's step, from which the copy's first open is watched.
    const char* step;
    unsigned mode;
    bool linkAtTheFile;
  } cases[] = {
      {"a link at the program's name", Target() + "/" + kProgramFolder32, program,
       "Copying 32-bit .Exe and .Dll files to subfolders...", 0755, true},
      {"the program folder swapped for a link", Target() + "/" + kProgramFolder32, program,
       "Copying 32-bit .Exe and .Dll files to subfolders...", 0755, false},
      {"a link at the shadow program's name", Target() + "/" + kShadowFolderName + "/" + kProgramFolder32,
       program, "Copying .Exe and .Dll files to shadow folder...", 0755, true},
      {"the shadow program folder swapped for a link",
       Target() + "/" + kShadowFolderName + "/" + kProgramFolder32, program,
       "Copying .Exe and .Dll files to shadow folder...", 0755, false},
      {"a link at the version file's name", Target(), kVersionFileName, "Copying version indicator file...",
       0644, true},
      {"the system folder swapped for a link", Target(), kVersionFileName,
       "Copying version indicator file...", 0644, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Target());
    std::filesystem::remove_all(target / "moved");
    ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
    TempFolder elsewhere;
    const std::string theirs = elsewhere / c.file;
    WriteFileBytes(theirs, "theirs");
    ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
    messages.Clear();
    gauges.statuses.clear();
    posix::FaultInjector faults;
    bool swapped = false;
    if (c.linkAtTheFile) {
      std::filesystem::create_directories(c.folder);
      ASSERT_EQ(::symlink(theirs.c_str(), (c.folder + "/" + c.file).c_str()), 0);
    } else {
      faults.Watch(posix::Call::Open, [&](const std::string& path) {
        if (swapped || gauges.statuses.empty() || gauges.statuses.back() != c.step ||
            path.find(c.file) == std::string::npos || !Exists(c.folder))
          return;
        swapped = true;
        std::filesystem::rename(c.folder, target / "moved");
        std::filesystem::create_directory_symlink(elsewhere.Path(), c.folder);
      });
    }
    std::vector<std::string> told;
    try {
      InstallSystemFiles(context, 0, media.folder.Path(), Target());
    } catch (const KvError& e) {
      // A copy that stops may end the installation, saying why.
      told.push_back(e.what());
    }
    for (const std::string& text : messages.Texts()) told.push_back(text);

    EXPECT_EQ(ReadFileBytes(theirs), "theirs");
    struct stat st {};
    ASSERT_EQ(::lstat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (c.linkAtTheFile) {
      ASSERT_EQ(::lstat((c.folder + "/" + c.file).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    } else {
      ASSERT_TRUE(swapped);
      // Nothing else of the installation reaches the link: the run stops.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.Path()),
                              std::filesystem::directory_iterator()),
                1);
      const std::string stopped = c.folder == Target()
                                      ? "Kelvatro has not been installed: the system folder " + Target() +
                                            " was moved or replaced while setup installed into it."
                                      : "is no longer the one the copy opened";
      EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const std::string& text) {
        return text.find(stopped) != std::string::npos;
      })) << ::testing::PrintToString(told);
    }
  }
}

// The cases of the test below in slices of every fourth, each slice a test
// of its own that ctest runs beside the others (tests/CMakeLists.txt names
// them): one installation after another they took minutes under the
// sanitizers.
constexpr std::size_t kSwapSlices = 4;

class SystemFilesInstallationSwaps : public SystemFilesInstallationTest,
                                     public ::testing::WithParamInterface<std::size_t> {};

// Another member renames the system folder away, or its folder of data
// folders, or one data folder, and puts a link to a folder of theirs at its
// name at each step of a new installation or of an upgrade of a release-12.0
// system, amid the data tree's making, an upgrade's conversions or an
// archive's entries: no step after it writes, copies, deletes or grants
// anything there, and the installation stops, saying which folder was moved
// (the system folder: where it lies now, with what was installed so far in
// it).
TEST_P(SystemFilesInstallationSwaps, AFolderSwappedForALinkAtAnyStepTurnsNothingOutward) {
  const struct Case {
    const char* label;
    // The swap comes at the first open once this status is shown, or, when
    // entry is given, at the first open or look of that name (an archive's
    // entry, a data folder).
    const char* status;
    const char* entry;
    // The folder swapped, below the system folder; empty: the system folder.
    std::string swapped;
    // The data version of the system installed over: 0 none.
    int version = 0;
  } cases[] = {
      {"removing old programs", "Removing old Oru systems, if any were detected...", nullptr, ""},
      {"making the folder of data folders", "Creating outermost data folder...", nullptr, ""},
      {"writing the folder list", "Creating initial folder directory file...", nullptr, ""},
      {"writing the price units", "Creating initial estimating values file...", nullptr, ""},
      {"amid the data folders", nullptr, "Data_0008", ""},
      {"the folder of data folders amid the data folders", nullptr, "Data_0008", "Data"},
      {"a data folder as it is made", nullptr, "Data_0008", "Data/Data_0008"},
      {"amid the primary archive", nullptr, "Plate.Tmp", ""},
      {"copying the nesting templates", "Copying Nesting Module files...", nullptr, ""},
      {"amid the nesting templates", nullptr, "Nestvals.Len", ""},
      {"copying the piece-mark scheme template", "Copying piece mark scheme file...", nullptr, ""},
      {"deleting temporary files", "Deleting temporary files...", nullptr, ""},
      {"copying the version file", "Copying version indicator file...", nullptr, ""},
      {"amid the secondary archive", nullptr, "Readme.Txt", ""},
      {"amid the guide's archive", nullptr, "UserGuide.Pdf", ""},
      {"amid the samples", nullptr, "Ww_0001", ""},
      {"copying the 32-bit programs", "Copying 32-bit .Exe and .Dll files to subfolders...", nullptr, ""},
      {"copying the 64-bit programs", "Copying 64-bit .Exe and .Dll files to subfolders...", nullptr, ""},
      {"copying the shadow programs", "Copying .Exe and .Dll files to shadow folder...", nullptr, ""},
      {"deleting the temporary programs", "Deleting temporary .Exe files...", nullptr, ""},
      {"reorganising an old system", "Reorganizing data into the new system's format...", nullptr, "", 120},
      {"the folder of data folders amid the reorganisation", nullptr, "Data_0008", "Data", 120},
      {"a data folder as the reorganisation makes it", nullptr, "Data_0009", "Data/Data_0009", 120},
      {"upgrading the folder list", "Upgrading Folders.Txt to new file structure...", nullptr, "", 120},
      {"amid an old data folder's conversion", nullptr, "Types_0001", "", 120},
      {"upgrading the nesting values and grades", "Updating system-wide nesting values and default grades...",
       nullptr, "", 120},
      {"upgrading the price units", "Updating estimating price units file...", nullptr, "", 120},
      {"moving the old users' settings aside", nullptr, "OruUsers", "", 120},
  };
  // Files of theirs named as the installation's are, each with a content of
  // its own, which a step that went through the link would delete, replace
  // or copy over another; a folder of theirs wherever the installation makes
  // or fills one (an upgrade's staging copy of an old folder included).
  const std::vector<std::string> theirFiles = {"/Data/Data_0008/Directry",
                                               "/Data/Data_0001.Upgrading/Data/Data_0001/TypesA",
                                               "/Data_0008/Directry",
                                               "/Data_0009/Directry",
                                               "/Data_0009/Ww_0001",
                                               "/Directry",
                                               "/Estimate.Def",
                                               "/Installer.Txt",
                                               "/Length.Tmp",
                                               "/MkScheme.Def",
                                               "/MkScheme.Tmp",
                                               "/Nestvals.Len",
                                               "/Oru.Exe",
                                               "/OruUsers/Theirs.Ini",
                                               "/Temp1qqq.Prn",
                                               "/Ver.Txt",
                                               "/folders.txt"};
  // Each of its own content, and where an upgrade converts the file, of the
  // old layout's size (price units of the old numbering, a folder list of
  // 52 old names, length-nesting values of before 12.5): an upgrade that
  // reached it would convert it.
  const auto theirContent = [](const std::string& name) {
    if (name == "/folders.txt") return OldJobListBytes({{1, "Theirs"}});
    std::string content = "theirs" + name;
    if (name == "/Estimate.Def") content.resize(22, '!');
    if (name == "/Nestvals.Len") content.resize(235, '\x01');
    return content;
  };
  std::vector<std::string> theirs;
  for (const std::string& name : theirFiles)
    for (std::size_t slash = name.find('/', 1);; slash = name.find('/', slash + 1)) {
      theirs.push_back(name.substr(0, slash));
      if (slash == std::string::npos) break;
    }
  std::sort(theirs.begin(), theirs.end());
  theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
  for (std::size_t k = GetParam(); k < std::size(cases); k += kSwapSlices) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(Target());
    std::filesystem::remove_all(target / "moved");
    ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
    const std::string swapped = c.swapped.empty() ? Target() : Target() + "/" + c.swapped;
    TempFolder elsewhere;
    for (const std::string& name : theirFiles) {
      std::filesystem::create_directories(std::filesystem::path(elsewhere.Path() + name).parent_path());
      WriteFileBytes(elsewhere.Path() + name, theirContent(name));
    }
    if (c.version == 120) LayOutVersion120System(Target());
    messages.Clear();
    gauges.statuses.clear();
    posix::FaultInjector faults;
    bool swap = false;
    const auto swapAtItsStep = [&](const std::string& path) {
      if (swap) return;
      // The entry's name as the extraction opens it, or its path.
      if (c.entry != nullptr ? std::filesystem::path(path).filename() != c.entry
                             : gauges.statuses.empty() || gauges.statuses.back() != c.status)
        return;
      struct stat st {};
      if (::lstat(swapped.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
      swap = true;
      std::filesystem::rename(swapped, target / "moved");
      std::filesystem::create_directory_symlink(elsewhere.Path(), swapped);
    };
    // The first open or look of the step: some steps only look.
    for (const posix::Call call : {posix::Call::Open, posix::Call::Status, posix::Call::ListDirectory})
      faults.Watch(call, swapAtItsStep);
    std::string told;
    try {
      InstallSystemFiles(context, c.version, media.folder.Path(), Target());
    } catch (const KvError& e) {
      told = e.what();
    }
    faults.ClearRules();
    EXPECT_TRUE(swap);
    if (!swap) continue;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(elsewhere.Path()))
      left.push_back(entry.path().string().substr(elsewhere.Path().size()));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, theirs);
    for (const std::string& name : theirFiles) {
      const std::string path = elsewhere.Path() + name;
      EXPECT_EQ(std::filesystem::is_regular_file(path) ? ReadFileBytes(path) : "(gone)", theirContent(name))
          << name;
    }
    if (c.swapped.empty()) {
      EXPECT_NE(
          told.find("Kelvatro has not been installed: the system folder " + Target() +
                    " was moved or replaced while setup installed into it.  Setup stopped there and wrote "
                    "nothing outside the folder it had opened.  That folder now lies at " +
                    (target / "moved") + ", with what setup had installed into it so far."),
          std::string::npos)
          << told;
      // What it installed so far, and none of its temporaries.
      EXPECT_FALSE(Exists(target / "moved/Oru32.Exe"));
      EXPECT_FALSE(Exists(target / "moved/Length.Tmp"));
    } else {
      EXPECT_EQ(told.rfind("Kelvatro has not been installed completely: ", 0), 0u) << told;
      // The folder swapped, or one the run opened beneath it.
      EXPECT_NE(told.find("The folder " + swapped), std::string::npos) << told;
      // Moved after its opening, or a link met at its name before it.
      EXPECT_TRUE(told.find(" is no longer the one ") != std::string::npos ||
                  told.find(" could not be opened: a link stands at its name") != std::string::npos)
          << told;
      EXPECT_FALSE(Exists(Target() + "/Oru32.Exe"));
      EXPECT_FALSE(Exists(Target() + "/Length.Tmp"));
    }
    EXPECT_TRUE(Exists(target / "moved"));
  }
}

std::string SliceName(const ::testing::TestParamInfo<std::size_t>& info) {
  const char* const names[] = {"First", "Second", "Third", "Fourth"};
  static_assert(std::size(names) == kSwapSlices);
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryStep, SystemFilesInstallationSwaps,
                         ::testing::Range<std::size_t>(0, kSwapSlices), SliceName);

}  // namespace
}  // namespace kv::test
