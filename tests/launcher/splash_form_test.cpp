// The launcher's splash window as the launcher runs it: it starts the main
// program from its own system folder, keeps the system in use while it
// waits, and closes once the program signals, or after telling why not.
#include "launcher/forms/splash_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFont>
#include <cerrno>

#include "hold/system_in_use.h"
#include "platform/posix_environment.h"
#include "support/fake_sleeper.h"
#include "support/form_text_fit.h"
#include "support/scripted_user_messages.h"
#include "support/standin_program.h"

namespace kv::test {
namespace {

class SplashFormTest : public testing::Test {
 protected:
  void SetUp() override {
    mkdir(system.c_str(), 0755);
    mkdir(runtime.c_str(), 0700);
    environment.Set("XDG_RUNTIME_DIR", runtime).Set("XDG_CACHE_HOME", root / "cache");
  }
  // Shows the splash of a launcher in the system folder and waits until it
  // has closed itself.
  std::unique_ptr<launcher::TfrmMain> RunLauncher(std::vector<std::string> arguments) {
    auto splash = std::make_unique<launcher::TfrmMain>(
        launcher::TfrmMain::Environment{std::move(arguments), system + "/Oru.Exe"});
    splash->show();
    EXPECT_TRUE(WaitUntil([&] { return splash->Finished(); }));
    return splash;
  }

  TempFolder root;
  std::string system = root / "Kelvatro system";
  std::string runtime = root / "runtime";
  ScopedEnvironment environment;
  ScriptedUserMessages messages;
};

TEST_F(SplashFormTest, The32ArgumentStartsThe32BitProgramAndTheLauncherEndsOnceItSignals) {
  PlaceStandIn(system + "/Oru32/Oru32.Exe");
  StandInScript standIn(root, "signal");
  auto splash = RunLauncher({"32"});
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(splash->Launch().State(), TLaunchState::Signalled);
  EXPECT_FALSE(splash->LaunchFailed());
  EXPECT_FALSE(splash->isVisible());
  ASSERT_TRUE(standIn.Recorded());
  EXPECT_EQ(standIn.Record(), (std::vector<std::string>{system, splash->VarnokMutexName().toStdString(),
                                                        system, system, "NoBackgroundCopyNeeded"}));
}

TEST_F(SplashFormTest, WhileTheLauncherWaitsTheSystemIsInUse) {
  PlaceStandIn(system + "/Oru64/Oru64.Exe");
  StandInScript standIn(root, "record only");
  launcher::TfrmMain splash({{}, system + "/Oru.Exe"});
  splash.show();
  ASSERT_TRUE(standIn.WaitForRecord());
  EXPECT_FALSE(SystemIsNotInUse(system));
  standIn.Release();
  ASSERT_TRUE(WaitUntil([&] { return splash.Finished(); }));
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{EndedBeforeSignalMessage(splash.Launch().Plan(), 0)}));
  EXPECT_TRUE(splash.LaunchFailed());
}

// While setup or a removal keeps the system through every wait, the
// launcher starts nothing and says why.
TEST_F(SplashFormTest, ALauncherThatSetupKeepsOutStartsNothingAndSaysWhy) {
  PlaceStandIn(system + "/Oru64/Oru64.Exe");
  StandInScript standIn(root, "signal");
  SystemInUseLock removal;
  ASSERT_TRUE(removal.HoldExclusive(system));
  FakeSleeper sleeper;
  auto splash = RunLauncher({});
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{SystemTestClaimHeldText(
                                  system, posix::UserNameOfId(posix::EffectiveUserId()))});
  EXPECT_EQ(splash->Launch().State(), TLaunchState::NotStarted);
  EXPECT_FALSE(standIn.Recorded());
}

TEST_F(SplashFormTest, AProgramThatCannotBeStartedIsReportedAndTheLauncherEnds) {
  auto splash = RunLauncher({});
  const std::string program = system + "/Oru64/Oru64.Exe";
  EXPECT_EQ(
      messages.Texts(),
      (std::vector<std::string>{
          "Create Process encountered the following error: " + std::to_string(ENOENT) +
              ".\r\n\r\nThis occurred when trying to invoke the following application: " + program + ".",
          "The program at " + program + " could not be launched."}));
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown().front().kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown().back().kind, MessageKind::Error);
  EXPECT_TRUE(splash->LaunchFailed());
}

TEST_F(SplashFormTest, TheSplashShowsItsWholeTextAtEitherFont) {
  const QFont defaultFont = QApplication::font();
  for (const int points : {defaultFont.pointSize(), defaultFont.pointSize() * 3 / 2}) {
    SCOPED_TRACE(std::to_string(points) + " points");
    QFont font = defaultFont;
    font.setPointSize(points);
    QApplication::setFont(font);
    // Shown without its launch: the test looks at it before the timer fires.
    launcher::TfrmMain splash({{}, system + "/Oru.Exe"});
    splash.show();
    QApplication::processEvents();
    EXPECT_EQ(TextThatDoesNotFit(&splash), "");
    splash.hide();
  }
  QApplication::setFont(defaultFont);
}

}  // namespace
}  // namespace kv::test
