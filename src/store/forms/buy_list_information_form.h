#pragma once
// The notice after a buy list was built: a buy list is never to be nested.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kv {

class TfrmInformationBuyListShouldNotBeNested final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInformationBuyListShouldNotBeNested(QWidget* parent = nullptr);

  QCheckBox* cbHideDialogInFuture() const { return cbHideDialogInFuture_; }
  QLabel* lblInfo() const { return lblInfo_; }
  QPushButton* btnOk() const { return btnOk_; }

  // The label's text.
  static QString InformationText();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btnOkClick();

  QScrollArea* ScrollBox1_;
  QWidget* content_;
  QLabel* lblInfo_;
  QPushButton* btnOk_;
  QCheckBox* cbHideDialogInFuture_;
};

}  // namespace kv
