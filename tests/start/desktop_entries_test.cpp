// Where the desktop and menu entries live, from the user's XDG settings.
#include "start/desktop_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

struct EntryCase {
  const char* name;
  std::optional<std::string> dataHome;  // relative to the test's home, or unset
  std::string userDirsLine;             // the desktop line of user-dirs.dirs, or none
  std::string desktop;                  // expected, relative to home
  std::string applications;             // expected, relative to home
};

TEST(DesktopEntriesTest, TheEntriesFollowTheUsersXdgFolders) {
  const EntryCase cases[] = {
      {"defaults", std::nullopt, "", "/Desktop", "/.local/share/applications"},
      {"data home set", std::string("/data"), "", "/Desktop", "/data/applications"},
      {"desktop under home", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", "/Schreibtisch",
       "/.local/share/applications"},
      {"desktop with blanks", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/My Desktop\"", "/My Desktop",
       "/.local/share/applications"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    mkdir((home / "config").c_str(), 0700);
    if (!c.userDirsLine.empty())
      WriteFileBytes(home / "config/user-dirs.dirs", "# comment\n" + c.userDirsLine + "\n");
    ScopedEnvironment environment;
    environment.Set("HOME", home.Path()).Set("XDG_CONFIG_HOME", home / "config");
    environment.Set("XDG_DATA_HOME",
                    c.dataHome ? std::optional<std::string>(home.Path() + *c.dataHome) : std::nullopt);

    EXPECT_EQ(DesktopShortcutPath(kDefaultShortcutName), home.Path() + c.desktop + "/Kelvatro.desktop");
    EXPECT_EQ(MenuGroupFolderPath(kMenuGroupName), home.Path() + c.applications + "/Kelvatro");
    EXPECT_EQ(MenuShortcutPath(kMenuGroupName, kUninstallShortcutName),
              home.Path() + c.applications + "/Kelvatro/Uninstall.desktop");
    // The menu group: entries beside the others, its name in the data
    // home's desktop-directories, its menu in the config home.
    const std::string dataHome = home.Path() + c.dataHome.value_or("/.local/share");
    EXPECT_EQ(MenuGroupFilePaths(),
              (std::vector<std::string>{home.Path() + c.applications + "/kelvatro-kelvatro.desktop",
                                        home.Path() + c.applications + "/kelvatro-uninstall.desktop",
                                        dataHome + "/desktop-directories/kelvatro-kelvatro.directory",
                                        home / "config/menus/applications-merged/kelvatro-kelvatro.menu"}));
  }
}

TEST(DesktopEntriesTest, ANameThatCouldLeaveItsFolderGivesNoPath) {
  TempFolder home;
  ScopedEnvironment environment("HOME", home.Path());
  for (const std::string name : {"", ".", "..", "../Kelvatro", "a/b", "tab\there"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DesktopShortcutPath(name), "");
    EXPECT_EQ(MenuGroupFolderPath(name), "");
    EXPECT_EQ(MenuShortcutPath(kMenuGroupName, name), "");
    EXPECT_EQ(MenuShortcutPath(name, kDefaultShortcutName), "");
  }
  // A name with blanks and dots is a name like any other.
  EXPECT_EQ(DesktopShortcutPath("Kelvatro 1.72"), home.Path() + "/Desktop/Kelvatro 1.72.desktop");
}

}  // namespace
}  // namespace kv::test
