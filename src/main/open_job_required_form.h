#pragma once
// The notice that most of the program needs an open job, with the choice
// not to be told again.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kv {

class TfrmInformationOpenJobRequiredToAccessMostFunctions final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInformationOpenJobRequiredToAccessMostFunctions(QWidget* parent = nullptr);

  // Set by the caller before the dialog is shown: why no job is open.
  QString UserMessage;

  bool HideDialogInFutureChecked() const;

 public:
  void setVisible(bool visible) override;

 private:
  QLabel* lblInfo_;
  QCheckBox* cbHideDialogInFuture_;
  QPushButton* btnOk_;
};

}  // namespace kv
