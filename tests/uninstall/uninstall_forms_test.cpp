// The two uninstaller windows as a user meets them: the first stage's
// checks, warning and hand-over, and the second stage's refusals, removal
// and final message.
#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "files/drives.h"
#include "hold/system_in_use.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "start/forms/display_styles.h"
#include "support/bindfs_mount.h"
#include "support/form_text_fit.h"
#include "support/required_tools.h"
#include "support/standin_program.h"
#include "support/system_folder_fixture.h"
#include "support/window_manager_run.h"
#include "uninstall/first_stage.h"
#include "uninstall/forms/system_removal_form.h"
#include "uninstall/forms/uninstall_form.h"
#include "uninstall/second_stage.h"
#include "uninstall/system_data_count.h"
#include "uninstall/uninstall_fixture.h"

namespace kv::test {
namespace {

using UninstallFormTest = InstalledSystemTest;

TEST_F(UninstallFormTest, WhileTheSystemIsInUseNothingIsAskedOrStarted) {
  ScriptedUserMessages messages;
  SystemInUseLock running;
  ASSERT_TRUE(running.HoldShared(system));
  TfrmUninstall form(system);
  form.btnRemoveSystemClick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{SystemInUseMessage()});
  EXPECT_FALSE(form.SecondStageStarted());
  EXPECT_TRUE(Exists(system + "/Ver.Txt"));
}

TEST_F(UninstallFormTest, NoToTheWarningChangesNothing) {
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::No);
  TfrmUninstall form(system);
  form.btnRemoveSystemClick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages.Shown()[0].text, RemovalWarning(false, system, CountSystemData(system)));
  EXPECT_FALSE(form.SecondStageStarted());
  EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("btnRemoveSystem"))->isEnabled());
}

// Who removes the system is looked up before the question, as the second
// stage will: a look that fails is told, naming the file, and nothing is
// asked, copied or started.
TEST_F(UninstallFormTest, WhoRemovesTheSystemIsLookedUpBeforeTheQuestion) {
  ScriptedUserMessages messages;
  ASSERT_EQ(unlink((system + "/Ver.Txt").c_str()), 0);
  TfrmUninstall form(system);
  form.btnRemoveSystemClick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text,
            "The file " + system + "/Ver.Txt could not be found.\r\n\r\n" + kSystemNotRemovedMessage);
  EXPECT_FALSE(form.SecondStageStarted());
  EXPECT_FALSE(Exists(home + "/.cache/kelvatro/temp/Dravik.Exe"));
}

// A data folder whose jobs the question cannot count is named instead, and
// nothing is asked, copied or started.
TEST_F(UninstallFormTest, AFolderWhoseJobsCannotBeCountedIsToldAndNothingIsAsked) {
  ScriptedUserMessages messages;
  const std::string list = system + "/Data/Data_0009/Directry";
  ASSERT_EQ(rename(list.c_str(), (system + "/Directry.aside").c_str()), 0);
  ASSERT_EQ(mkdir(list.c_str(), 0775), 0);
  TfrmUninstall form(system);
  form.btnRemoveSystemClick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text, "The jobs in the folder " + system +
                                          "/Data/Data_0009 cannot be counted: its job list " + list +
                                          " is not a file.  The removal would delete them with the "
                                          "folder, so it does not ask without knowing how many there are." +
                                          "\r\n\r\n" + kSystemNotRemovedMessage);
  EXPECT_FALSE(form.SecondStageStarted());
  EXPECT_FALSE(Exists(home + "/.cache/kelvatro/temp/Dravik.Exe"));
  EXPECT_TRUE(Exists(system + "/Oru.Exe"));
}

// Two views of the system folder, as two computers' clients of one share: a
// program running through the other view is seen here, and the removal is
// refused; once it has ended, the question is asked.
TEST_F(UninstallFormTest, AProgramRunningThroughAnotherWayInIsSeen) {
  TempFolder views;
  BindfsMount here(root.Path(), views / "here");
  BindfsMount there(root.Path(), views / "there");
  if (!here.Mounted() || !there.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(here.SkipReason());
  const std::string seenHere = here.Path() + "/Kelvatro system";
  SystemInUseLock running;
  ASSERT_TRUE(running.HoldShared(there.Path() + "/Kelvatro system"));
  {
    ScriptedUserMessages messages;
    TfrmUninstall form(seenHere);
    form.btnRemoveSystemClick();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, SystemInUseMessage());
  }
  running.Release();
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::No);
  TfrmUninstall form(seenHere);
  form.btnRemoveSystemClick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, RemovalWarning(DriveIsRemote(seenHere), seenHere,
                                                     CountSystemData(seenHere), RemoverOfSystem(seenHere)));
  EXPECT_TRUE(Exists(system + "/Ver.Txt"));
}

