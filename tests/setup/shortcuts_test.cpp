// The desktop and menu entries setup makes, where the uninstaller looks
// for them.
#include "setup/shortcuts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shared/desktop_entries.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(Shortcuts, TheEntryTextQuotesThePathAndEscapesFieldCodes) {
  EXPECT_EQ(DesktopEntryText("/srv/shop data/Morvane/Oru.Exe", "Kelvatro", "Steel lists",
                             "/srv/shop data/Morvane/Document/Kelvatro.svg"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Kelvatro\nComment=Steel lists\n"
            "Icon=/srv/shop data/Morvane/Document/Kelvatro.svg\n"
            "Exec=\"/srv/shop data/Morvane/Oru.Exe\"\nPath=/srv/shop data/Morvane\nTerminal=false\n"
            "Categories=Office;\n");
  EXPECT_EQ(DesktopEntryText("/srv/100% \"$x`\\/Oru.Exe", "Shop \xE9", "Caf\xE9\nline", "/srv/\\icon.svg"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Shop \xC3\xA9\nComment=Caf\xC3\xA9\\nline\n"
            "Icon=/srv/\\\\icon.svg\n"
            "Exec=\"/srv/100%% \\\"\\$x\\`\\\\/Oru.Exe\"\nPath=/srv/100% \"$x`\\\\\nTerminal=false\n"
            "Categories=Office;\n");
}

TEST(Shortcuts, InstallingMakesTheThreeEntriesAndReplacesThemByName) {
  TempFolder home;
  ScopedEnvironment environment;
  environment.Set("HOME", home.Path())
      .Set("XDG_DATA_HOME", home / "data")
      .Set("XDG_CONFIG_HOME", home / "config");
  CreateSystemShortcuts("/srv/shop data/Morvane", "Kelvatro", true, true);
  const std::string desktop = DesktopShortcutPath("Kelvatro");
  const std::string menu = MenuShortcutPath("Kelvatro", "Kelvatro");
  const std::string uninstall = MenuShortcutPath("Kelvatro", "Uninstall");
  EXPECT_EQ(desktop, home / "Desktop/Kelvatro.desktop");
  for (const std::string& entry : {desktop, menu, uninstall}) {
    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0) << entry;
    EXPECT_EQ(st.st_mode & 0777, 0755u) << entry;
  }
  EXPECT_NE(ReadFileBytes(uninstall).find("Exec=\"/srv/shop data/Morvane/Remove.Exe\""), std::string::npos);
  EXPECT_NE(ReadFileBytes(menu).find("Exec=\"/srv/shop data/Morvane/Oru.Exe\""), std::string::npos);
  // Each carries the system's own icon and files itself under Office.
  for (const std::string& entry : {desktop, menu, uninstall}) {
    EXPECT_NE(ReadFileBytes(entry).find("\nIcon=/srv/shop data/Morvane/Document/Kelvatro.svg\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(ReadFileBytes(entry).find("\nCategories=Office;\n"), std::string::npos) << entry;
  }

  // Again under a new name: the new entries come, the old ones stay.
  CreateSystemShortcuts("/srv/Morvane", "Shop", false, true);
  EXPECT_NE(ReadFileBytes(DesktopShortcutPath("Shop")).find("Exec=\"/srv/Morvane/Oru.Exe\""),
            std::string::npos);
  EXPECT_NE(ReadFileBytes(desktop).find("shop data"), std::string::npos);
  // A name that would leave its folder makes nothing.
  EXPECT_FALSE(CreateDesktopShortcut("[Desktop Entry]\n", "../escape"));
}

}  // namespace
}  // namespace kv::test
