#pragma once
// The dimension system of a new job: feet and inches, inches only, or
// millimetres. It has no Cancel: a new job always gets one.
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kv {

class TDimensionSystemForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TDimensionSystemForm(QWidget* parent = nullptr);
  // Neither Escape nor the window manager closes it.
  void reject() override;

  // 'E', 'I' or 'M' once Ok was pressed.
  char ReturnValue = 'E';

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void btbtnOkClick();

  QGroupBox* rgDimensionSystem_;
  QButtonGroup* choices_;
  QPushButton* btbtnOk_;
  bool finished_ = false;
};

}  // namespace kv
