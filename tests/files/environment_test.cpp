#include "files/environment.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shared/kv_error.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;

void WriteExecutable(const std::string& path, const std::string& text) {
  test::WriteFileBytes(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

// Uses lstat, so a link is judged by its own mode and not by its target's. A failed look gives
// 0xFFFF, which the 07777 mask can never produce, so a missing path cannot pass for a mode such as
// 0700.
unsigned ModeOf(const std::string& path) {
  struct stat s {};
  return lstat(path.c_str(), &s) == 0 ? (s.st_mode & 07777) : 0xFFFF;
}

TEST(Environment, UserNameComesFromThePasswordDatabase) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(WindowsUserName(), entry->pw_name);
  EXPECT_EQ(UserIsAdministrator(), geteuid() == 0);
}

TEST(Environment, SpecialFoldersFollowTheXdgRules) {
  test::TempFolder home;
  test::TempFolder config;
  ScopedEnvironment environment;
  // HOME is given with a trailing slash while the expected paths have none, so the slash must be
  // dropped before a subfolder is joined on.
  environment.Set("HOME", home.Path() + "/").Set("XDG_CONFIG_HOME", config.Path());

  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderProfile, false), home.Path());
  // Documents: the home folder until a Documents folder exists.
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDocuments, false), home.Path());
  fs::create_directory(home / "Documents");
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDocuments, false), home.Path() + "/Documents");
  // Without user-dirs.dirs the desktop is $HOME/Desktop, made only when asked.
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDesktop, false), home.Path() + "/Desktop");
  EXPECT_FALSE(fs::exists(home / "Desktop"));
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDesktop, true), home.Path() + "/Desktop");
  EXPECT_TRUE(fs::is_directory(home / "Desktop"));

  // Both entries need $HOME replaced, and the desktop entry also has a space to keep and a final
  // slash to drop. The file is rewritten twice further down, and each lookup must follow its
  // current text.
  test::WriteFileBytes(config / "user-dirs.dirs",
                       "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Schreib tisch/\"\n");
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDesktop, false), home.Path() + "/Schreib tisch");
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDocuments, false), home.Path() + "/Dokumente");
  test::WriteFileBytes(config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDesktop, false), "/srv/desk");
  // A relative entry is not a folder the rules allow: the default applies.
  test::WriteFileBytes(config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"desk\"\n");
  EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderDesktop, false), home.Path() + "/Desktop");

  try {
    // 26 is 1A in hex, which the message shows padded to four digits.
    GetSpecialFolderPath(26, false);
    ADD_FAILURE() << "an unknown special folder was given a path";
  } catch (const KvError& e) {
    EXPECT_STREQ(
        e.what(),
        "The ShGetFolderPath function could not determine the special Windows folder corresponding to "
        "CSIDL constant 26 (hex 001A).");
  }
}

