// The setup program's window and where it installs from.
#include "setup/forms/setup_main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <filesystem>

#include "setup/installation_fixture.h"
#include "setup/installation_source.h"
#include "start/app_state.h"
#include "start/forms/display_styles.h"
#include "start/forms/documents.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/system_folder_fixture.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(InstallationSource, TwoArgumentsNameTheFoldersAnyOtherNumberMeansTheCurrentFolder) {
  TempFolder media, second;
  ScriptedUserMessages messages;
  const TInstallationSource two = GetInstallationSource({media.Path() + "/", second.Path()}, "/current");
  EXPECT_EQ(two.SourceFolder, media.Path());
  EXPECT_EQ(two.SecondFolder, second.Path());
  EXPECT_TRUE(messages.Shown().empty());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {media.Path()}, {media.Path(), second.Path(), "x"}}) {
    const TInstallationSource source = GetInstallationSource(arguments, "/current/");
    EXPECT_EQ(source.SourceFolder, "/current");
    EXPECT_EQ(source.SecondFolder, "");
  }
  messages.Answer(MessageButton::Ok);
  const TInstallationSource wrong = GetInstallationSource({media / "missing", second.Path()}, "/current");
  EXPECT_EQ(wrong.SourceFolder, media / "missing");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("The setup program has been passed directory parameters of " +
                                          media / "missing" + " and " + second.Path() + ".",
                                      0),
            0u);
}

// Started from another folder (a file manager's double click, a path typed
// from elsewhere), Quillet says at once where it looked and how it must be
// started, and ends: no window to fill in, nothing created.
TEST(SetupMainWindow, StartedOutsideTheMediaItSaysWhereItLookedAndEnds) {
  TempFolder elsewhere, home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.Path()));
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) environment.remove(xdg);
  QProcess quillet;
  quillet.setProcessEnvironment(environment);
  quillet.setWorkingDirectory(QString::fromStdString(elsewhere.Path()));
  quillet.start(QStringLiteral(KV_QUILLET_PATH), {});
  ASSERT_TRUE(quillet.waitForFinished(60000)) << "Quillet waited for a user";
  EXPECT_EQ(quillet.exitCode(), 1);
  const std::string said = quillet.readAllStandardError().toStdString();
  EXPECT_NE(said.find(elsewhere.Path() + " does not contain all necessary installation components!"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Quillet must be started from the folder that holds the media"), std::string::npos)
      << said;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
  EXPECT_EQ(SetupStartedOutsideTheMediaText(InstallationMedia().folder.Path()), "");
}

// Started with a media folder it may not read, Quillet says so, naming the
// folder and the reason, and ends: no wait, no abort on the error.
TEST(SetupMainWindow, AMediaFolderItMayNotReadIsToldAndEnds) {
  if (const std::string why = test::ProgramAsNobody::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  TempFolder place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  const std::string media = place / "media";
  const std::string second = place / "second";
  ASSERT_EQ(::mkdir(media.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(second.c_str(), 0700), 0);
  test::ProgramAsNobody quillet(QStringLiteral(KV_QUILLET_PATH),
                                {QString::fromStdString(media), QString::fromStdString(second)});
  quillet.ExpectEndedCleanly(30000);
  EXPECT_EQ(quillet.Process().exitCode(), 1);
  EXPECT_NE(quillet.Errors().find(media), std::string::npos) << quillet.Errors();
  EXPECT_NE(quillet.Errors().find("Permission denied"), std::string::npos) << quillet.Errors();
}

TEST(SetupMainWindow, ShowsTheGuideFromTheMediaWithoutInstalling) {
  InstallationMedia media;
  TempFolder cache;
  ScopedEnvironment environment("XDG_CACHE_HOME", cache.Path());
  ScopedDocumentStarter starter([](const QString&, const QStringList&) { return true; });
  ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();  // a desktop without a viewer says so
  TfrmInstallOru::Environment install;
  install.SourceFolder = media.folder.Path();
  TfrmShell window(install);
  window.btnViewHTMLClick();
  window.btnViewPDFClick();
  // Each guide is taken out of the media into the user's private folder,
  // the HTML with the pictures it shows.
  EXPECT_EQ(ReadFileBytes(cache / "kelvatro/temp/UserGuide.Htm"), InstallationMedia::kGuideHtml);
  EXPECT_EQ(ReadFileBytes(cache / "kelvatro/temp/main-window.png"), "\x89PNG window");
  EXPECT_EQ(ReadFileBytes(cache / "kelvatro/temp/UserGuide.Pdf"), "%PDF guide");
  for (const std::string& text : messages.Texts()) EXPECT_EQ(text.find("archive"), std::string::npos) << text;

  // Media without the documentation archive: said, nothing extracted.
  ::unlink((media.folder / "Document.Morvane").c_str());
  ::unlink((cache / "kelvatro/temp/UserGuide.Pdf").c_str());
  messages.Clear();
  window.btnViewPDFClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "An error occurred while opening the archive " + media.folder / "Document.Morvane" + ".");
  EXPECT_FALSE(std::filesystem::exists(cache / "kelvatro/temp/UserGuide.Pdf"));
}

// The setup program finds the installed system through the location the
// main program records, and wears the style the user chose there; with no
// system known, or no choice stored, the default.
TEST(SetupMainWindow, WearsTheStyleTheUserChoseInTheInstalledProgram) {
  TempFolder home;
  ScopedEnvironment environment("XDG_CONFIG_HOME", home / ".config");
  const std::string system = home / "Morvane";
  TfrmInstallOru::Environment install;
  struct Case {
    bool locationRecorded;
    const char* stored;
    const char* expected;
  } cases[] = {{false, "Sandstone", "Cyan Dusk"},
               {true, "", "Cyan Dusk"},
               {true, "Sandstone", "Sandstone"},
               {true, "Steel Blue", "Steel Blue"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + (c.locationRecorded ? " recorded" : " not recorded"));
    ActivateDisplayStyle(kWindowsStyleName);
    std::filesystem::remove_all(home.Path());
    std::filesystem::create_directories(system);
    if (*c.stored) StoreUsersStyle(system, c.stored);
    if (c.locationRecorded) WriteProgramLocationToRegistry("Morvane", "Kelvatro", system);
    TfrmShell window(install);
    EXPECT_EQ(ActiveDisplayStyleName(), c.expected);
  }
  ActivateDisplayStyle(kWindowsStyleName);
}

}  // namespace
}  // namespace kv::test
