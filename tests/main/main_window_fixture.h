#pragma once
// A main window started on a data tree of its own, as the launcher starts
// the program, with the dialogs of its start answered by a ModalDriver.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "dimensions/material_list_rows.h"
#include "files/drives.h"
#include "files/environment.h"
#include "main/create_folder_form.h"
#include "main/main_window.h"
#include "main/open_job_form.h"
#include "main/window_test_support.h"
#include "shared/string_routines.h"
#include "start/app_state.h"
#include "start/forms/display_styles.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_save.h"
#include "store/open_job.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {

inline constexpr char kTestMutexName[] = "Oru_93512_main";

// The settings folder the window will use for this data root.
inline std::string SettingsFolderFor(const std::string& root) { return UserSettingsFolderOfSystem(root); }

// Enters a job in a folder's list and writes its files.
inline void CreateFixtureJob(const std::string& root, int folder, int slot, const std::string& name,
                             char dimension, TMaterialList lines) {
  FileVariable list(FileKind::Untyped);
  TJobList jobs;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadJobDirectory(list, root, folder, jobs, used, free, true), 0);
  jobs[static_cast<std::size_t>(slot - 1)].Name = name;
  ASSERT_EQ(WriteJobDirectory(list, jobs, root, folder, true, true), 0);
  WriteEmptyJobTypes(root, folder, slot, dimension);
  TTypesPresent before{};
  TTypesPresent all;
  all.fill(true);
  SaveJobMaterialFiles(root, folder, slot, dimension, lines, static_cast<int>(lines.size()), before, all);
}

// The steps most starts begin with: Ok on the title screen, Cancel in the
// Open Job dialog.
inline void CloseTitleScreen(QWidget* titleScreen) { Child<QPushButton>(titleScreen, "BitBtn1")->click(); }
inline void CancelOpenJob(QWidget* openJobForm) { Child<QPushButton>(openJobForm, "bCancel")->click(); }

// One dialog whose showing fails with an error that is no KvError, as an
// unforeseen fault would; every other dialog goes on to the script
// installed before.
class DialogThatThrowsOnce final : public UserMessages {
 public:
  explicit DialogThatThrowsOnce(std::string textStart)
      : textStart_(std::move(textStart)), next_(&Messages()) {
    SetUserMessages(this);
  }
  ~DialogThatThrowsOnce() override { SetUserMessages(next_); }
  DialogThatThrowsOnce(const DialogThatThrowsOnce&) = delete;
  DialogThatThrowsOnce& operator=(const DialogThatThrowsOnce&) = delete;

  MessageButton Show(const MessageRequest& request) override {
    if (!thrown_ && request.text.rfind(textStart_, 0) == 0) {
      thrown_ = true;
      throw std::runtime_error("unforeseen fault");
    }
    return next_->Show(request);
  }
  void Beep() override { next_->Beep(); }
  bool Thrown() const { return thrown_; }

 private:
  std::string textStart_;
  UserMessages* next_;
  bool thrown_ = false;
};

inline bool ListsReady(QWidget* dialog) {
  auto* form = qobject_cast<TOpenJobForm*>(dialog);
  return form && !form->Busy() && form->findChild<QComboBox*>(QStringLiteral("cbFolders"))->count() > 0;
}

// Types a job name into the Open Job dialog and presses Open.
inline void TypeJobAndOpen(QWidget* dialog, const QString& name) {
  Child<QLineEdit>(dialog, "eJobName")->setText(name);
  Child<QPushButton>(dialog, "bOpen")->click();
}

inline void ChooseFolder(QWidget* dialog, const QString& folder) {
  auto* folders = Child<QComboBox>(dialog, "cbFolders");
  const int row = folders->findText(folder);
  ASSERT_GE(row, 0) << folder.toStdString();
  folders->setCurrentIndex(row);
  emit folders->activated(row);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteSystemFolder(root.Path()); }
  void TearDown() override {
    if (window) {
      window->close();
      window.reset();
    }
  }

  // Settings the user already has: no style chooser, the plain style, no
  // notice about closed jobs, unless a test wants them.
  void SeedSettings(const std::vector<std::string>& lines) {
    const std::string folder = SettingsFolderFor(root.Path());
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFileBytes(folder + "/StateInfo.Ini", text);
  }
  void SeedQuietSettings() {
    SeedSettings({"Kelvatro-AppStyle=Windows", "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True",
                  "frmMain-Boolean-HideNoOpenJobInformationDialog=True"});
  }

  TfrmMain::Environment LauncherEnvironment(QSize screen = QSize(1280, 1024)) {
    TfrmMain::Environment env;
    env.arguments = {kTestMutexName, root.Path(), root.Path()};
    env.screenSize = [screen] { return screen; };
    env.fixedPitchFontFamilies = [] { return QStringList{QStringLiteral("DejaVu Sans Mono")}; };
    env.fontIsInstalled = [](const QString&) { return false; };
    return env;
  }

  // Starts the window; the driver must hold the steps of the title screen
  // and whatever the start-up timer shows.
  void Start(ModalDriver& driver, TfrmMain::Environment env) {
    window = std::make_unique<TfrmMain>(std::move(env));
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); })) << "the start-up dialogs did not all appear";
  }

  // Starts the window and cancels the first Open Job dialog.
  void StartWithoutAJob(TfrmMain::Environment env) {
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen).Then("OpenJobForm", CancelOpenJob, ListsReady);
    Start(driver, std::move(env));
  }

  bool ActionEnabled(const char* name) const {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action && action->isEnabled();
  }

  std::string JobFile(int folder, const std::string& leaf) const {
    return GetFolderDirectory(root.Path(), folder) + "/" + leaf;
  }

  // Whether another process can take the job's lock now.
  std::string LockSeenByAnotherProcess(int folder, int job) const {
    QProcess process;
    process.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop"),
                  {QStringLiteral("try-lock"), QString::fromStdString(root.Path()), QString::number(folder),
                   QString::number(job)});
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput().trimmed().toStdString();
  }

  // The open job: the window's once it is started, else the test's own,
  // for the dialogs a test runs without a window.
  OpenJob& Job() { return window ? window->Job() : ownJob; }

  WindowTestEnvironment environment;
  FakeSleeper sleeper;
  TempFolder root;
  OpenJob ownJob;
  std::unique_ptr<TfrmMain> window;
};

}  // namespace kv::test