// An in-use test the place cannot answer is told, naming the file and the
// reason, and nothing is asked or removed.
TEST_F(UninstallFormTest, AnInUseTestThePlaceCannotAnswerIsToldAndNothingIsAsked) {
  ScriptedUserMessages messages;
  TfrmUninstall form(system);
  {
    posix::FaultInjector faults;
    // The test looks at the programs' leases by their folder's name in the
    // system folder as opened.
    faults.Fail(posix::Call::Status, EACCES, 1 << 20, 0, "InUse.Lck");
    form.btnRemoveSystemClick();
  }
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  const std::string& told = messages.Shown()[0].text;
  EXPECT_NE(told.find("Whether Kelvatro is in use could not be found out"), std::string::npos) << told;
  EXPECT_NE(told.find(SystemInUseFilePath(system)), std::string::npos) << told;
  EXPECT_NE(told.find("Permission denied"), std::string::npos) << told;
  EXPECT_FALSE(form.SecondStageStarted());
  EXPECT_TRUE(Exists(system + "/Ver.Txt"));
}

// The second stage runs from a copy in the user's private temporary folder,
// outside the system it removes, with the system folder as its one argument.
TEST_F(UninstallFormTest, YesStartsACopyOfTheSecondStageInTheUsersPrivateFolder) {
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::Yes);
  unlink((system + "/Dravik.Exe").c_str());
  PlaceStandIn(system + "/Dravik.Exe");
  StandInScript standIn(root, "record only");
  const std::string temporary = home + "/.cache/kelvatro/temp";
  // An earlier copy is replaced.
  WriteFileBytes(temporary + "/Dravik.Exe", "an earlier copy");
  TfrmUninstall form(system);
  form.show();
  form.btnRemoveSystemClick();
  EXPECT_TRUE(form.SecondStageStarted());
  EXPECT_FALSE(form.isVisible());
  ASSERT_TRUE(standIn.WaitForRecord());
  EXPECT_EQ(standIn.Record(), (std::vector<std::string>{temporary, system}));
  struct stat copy {};
  ASSERT_EQ(lstat((temporary + "/Dravik.Exe").c_str(), &copy), 0);
  EXPECT_TRUE(S_ISREG(copy.st_mode));
  EXPECT_EQ(copy.st_mode & 07777, 0700u);
  EXPECT_EQ(ReadFileBytes(temporary + "/Dravik.Exe"), ReadFileBytes(StandInProgramPath()));
  // Nothing but the copy is left there.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temporary))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Dravik.Exe"});
}

// A second stage that cannot be copied or started is told, naming the file
// and the reason, nothing is removed, no copy is left, and the window stays
// usable.
TEST_F(UninstallFormTest, ASecondStageThatCannotBeCopiedOrStartedIsToldAndTheFormStaysUsable) {
  const std::string temporary = home + "/.cache/kelvatro/temp";
  TempFolder outside;
  const std::string notCopied =
      "The file Dravik.Exe could not be copied from " + system + " to " + temporary + ".";
  const std::string notStarted =
      std::string(kSecondStageNotStartedMessage) + "\r\n\r\nThe file " + temporary +
      "/Dravik.Exe could not be started: it is not a program file (a script, which "
      "would start through an interpreter, or a file of another kind).";
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string told;
  } cases[] = {
      {"missing", [&] { unlink((system + "/Dravik.Exe").c_str()); }, notCopied},
      {"temporary folder a link",
       [&] {
         std::filesystem::remove_all(temporary);
         ASSERT_EQ(symlink(outside.Path().c_str(), temporary.c_str()), 0);
       },
       notCopied},
      {"not a program", [&] { WriteFileBytes(system + "/Dravik.Exe", "not a program"); }, notStarted},
      {"a script", [&] { WriteFileBytes(system + "/Dravik.Exe", "#!/bin/sh\nexit 0\n"); }, notStarted},
  };
  const std::string dravik = ReadFileBytes(system + "/Dravik.Exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(temporary);
    WriteFileBytes(system + "/Dravik.Exe", dravik);
    c.arrange();
    ScriptedUserMessages messages;
    messages.Answer(MessageButton::Yes);
    TfrmUninstall form(system);
    form.btnRemoveSystemClick();
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_EQ(texts.size(), 3u) << testing::PrintToString(texts);
    EXPECT_EQ(texts[0], RemovalWarning(false, system, CountSystemData(system)));
    EXPECT_EQ(texts[1].substr(0, c.told.size()), c.told);
    EXPECT_EQ(texts[2], kSystemNotRemovedMessage);
    EXPECT_FALSE(form.SecondStageStarted());
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("btnRemoveSystem"))->isEnabled());
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("btnCancel"))->isEnabled());
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
    EXPECT_FALSE(Exists(temporary + "/Dravik.Exe"));
    EXPECT_TRUE(Exists(system + "/Ver.Txt"));
  }
}

