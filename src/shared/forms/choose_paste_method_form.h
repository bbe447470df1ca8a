#pragma once
// "Choose Paste Method": asks how the items of a list editor's own clipboard
// are pasted, one at a time through the entry dialog or all at once. The
// caller sets NumClipboardItems, shows the form modally and reads
// PasteOneAtATimeWithReview; fewer than 16 items start on "one at a time".
#include <QDialog>

class QLabel;
class QRadioButton;

namespace kv {

class TfrmChoosePasteMethod final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmChoosePasteMethod(QWidget* parent = nullptr);

  int NumClipboardItems = 0;
  bool PasteOneAtATimeWithReview = true;

  void btnOkClick() { accept(); }
  // Only OK closes the form.
  void reject() override {}

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();

  bool OnShowEventPreviouslyEncountered_ = false;
  QLabel* lblInstructions_;
  QRadioButton* rbPasteOneAtATimeWithReview_;
  QRadioButton* rbPasteAllAtOnceWithoutReview_;
};

}  // namespace kv
