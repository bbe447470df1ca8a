#pragma once
// The second uninstaller stage's window: a label and a moving activity bar
// while the removal runs. 300 ms after it first shows it checks its
// argument and the system folder (uninstall/second_stage.h), runs the
// removal (uninstall/system_removal.h) on a pool thread while the window
// keeps repainting, reports the outcome, deletes the first stage's copy of
// this program and closes, which ends the program, whatever the outcome.
#include <QWidget>
#include <string>
#include <vector>

#include "uninstall/system_removal.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kv {

class TfrmSystemRemoval final : public QWidget {
  Q_OBJECT

 public:
  TfrmSystemRemoval(std::vector<std::string> arguments, TRemovalTargets targets, QWidget* parent = nullptr);

  void Timer1Timer();

  bool Finished() const { return Finished_; }
  // True once a removal ran; its report.
  bool RemovalRan() const { return RemovalRan_; }
  // The system is gone: anything else ends the program with an error code.
  bool Removed() const { return RemovalRan_ && Report_.Complete(); }
  const TRemovalReport& Report() const { return Report_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CheckAndRemove();
  void RemoveSystemThreaded();
  void ShowCheckFailure();

  std::vector<std::string> Arguments_;
  TRemovalTargets Targets_;
  std::string ProgramDriveAndPath_;
  bool BadParameters_ = false;
  bool MissingParameter_ = false;
  bool NotAFolderNow_ = false;
  bool OnShowEventPreviouslyEncountered_ = false;
  QLabel* lblRemovingSystem_;
  QProgressBar* EsActivityBar1_;
  QTimer* Timer1_;
  bool RemovalRan_ = false;
  bool Finished_ = false;
  TRemovalReport Report_;
};

}  // namespace kv