// Both stages wear the style the user chose in the main program, else the
// default; the second stage reads it before it removes anything.
TEST_F(UninstallFormTest, BothStagesWearTheUsersDisplayStyleOrTheDefault) {
  const std::function<std::unique_ptr<QWidget>()> stages[] = {
      [this] { return std::make_unique<TfrmUninstall>(system); },
      [this] {
        return std::make_unique<TfrmSystemRemoval>(std::vector<std::string>{system}, DefaultRemovalTargets());
      },
  };
  for (const auto& makeStage : stages) {
    for (const char* stored : {"", "Sandstone", "Graphite", "Not A Style Of Ours"}) {
      SCOPED_TRACE(stored);
      ActivateDisplayStyle(kWindowsStyleName);
      std::filesystem::remove_all(UserSettingsFolderOfSystem(system));
      if (*stored) StoreUsersStyle(system, stored);
      const std::unique_ptr<QWidget> stage = makeStage();
      const bool known = *stored && DisplayStyleExists(stored);
      EXPECT_EQ(ActiveDisplayStyleName(), known ? stored : kDefaultDisplayStyleName);
    }
  }
  ActivateDisplayStyle(kWindowsStyleName);
}

// Runs the second stage's window with the arguments until it closes.
std::unique_ptr<TfrmSystemRemoval> RunSecondStage(std::vector<std::string> arguments) {
  auto form = std::make_unique<TfrmSystemRemoval>(std::move(arguments), DefaultRemovalTargets());
  form->show();
  EXPECT_TRUE(WaitUntil([&] { return form->Finished(); }));
  return form;
}

// Only the first stage's copy of the second goes, as after a removal.
TEST_F(UninstallFormTest, TheSecondStageRefusesBadArgumentsAndFoldersWithoutTouchingAnything) {
  const std::string relative = "Kelvatro system";
  const std::string copy = DefaultRemovalTargets().SecondStageCopy;
  ASSERT_EQ(copy, home + "/.cache/kelvatro/temp/Dravik.Exe");
  ASSERT_EQ(symlink(system.c_str(), (root / "link to system").c_str()), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, MissingParameterMessage()},
      {{relative}, BadParameterMessage(relative)},
      {{home}, BadParameterMessage(home)},
      {{root.Path()}, NoSystemFoundMessage(root.Path())},
      // A link at the system folder's name, as while another member toggles it.
      {{root / "link to system"},
       "Nothing has been removed from " + root / "link to system" +
           ": what stands at that name now is not a folder but a link or a file, which the removal never "
           "follows.  Another user may have moved the system folder away and put it there.\r\n\r\nThe system "
           "cannot be uninstalled."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    WriteFileBytes(copy, ReadFileBytes(system + "/Dravik.Exe"));
    ScriptedUserMessages messages;
    auto form = RunSecondStage(c.arguments);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(Exists(copy));
    EXPECT_FALSE(form->RemovalRan());
    EXPECT_TRUE(Exists(system + "/Ver.Txt"));
    EXPECT_TRUE(Exists(DefaultRemovalTargets().LocationFile));
  }
  // An older release is not removed either.
  WriteFileBytes(system + "/Ver.Txt", "171\r\n1.71\r\n");
  ScriptedUserMessages messages;
  RunSecondStage({system});
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{NoSystemFoundMessage(system)});
  EXPECT_TRUE(Exists(system + "/Oru.Exe"));
}

