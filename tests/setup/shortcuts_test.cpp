// The desktop entry and the menu group setup makes, where the desktop and
// the uninstaller look for them.
#include "setup/shortcuts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "setup/install_command.h"
#include "start/desktop_entries.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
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

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> EntryKeys(const std::string& path) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(ReadFileBytes(path));
  std::string line;
  bool inGroup = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[') inGroup = line == "[Desktop Entry]";
    const std::size_t equals = line.find('=');
    if (inGroup && equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// One submenu of a merged menu file, as a desktop reads it.
struct MergedSubmenu {
  std::string parent, name, directory;
  std::vector<std::string> filenames, categories;
};

std::vector<MergedSubmenu> ReadMergedMenu(const std::string& path) {
  QXmlStreamReader xml(QByteArray::fromStdString(ReadFileBytes(path)));
  std::vector<std::string> names;  // of the enclosing menus
  std::vector<MergedSubmenu> submenus;
  std::vector<std::string> elements;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const std::string element = xml.name().toString().toStdString();
      if (element == "Menu") {
        submenus.push_back({names.empty() ? "" : names.back(), "", "", {}, {}});
        names.emplace_back();
      }
      elements.push_back(element);
    } else if (xml.isEndElement()) {
      elements.pop_back();
      if (xml.name() == QLatin1String("Menu")) names.pop_back();
    } else if (xml.isCharacters() && !xml.isWhitespace() && !elements.empty()) {
      const std::string text = xml.text().toString().trimmed().toStdString();
      MergedSubmenu& menu = submenus.back();
      const std::string& element = elements.back();
      if (element == "Name") {
        names.back() = text;
        menu.name = text;
      }
      if (element == "Directory") menu.directory = text;
      if (element == "Filename") menu.filenames.push_back(text);
      if (element == "Category") menu.categories.push_back(text);
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return submenus;
}

// The document type the file declares: name, public and system identifier.
std::vector<std::string> DocumentTypeOf(const std::string& path) {
  QXmlStreamReader xml(QByteArray::fromStdString(ReadFileBytes(path)));
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::DTD)
      return {xml.dtdName().toString().toStdString(), xml.dtdPublicId().toString().toStdString(),
              xml.dtdSystemId().toString().toStdString()};
    if (xml.isStartElement()) break;
  }
  return {};
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(entry.path().string());
  return files;
}

// The desktop reads the menu group this way: the
// merged menu file adds a submenu to the applications menu, named by its
// .directory file, holding the entries whose desktop file IDs it includes;
// an entry's ID is its path below an applications folder. No entry is
// filed by category, so none shows bare among the Office programs, and an
// earlier release's group folder is gone.
// With ~/.config no folder (nor one the user may write), the merged menu
// file, which holds the group and so its "Uninstall" entry, cannot be made:
// it is returned with the reason, every other file is made, and the
// installation's end names it.
TEST(Shortcuts, WhatCannotBeMadeIsReturnedWithWhyAndTheEndOfTheInstallationSaysIt) {
  TempFolder home;
  ScopedEnvironment environment;
  environment.Set("HOME", home.Path())
      .Set("XDG_DATA_HOME", home / "data")
      .Set("XDG_CONFIG_HOME", home / "config");
  FakeSleeper sleeper;
  WriteFileBytes(home / "config", "not a folder");
  const std::vector<TEntryNotMade> notMade = CreateSystemShortcuts("/srv/Morvane", "Kelvatro", true, true);
  const std::string merged = MergedMenusFolderPath() + "/" + kMergedMenuFileName;
  ASSERT_EQ(notMade.size(), 1u);
  EXPECT_EQ(notMade[0].Path, merged);
  EXPECT_NE(notMade[0].Why, "");
  for (const std::string& made :
       {DesktopShortcutPath("Kelvatro"), ApplicationsFolderPath() + "/" + kMenuUninstallEntryFileName})
    EXPECT_TRUE(std::filesystem::exists(made)) << made;

  TInstallOutcome outcome;
  outcome.Complete = true;
  outcome.EntriesNotMade = notMade;
  EXPECT_EQ(
      InstallationEndText(TInstallationTypes::Full, "/srv/Morvane", outcome),
      "Installation is complete!  Kelvatro is installed in /srv/Morvane.  Setup could not make " + merged +
          " (" + notMade[0].Why +
          "), so your menu or desktop lacks what it starts: once that folder is writable to you, install "
          "again.");
  EXPECT_TRUE(CreateSystemShortcuts("/srv/Morvane", "Kelvatro", false, true).empty());
}

