#pragma once
// The launcher's only window: a borderless splash that stays on top while
// the launcher starts the main program and waits for its signal
// (launcher/main_program_launch.h). Shortly after it first shows it makes
// the launch plan and starts the program; then it looks every 333 ms for
// the signal, and closes, which ends the launcher, once the program runs,
// after a start that failed (with a message), or when the program ended
// before it signalled (with a message). While it runs it holds the system's
// in-use lock, so the setup program and the uninstaller see the system in
// use until the main program holds the lock itself.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "launcher/main_program_launch.h"

class QLabel;
class QTimer;

namespace kv {

class SystemInUseLock;

namespace launcher {

class TfrmMain final : public QWidget {
  Q_OBJECT

 public:
  struct Environment {
    // The launcher's arguments after its own name.
    std::vector<std::string> Arguments;
    // The launcher's own program file, whose folder is the system folder.
    std::string RunningProgram;
  };

  explicit TfrmMain(Environment environment, QWidget* parent = nullptr);
  ~TfrmMain() override;

  void tmrLaunchChildTimer();
  void tmrCheckMutexTimer();

  const TMainProgramLaunch& Launch() const { return launch_; }
  const QString& VarnokMutexName() const { return VarnokMutexName_; }
  bool Finished() const { return finished_; }
  // The main program could not be started, or ended before it signalled:
  // the launcher then ends with an error code.
  bool LaunchFailed() const {
    return launch_.State() == TLaunchState::NotStarted || launch_.State() == TLaunchState::ChildEnded;
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Finish();

  Environment environment_;
  QTimer* tmrCheckMutex_;
  QLabel* Image1_;
  QTimer* tmrLaunchChild_;
  QLabel* Label1_;
  QLabel* Label2_;
  bool OnShowEventPreviouslyEncountered_ = false;
  QString VarnokMutexName_;
  TMainProgramLaunch launch_;
  std::unique_ptr<SystemInUseLock> inUse_;
  bool finished_ = false;
};

}  // namespace launcher
}  // namespace kv