// A look into the system folder that is refused raises: the second stage
// tells it, naming the file and the reason, and still closes, so that the
// program ends; nothing is removed.
TEST_F(UninstallFormTest, ASystemFolderTheSecondStageMayNotReadIsToldAndTheWindowCloses) {
  ScriptedUserMessages messages;
  std::unique_ptr<TfrmSystemRemoval> form;
  {
    posix::FaultInjector faults;
    // The looks go through the folder as opened, by the names in it.
    faults.Fail(posix::Call::Status, EACCES, 1000, 0, "/Oru.Exe");
    faults.Fail(posix::Call::ListDirectory, EACCES, 1000, 0, system);
    form = RunSecondStage({system});
  }
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_NE(messages.Texts()[0].find(system + "/"), std::string::npos) << messages.Texts()[0];
  EXPECT_NE(messages.Texts()[0].find(posix::ErrorText(EACCES)), std::string::npos) << messages.Texts()[0];
  EXPECT_FALSE(form->Removed());
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Exists(system + "/Ver.Txt"));
}

TEST_F(UninstallFormTest, TheSecondStageRemovesTheSystemAndSaysSo) {
  ScriptedUserMessages messages;
  auto form = RunSecondStage({system});
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kSuccessfullyUninstalledMessage});
  EXPECT_TRUE(form->RemovalRan());
  EXPECT_FALSE(Exists(system));
  EXPECT_FALSE(Exists(DefaultRemovalTargets().LocationFile));
}

TEST_F(UninstallFormTest, ARemovalThatLeftSomethingBehindIsReportedAsAFailure) {
  WriteFileBytes(system + "/Notes.txt", "mine");
  ScriptedUserMessages messages;
  auto form = RunSecondStage({system});
  // Each item left is named with whose it is.
  const std::string me = posix::UserNameOfId(geteuid());
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Kelvatro has not been uninstalled completely.  The following items "
                                     "could not be removed:\r\n\r\n" +
                                     system + "/Notes.txt (owner: " + me + ")\r\n" + system +
                                     " (owner: " + me + ")"});
  EXPECT_EQ(messages.Shown().at(0).kind, MessageKind::Error);
  EXPECT_TRUE(Exists(system + "/Notes.txt"));
  EXPECT_FALSE(Exists(system + "/Data"));
}

TEST_F(UninstallFormTest, BothWindowsShowTheirWholeTextAtEitherFont) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  ScriptedUserMessages messages;
  const QFont defaultFont = QApplication::font();
  for (const int points : {defaultFont.pointSize(), defaultFont.pointSize() * 3 / 2}) {
    SCOPED_TRACE(std::to_string(points) + " points");
    QFont font = defaultFont;
    font.setPointSize(points);
    QApplication::setFont(font);
    TfrmUninstall first(system + "/with a long folder name as a network share may have it");
    first.show();
    QApplication::processEvents();
    WaitForTheWindowManager(&first);
    EXPECT_EQ(TextThatDoesNotFit(&first), "");
    // Looked at before its timer fires.
    TfrmSystemRemoval second({system}, DefaultRemovalTargets());
    second.show();
    QApplication::processEvents();
    EXPECT_EQ(TextThatDoesNotFit(&second), "");
    if (points == defaultFont.pointSize() && ShownOnTheSmallestScreen(&first)) {
      EXPECT_EQ(WindowThatDoesNotFitTheSmallestScreen(&first), "");
      EXPECT_EQ(WindowThatDoesNotFitTheSmallestScreen(&second), "");
      EXPECT_EQ(WindowNotCentredOnItsScreen(&first), "");
      // Framed by a window manager only after its timer has started the
      // removal; placed as the first is.
      if (!WindowManagerRunAsked()) {
        EXPECT_EQ(WindowNotCentredOnItsScreen(&second), "");
      }
    }
  }
  QApplication::setFont(defaultFont);
}

}  // namespace
}  // namespace kv::test