TEST(Environment, UserTempFolderIsPrivate) {
  test::TempFolder cache;
  ScopedEnvironment environment;
  environment.Set("XDG_CACHE_HOME", cache.Path());
  const std::string expected = cache.Path() + "/kelvatro/temp";
  EXPECT_EQ(GetUserTempFolder(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
  EXPECT_EQ(GetWindowsTempFolder(), expected);

  // A folder left open to others is closed again.
  fs::permissions(expected, fs::perms::all);
  EXPECT_EQ(GetUserTempFolder(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);

  // A link planted in its place is refused, and its target is left alone.
  test::TempFolder elsewhere;
  fs::permissions(elsewhere.Path(), fs::perms::all);
  // fs::remove takes only an empty folder, so this step also relies on GetUserTempFolder leaving
  // nothing inside. The name must be free before the link can be made.
  fs::remove(expected);
  fs::create_directory_symlink(elsewhere.Path(), expected);
  // The refusal comes back as the text ERROR and not as an exception, so a caller has to compare
  // the result before using it as a path.
  EXPECT_EQ(GetUserTempFolder(), "ERROR");
  EXPECT_EQ(ModeOf(elsewhere.Path()), 0777u);
}

TEST(Environment, OperatingSystemValuesComeFromTheKernel) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const std::string release = names.release;
  std::uint8_t platform = 0;
  // The build starts at -1 so that the check for at least 0 fails if the call leaves it unset.
  std::int32_t major = 0, minor = 0, build = -1;
  std::string servicePack;
  ReadOperatingSystemVersion(platform, major, minor, build, servicePack);
  EXPECT_EQ(platform, 3);
  // rfind with position 0 tests for a prefix: a release starting with 6.8 must give major 6 and
  // minor 8.
  EXPECT_EQ(release.rfind(std::to_string(major) + "." + std::to_string(minor), 0), 0u) << release;
  EXPECT_GE(major, 3);
  EXPECT_GE(build, 0);
  EXPECT_LE(build, 0xFFFF);
  EXPECT_EQ(servicePack, std::string(names.version).substr(0, 128));
  InitializeOperatingSystemValues();
  EXPECT_EQ(OperatingSystemMajorVersion, major);
  EXPECT_EQ(OperatingSystemMinorVersion, minor);
  EXPECT_EQ(IsRunningOn64BitWindows(), std::string(names.machine).find("64") != std::string::npos);
}

// Gives each test its own MIME database, desktop entries and programs under root_. The constructor
// writes the files first and then points the XDG variables and PATH at them.
class AssociationTest : public ::testing::Test {
 protected:
  AssociationTest() {
    fs::create_directories(root_ / "data/mime");
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "bin");
    // Each line holds a weight, a type and a pattern. The cs flag on the last one makes its
    // pattern case-sensitive, while the others match in either case.
    test::WriteFileBytes(root_ / "data/mime/globs2",
                         "# generated\n50:application/x-kvtest:*.kvt\n50:application/x-kvother:*.kvo\n"
                         "60:application/x-kvcase:*.KvC:cs\n");
    // An Exec line of another group stands first, so a reader that takes the first Exec it meets
    // would answer with the wrong program.
    test::WriteFileBytes(
        root_ / "data/applications/kvviewer.desktop",
        "[Desktop Action New]\nExec=wrong\n[Desktop Entry]\nName=Viewer\nExec=kvviewer %f\n");
    test::WriteFileBytes(root_ / "data/applications/kvcase.desktop",
                         "[Desktop Entry]\nExec=\"" + root_.Path() + "/bin/kv case\" %u\n");
    WriteExecutable(root_ / "bin/kvviewer", "#!/bin/sh\nexit 0\n");
    WriteExecutable(root_ / "bin/kv case", "#!/bin/sh\nexit 0\n");
    // Records its arguments, one per line, and answers for two types only.
    WriteExecutable(root_ / "bin/xdg-mime",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + root_.Path() +
                        "/calls'; done\n"
                        "case \"$3\" in application/x-kvtest) echo kvviewer.desktop;; "
                        "application/x-kvcase) echo kvcase.desktop;; esac\nexit 0\n");
    // The stub folder comes first in PATH, so its xdg-mime is found before an installed one.
    // XDG_DATA_DIRS names a folder that is not there, which keeps the system's own MIME data out
    // of the results.
    environment_.Set("XDG_DATA_HOME", root_ / "data")
        .Set("XDG_DATA_DIRS", root_ / "nothing")
        .Set("PATH", root_.Path() + "/bin:/usr/bin:/bin");
  }
  test::TempFolder root_;
  ScopedEnvironment environment_;
};

TEST_F(AssociationTest, FindsTheProgramThroughXdgMime) {
  const std::string viewer = root_ / "bin/kvviewer";
  EXPECT_EQ(AssociatedProgramForExtension("kvt"), viewer);
  EXPECT_EQ(AssociatedProgramForExtension(".kvt"), viewer);
  EXPECT_EQ(AssociatedProgramForExtension("KVT"), viewer);
  // The stub appends its arguments, so three lookups leave three groups of lines, and all three
  // spellings led to the same type. This is read before the KvC lookup, which would add a group of
  // its own.
  EXPECT_EQ(test::ReadFileBytes(root_ / "calls"),
            "query\ndefault\napplication/x-kvtest\n"
            "query\ndefault\napplication/x-kvtest\n"
            "query\ndefault\napplication/x-kvtest\n");
  EXPECT_EQ(AssociatedProgramForExtension("KvC"), root_ / "bin/kv case");
  EXPECT_EQ(AssociatedProgramForExtension("kvc"), "");  // that glob is case-sensitive
}

TEST_F(AssociationTest, NoAssociationGivesAnEmptyText) {
  EXPECT_EQ(AssociatedProgramForExtension("kvo"), "");     // xdg-mime knows no program
  EXPECT_EQ(AssociatedProgramForExtension("zzqqxx"), "");  // no MIME type at all
  EXPECT_EQ(AssociatedProgramForExtension(""), "");
  // The desktop entry stays and xdg-mime still names it; only the program its Exec line asks for
  // is missing.
  fs::remove(root_ / "bin/kvviewer");
  EXPECT_EQ(AssociatedProgramForExtension("kvt"), "");  // the program is gone
  fs::remove(root_ / "bin/xdg-mime");
  environment_.Set("PATH", root_ / "bin");
  EXPECT_EQ(AssociatedProgramForExtension("kvc"), "");  // no xdg-mime
}

}  // namespace
}  // namespace kv
