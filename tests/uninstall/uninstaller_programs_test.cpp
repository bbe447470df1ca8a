// The uninstaller's two programs themselves, started as a user who may not
// read the folders they look at first: each says so, naming the folder and
// the reason, and ends with an error code, or goes on where the folder only
// held the user's look; none aborts or waits for ever.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

class UninstallerPrograms : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
      KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  }
  TempFolder place;
  std::string system = place / "Kelvatro system";
};

// The second stage is handed the system folder; it reads nothing there
// before its check, and a check it may not make ends it as a refusal does.
TEST_F(UninstallerPrograms, TheSecondStageToldOfAFolderItMayNotReadSaysWhyAndEnds) {
  const struct {
    const char* what;
    mode_t systemMode;
    std::string told;
  } cases[] = {
      // Not even a look inside: the first file it looks for is named.
      {"system folder", 0700, system + "/"},
      // The user's settings give only the window's style: the check goes on
      // and finds no complete system here.
      {"settings folder", 0755,
       "A complete and up-to-date Kelvatro system could not be found at the following location:"},
  };
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((system + "/OruUsers").c_str(), 0700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(system.c_str(), c.systemMode), 0);
    ProgramAsNobody dravik(KV_DRAVIK_PATH, {QString::fromStdString(system)});
    dravik.ExpectEndedCleanly();
    EXPECT_EQ(dravik.Process().exitCode(), 1);
    EXPECT_NE(dravik.Errors().find(c.told), std::string::npos) << dravik.Errors();
    EXPECT_NE(dravik.Errors().find(system), std::string::npos) << dravik.Errors();
    if (c.systemMode == 0700) {
      EXPECT_NE(dravik.Errors().find("Permission denied"), std::string::npos) << dravik.Errors();
    }
    EXPECT_TRUE(std::filesystem::exists(system + "/OruUsers"));
  }
}

// The first stage reads only the user's settings at its start, for the
// window's style: without them it shows its window in the default style
// and waits for the user, as it does with them.
TEST_F(UninstallerPrograms, TheFirstStageGoesOnWithoutSettingsItMayNotRead) {
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((system + "/OruUsers").c_str(), 0700), 0);
  std::filesystem::copy_file(KV_REMOVE_PATH, system + "/Remove.Exe");
  ProgramAsNobody remove(QString::fromStdString(system + "/Remove.Exe"), {});
  ASSERT_TRUE(remove.Process().waitForStarted(30000));
  EXPECT_FALSE(remove.Process().waitForFinished(5000))
      << "exit code " << remove.Process().exitCode() << ": " << remove.Errors();
  EXPECT_EQ(remove.Errors().find("terminate called"), std::string::npos) << remove.Errors();
  EXPECT_EQ(remove.Errors().find("Permission denied"), std::string::npos) << remove.Errors();
}

}  // namespace
}  // namespace kv::test
