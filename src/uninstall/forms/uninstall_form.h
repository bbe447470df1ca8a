#pragma once
// The first uninstaller stage's window: it says which system will be
// removed, and on "Remove System" checks, warns, asks and starts the second
// stage (uninstall/first_stage.h), after which it closes and the program
// ends. A check that fails, a "No", or a second stage that cannot be started
// leaves the window open with nothing changed.
#include <QWidget>
#include <string>

class QLabel;
class QPushButton;

namespace kv {

class TfrmUninstall final : public QWidget {
  Q_OBJECT

 public:
  // location: the system folder, without a trailing "/".
  explicit TfrmUninstall(std::string location, QWidget* parent = nullptr);

  void btnRemoveSystemClick();
  void btnCancelClick();

  bool SecondStageStarted() const { return SecondStageStarted_; }

 private:
  std::string SystemLocation_;
  QLabel* lblSystemLocation_;
  QPushButton* btnRemoveSystem_;
  QPushButton* btnCancel_;
  bool SecondStageStarted_ = false;
};

}  // namespace kv
