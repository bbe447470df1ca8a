#pragma once
// The piece-mark scheme of the open job: which marks count as major
// (shipping) marks. Ok also offers to make the choice the system-wide default.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

class OpenJob;

class TfrmPieceMarkScheme final : public QDialog {
  Q_OBJECT

 public:
  // Reads the open job's scheme (slot 1 of openJob) into its shipping
  // workspace; Ok writes the choice back.
  explicit TfrmPieceMarkScheme(OpenJob& openJob, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void btbtnOkClick();
  void btbtnCancelClick();

  OpenJob& openJob_;
  QLabel* Label1_;
  QRadioButton* rbNormalPieceMarkScheme_;
  QLabel* lblNormalSchemeDescription_;
  QRadioButton* rbAlternatePieceMarkScheme_;
  QLabel* lblAlternateSchemeDescription_;
  QLabel* Label3_;
  QLabel* Label4_;
  QPushButton* btbtnOk_;
  QPushButton* btbtnCancel_;
};

}  // namespace kv