TEST(Shortcuts, TheMenuGroupIsASubmenuHoldingTheProgramAndUninstall) {
  TempFolder home;
  ScopedEnvironment environment;
  environment.Set("HOME", home.Path())
      .Set("XDG_DATA_HOME", home / "data")
      .Set("XDG_CONFIG_HOME", home / "config");
  // What an earlier release made, with another program's entry beside it.
  const std::string old = home / "data/applications/Kelvatro";
  std::filesystem::create_directories(old);
  for (const char* entry : {"Kelvatro.desktop", "Uninstall.desktop"})
    WriteFileBytes(old + "/" + entry, "[Desktop Entry]\nName=x\nCategories=Office;\n");
  WriteFileBytes(home / "data/applications/other.desktop", "[Desktop Entry]\nCategories=Office;\n");

  CreateSystemShortcuts("/srv/shop data/Morvane", "Kelvatro", true, false);

  const std::vector<std::string> merged = FilesUnder(home / "config/menus/applications-merged");
  ASSERT_EQ(merged.size(), 1u);
  // Loaders tell the format's version by the declared document type.
  EXPECT_EQ(DocumentTypeOf(merged[0]),
            (std::vector<std::string>{"Menu", "-//freedesktop//DTD Menu 1.0//EN",
                                      "http://www.freedesktop.org/standards/menu-sp"
                                      "ec/menu-1.0.dtd"}));
  const std::vector<MergedSubmenu> menus = ReadMergedMenu(merged[0]);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].name, "Applications");
  EXPECT_EQ(menus[0].parent, "");
  const MergedSubmenu& group = menus[1];
  EXPECT_EQ(group.parent, "Applications");
  EXPECT_TRUE(group.categories.empty());
  const std::map<std::string, std::string> directory =
      EntryKeys(home / "data/desktop-directories" + "/" + group.directory);
  EXPECT_EQ(directory.count("Type") ? directory.at("Type") : "", "Directory");
  EXPECT_EQ(directory.count("Name") ? directory.at("Name") : "", "Kelvatro");
  EXPECT_EQ(directory.count("Icon") ? directory.at("Icon") : "",
            "/srv/shop data/Morvane/Document/Kelvatro.svg");

  std::map<std::string, std::string> execByName;
  for (const std::string& id : group.filenames) {
    // A desktop file ID without "-" subfolders: the file lies at the top.
    const std::string path = home / "data/applications" + "/" + id;
    ASSERT_TRUE(std::filesystem::exists(path)) << id;
    const std::map<std::string, std::string> keys = EntryKeys(path);
    execByName[keys.at("Name")] = keys.at("Exec");
    EXPECT_EQ(keys.count("Categories"), 0u) << id;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << id;
  }
  EXPECT_EQ(execByName,
            (std::map<std::string, std::string>{{"Kelvatro", "\"/srv/shop data/Morvane/Oru.Exe\""},
                                                {"Uninstall", "\"/srv/shop data/Morvane/Remove.Exe\""}}));
  // Nothing of the system is filed among Office, or anywhere by category.
  for (const std::string& entry : FilesUnder(home / "data/applications")) {
    if (entry == home / "data/applications/other.desktop") continue;
    EXPECT_EQ(EntryKeys(entry).count("Categories"), 0u) << entry;
  }
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_TRUE(std::filesystem::exists(home / "data/applications/other.desktop"));
  EXPECT_FALSE(std::filesystem::exists(home / "Desktop/Kelvatro.desktop"));

  // Installed again under another name: the group's program entry is the
  // same file, with the new name.
  CreateSystemShortcuts("/srv/Morvane", "Shop", true, false);
  EXPECT_EQ(FilesUnder(home / "data/applications").size(), 3u);
  EXPECT_EQ(EntryKeys(home / "data/applications" + "/" + kMenuProgramEntryFileName).at("Name"), "Shop");
}

// A desktop's menu parser (python3's xdg.Menu, Debian's python3-xdg), run
// on the files setup writes in a temporary XDG tree: the applications menu
// of that tree merges the file in, and the parser's menu shows the group as
// a submenu named and drawn by its .directory file, holding the program and
// Uninstall entries and nothing else.
constexpr const char* kMenuParserScript = R"(
import xdg.Menu
def show(menu):
    for entry in menu.getEntries():
        if isinstance(entry, xdg.Menu.Menu):
            directory = entry.Directory.DesktopEntry if entry.Directory else None
            print('\t'.join(['menu', menu.Name, entry.Name, directory.getName() if directory else '',
                             directory.getIcon() if directory else '']))
            show(entry)
        elif isinstance(entry, xdg.Menu.MenuEntry):
            print('\t'.join(['entry', menu.Name, entry.DesktopFileID, entry.DesktopEntry.getName(),
                             entry.DesktopEntry.getExec()]))
show(xdg.Menu.parse())
)";

// Debian's python3 first: python3-xdg installs for it alone.
std::string InterpreterWithMenuParser(std::string& tried) {
  std::vector<QString> candidates = {QStringLiteral("/usr/bin/python3")};
  const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (!onPath.isEmpty()) candidates.push_back(onPath);
  for (const QString& python : candidates) {
    if (!std::filesystem::exists(python.toStdString())) continue;
    QProcess probe;
    probe.start(python, {QStringLiteral("-I"), QStringLiteral("-c"), QStringLiteral("import xdg.Menu")});
    if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
      return python.toStdString();
    tried += (tried.empty() ? "" : ", ") + python.toStdString();
  }
  return {};
}

