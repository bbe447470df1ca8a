// The main window on a system installed from the packaged media: a user
// opens a sample job and sees its lines with no error. scripts/test runs
// this after the setup's installation test has installed the media into
// KV_INSTALLED_SYSTEM.
#include <gtest/gtest.h>

#include <cstdlib>

#include "files/file_folder_ops.h"
#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "support/required_tools.h"

namespace kv::test {
namespace {

void OpenSampleJob(QWidget* dialog) {
  ChooseFolder(dialog, QStringLiteral("SAMPLES"));
  auto* form = qobject_cast<TOpenJobForm*>(dialog);
  ASSERT_TRUE(WaitUntil([form] { return !form->Busy(); }));
  TypeJobAndOpen(dialog, QStringLiteral("SAMPLE STAIR"));
}

TEST(InstalledSystem, ASampleJobOpensWithoutAnError) {
  const char* base = std::getenv("KV_INSTALLED_SYSTEM");
  if (!base || !*base)
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(
        "runs after the installation from the packaged media, with KV_INSTALLED_SYSTEM set");
  const std::string root = std::string(base) + "/Morvane";
  ASSERT_TRUE(FolderExists(root).Present()) << "nothing installed in " << base;

  WindowTestEnvironment environment;
  FakeSleeper sleeper;
  ScriptedUserMessages messages;
  // A user who has chosen a style already.
  const std::string settings = SettingsFolderFor(root);
  std::filesystem::create_directories(settings);
  WriteFileBytes(settings + "/StateInfo.Ini",
                 "Kelvatro-AppStyle=Windows\r\n"
                 "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True\r\n");
  TfrmMain::Environment env;
  env.arguments = {kTestMutexName, root, root};
  env.screenSize = [] { return QSize(1280, 1024); };
  env.fixedPitchFontFamilies = [] { return QStringList{QStringLiteral("DejaVu Sans Mono")}; };
  env.fontIsInstalled = [](const QString&) { return false; };
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen).Then("OpenJobForm", OpenSampleJob, ListsReady);
  auto window = std::make_unique<TfrmMain>(std::move(env));
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return driver.Done(); })) << "the start-up dialogs did not all appear";

  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <SAMPLE STAIR>"));
  EXPECT_GT(window->ListModel()->rowCount(), 0);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  window->close();
}

}  // namespace
}  // namespace kv::test
