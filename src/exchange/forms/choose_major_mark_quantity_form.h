#pragma once
// "Choose How Major Mark Quantities Are Exported": whether a Master Shipper
// export writes a major mark of quantity n on one line or as n lines of
// quantity 1. The choice is kept per user and preselected next time.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmChooseMajorMarkQuantityExport final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmChooseMajorMarkQuantityExport(QWidget* parent = nullptr);

  // The state of the individual-lines button when the form closed.
  bool ExportMasterShipperQuantityRepeatedly = false;

  void done(int result) override;

  QRadioButton* SingleLineButton() const { return rbSingleLine_; }
  QRadioButton* IndividualLinesButton() const { return rbIndividualLines_; }

 private:
  QLabel* lblExplanation_;
  QRadioButton* rbSingleLine_;
  QRadioButton* rbIndividualLines_;
  QPushButton* btnOk_;
};

}  // namespace kv