TEST(Shortcuts, ADesktopMenuParserShowsTheGroupAsASubmenu) {
  std::string tried;
  const std::string python = InterpreterWithMenuParser(tried);
  if (python.empty()) {
    const std::string why =
        "no python3 with xdg.Menu (Debian package python3-xdg; scripts/deps installs it)" +
        (tried.empty() ? std::string() : "; tried " + tried);
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  }
  TempFolder home;
  ScopedEnvironment environment;
  environment.Set("HOME", home.Path())
      .Set("XDG_DATA_HOME", home / "data")
      .Set("XDG_CONFIG_HOME", home / "config")
      .Set("XDG_DATA_DIRS", home / "system-data")
      .Set("XDG_CONFIG_DIRS", home / "system-config")
      .Set("XDG_MENU_PREFIX", std::nullopt);
  // The system's applications menu, as a desktop ships it: the default
  // folders, and the merged files of every user.
  std::filesystem::create_directories(home / "system-config/menus");
  std::filesystem::create_directories(home / "system-data/applications");
  WriteFileBytes(home / "system-config/menus/applications.menu",
                 std::string(kMenuDocumentType) +
                     "<Menu>\n  <Name>Applications</Name>\n  <DefaultAppDirs/>\n  <DefaultDirectoryDirs/>\n"
                     "  <DefaultMergeDirs/>\n  <Include><Category>Office</Category></Include>\n</Menu>\n");
  WriteFileBytes(home / "system-data/applications/office.desktop",
                 "[Desktop Entry]\nType=Application\nName=Office\nExec=office\nCategories=Office;\n");

  CreateSystemShortcuts("/srv/shop data/Morvane", "Kelvatro", true, false);

  QProcess parser;
  parser.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  parser.start(QString::fromStdString(python),
               {QStringLiteral("-I"), QStringLiteral("-c"), QString::fromUtf8(kMenuParserScript)});
  ASSERT_TRUE(parser.waitForFinished(60000)) << parser.errorString().toStdString();
  const std::string errors = parser.readAllStandardError().toStdString();
  ASSERT_EQ(parser.exitCode(), 0) << errors;
  std::vector<std::string> lines;
  std::istringstream output(parser.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "entry\tApplications\toffice.desktop\tOffice\toffice",
                       "entry\tkelvatro-kelvatro\tkelvatro-kelvatro.desktop\tKelvatro\t"
                       "\"/srv/shop data/Morvane/Oru.Exe\"",
                       "entry\tkelvatro-kelvatro\tkelvatro-uninstall.desktop\tUninstall\t"
                       "\"/srv/shop data/Morvane/Remove.Exe\"",
                       "menu\tApplications\tkelvatro-kelvatro\tKelvatro\t"
                       "/srv/shop data/Morvane/Document/Kelvatro.svg",
                   }))
      << errors;
}

TEST(Shortcuts, TheDesktopEntryIsReplacedByNameAndAnotherNameAddsOne) {
  TempFolder home;
  ScopedEnvironment environment;
  environment.Set("HOME", home.Path())
      .Set("XDG_DATA_HOME", home / "data")
      .Set("XDG_CONFIG_HOME", home / "config");
  CreateSystemShortcuts("/srv/shop data/Morvane", "Kelvatro", false, true);
  const std::string desktop = DesktopShortcutPath("Kelvatro");
  EXPECT_EQ(desktop, home / "Desktop/Kelvatro.desktop");
  struct stat st {};
  ASSERT_EQ(::stat(desktop.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(ReadFileBytes(desktop),
            DesktopEntryText("/srv/shop data/Morvane/Oru.Exe", "Kelvatro", EntryKeys(desktop).at("Comment"),
                             "/srv/shop data/Morvane/Document/Kelvatro.svg"));
  // No menu group without the menu box.
  EXPECT_TRUE(FilesUnder(home / "data").empty());
  EXPECT_TRUE(FilesUnder(home / "config").empty());

  // Again under a new name: the new entry comes, the old one stays.
  CreateSystemShortcuts("/srv/Morvane", "Shop", false, true);
  EXPECT_NE(ReadFileBytes(DesktopShortcutPath("Shop")).find("Exec=\"/srv/Morvane/Oru.Exe\""),
            std::string::npos);
  EXPECT_NE(ReadFileBytes(desktop).find("shop data"), std::string::npos);
  // A name that would leave its folder makes nothing.
  EXPECT_FALSE(CreateDesktopShortcut("[Desktop Entry]\n", "../escape"));
  EXPECT_FALSE(CreateStartMenuShortcut("[Desktop Entry]\n", "../escape.desktop"));
}

}  // namespace
}  // namespace kv::test
