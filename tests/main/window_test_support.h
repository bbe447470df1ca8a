#pragma once
// Helpers of the main window's tests: a driver that answers modal dialogs as
// a user would, a data tree that passes the start-up checks, and the
// environment a test window runs in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "main/development_system_folder.h"
#include "main/form_timing.h"
#include "start/app_state.h"
#include "start/shared_startup.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/event_loop_wait.h"
#include "support/temp_folder.h"

namespace kv::test {

template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  EXPECT_NE(child, nullptr) << "no " << name << " in "
                            << (parent ? parent->objectName().toStdString() : "nothing");
  return child;
}

// Answers modal dialogs in order: each step names the dialog it expects (by
// object name), may wait until the dialog is ready, and then acts on it.
// Every action runs outside the poll, so an action that opens another modal
// dialog is answered by the next step.
class ModalDriver {
 public:
  struct Step {
    QString dialogName;
    std::function<void(QWidget*)> act;
    std::function<bool(QWidget*)> ready;
  };

  ModalDriver() {
    waiting_.start();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~ModalDriver() {
    timer_.stop();
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog step(s) never ran; next: "
                                << (steps_.empty() ? std::string() : steps_.front().dialogName.toStdString());
  }

  ModalDriver& Then(const char* dialogName, std::function<void(QWidget*)> act,
                    std::function<bool(QWidget*)> ready = {}) {
    steps_.push_back({QString::fromLatin1(dialogName), std::move(act), std::move(ready)});
    return *this;
  }

  bool Done() const { return steps_.empty() && !acting_; }
  std::vector<QString> Seen() const { return seen_; }

 private:
  void Poll() {
    if (acting_ || steps_.empty()) {
      waiting_.restart();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog that never comes would keep the test in another dialog's
    // event loop for ever: give up on it and close what is open.
    if (waiting_.elapsed() > kStepTimeoutMs) {
      ADD_FAILURE() << "no " << steps_.front().dialogName.toStdString() << " appeared; "
                    << (modal ? modal->objectName().toStdString() : std::string("no dialog")) << " is up";
      steps_.clear();
      if (modal) QTimer::singleShot(0, modal, [modal] { modal->close(); });
      return;
    }
    if (!modal || modal->objectName() != steps_.front().dialogName || !modal->isVisible()) return;
    if (steps_.front().ready && !steps_.front().ready(modal)) return;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    waiting_.restart();
    seen_.push_back(modal->objectName());
    acting_ = true;
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, [this, step, target] {
      acting_ = false;
      // The dialog may have gone busy (or away) since the poll saw it ready:
      // the step waits for the next chance then.
      if (!target || QApplication::activeModalWidget() != target || (step.ready && !step.ready(target))) {
        steps_.push_front(step);
        seen_.pop_back();
        return;
      }
      step.act(target);
    });
  }

  static constexpr int kStepTimeoutMs = 30000;
  QTimer timer_;
  QElapsedTimer waiting_;
  std::deque<Step> steps_;
  std::vector<QString> seen_;
  bool acting_ = false;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// Timers of forms fire at once, for the lifetime of the object.
class ImmediateFormTimers {
 public:
  ImmediateFormTimers() { SetDeferredStartOverride(0); }
  ~ImmediateFormTimers() { SetDeferredStartOverride(-1); }
};

// The system folder a development build runs on, which is also the data
// root, with two folders of the tests' own, "Fabrication" (1, first in
// the folder lists) and "Warehouse" (52), beside the two a new installation
// names, and the shop's name.
inline void WriteSystemFolder(const std::string& root) {
  LayOutDevelopmentSystemFolder(root);
  FileVariable list;
  TFolderList folders;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadFolderList(list, root, folders, used, free, true), kFileOpenDone);
  folders[0].Name = "Fabrication";
  folders[51].Name = "Warehouse";
  ASSERT_EQ(WriteFolderList(list, folders, root, true, true), kFileOpenDone);
  WriteFileBytes(root + "/SiteInfo.Txt",
                 "CompanyName=Ridgeback Steel Works\r\nCompanyAddress=12 Mill Lane\r\n"
                 "CompanyCityStateZip=Harlow Springs, PA 17032\r\n");
}

// Everything a test window needs apart from its data tree: private XDG
// folders (settings location file, runtime folder of the mutex) and
// immediate form timers.
class WindowTestEnvironment {
 public:
  WindowTestEnvironment()
      : config_("XDG_CONFIG_HOME", home_ / "config"),
        runtime_("XDG_RUNTIME_DIR", home_ / "runtime"),
        cache_("XDG_CACHE_HOME", home_ / "cache") {
    for (const char* folder : {"config", "runtime", "cache"}) {
      std::filesystem::create_directories(home_ / folder);
      std::filesystem::permissions(home_ / folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace);
    }
    // What the program does before its window exists.
    InitializeSharedUtilities();
    AppStateList.Clear();
    AppStateFileName.clear();
    UserSettingsFolder.clear();
  }
  ~WindowTestEnvironment() {
    AppStateList.Clear();
    AppStateFileName.clear();
  }
  const TempFolder& Home() const { return home_; }

 private:
  TempFolder home_;
  ScopedEnvironment config_;
  ScopedEnvironment runtime_;
  ScopedEnvironment cache_;
  ImmediateFormTimers timers_;
};

}  // namespace kv::test
