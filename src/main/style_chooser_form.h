#pragma once
// The chooser of the whole program's display style. Picking a style in the
// list shows it at once in every window; Cancel puts back the style that was
// in effect when the chooser opened.
#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace kv {

class TfrmStyleEntireApplication final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmStyleEntireApplication(QWidget* parent = nullptr);
  // Escape and the window's close button act as Cancel.
  void reject() override;

  // Set by the caller: the program offers the chooser by itself at start.
  bool CalledAutomatically = false;
  // Result: the caller stores the style in effect under the program's title.
  bool CallerNeedsToSaveStyle = false;

  // "Do not automatically display this dialog again" is ticked.
  bool DoNotShowAgainChecked() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Timer1Timer();
  void cbxVclStylesChange();
  void btnOkClick();
  void btnCancelClick();

  bool OnShowEventPreviouslyEncountered = false;
  bool StyleChanged = false;
  std::string styleAtCreation_;

  QLabel* lblStyle_;
  QComboBox* cbxVclStyles_;
  QLabel* lblIntroduction_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
  QCheckBox* cbDoNotAutomaticallyShowAgain_;
  QTimer* Timer1_;
};

}  // namespace kv
