#pragma once
// The question how the lines of a list's own clipboard go in: one at a time
// through the entry dialog, or all at once without review (the material
// list and the plate values editor). The caller
// sets NumClipboardItems, runs the dialog and reads PasteOneAtATimeWithReview.
// It has no close box and Esc does nothing: only Ok answers.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmChoosePasteMethod final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmChoosePasteMethod(QWidget* parent = nullptr);

  int NumClipboardItems = 0;
  bool PasteOneAtATimeWithReview = true;

  void btnOkClick();
  // Esc and the close box do nothing: only Ok answers.
  void reject() override;

 protected:
  void setVisible(bool visible) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  QLabel* lblInstructions_;
  QRadioButton* rbPasteOneAtATimeWithReview_;
  QRadioButton* rbPasteAllAtOnceWithoutReview_;
  // The radio buttons' texts, word-wrapped beside them; a click on one
  // checks its button.
  QLabel* lblPasteOneAtATimeWithReview_;
  QLabel* lblPasteAllAtOnceWithoutReview_;
  QPushButton* btnOk_;
  bool OnShowEventPreviouslyEncountered_ = false;
};

// How lines of a clipboard go in: one line without asking, one at a time
// with review unless the user chooses all at once for two or more.
bool PasteOneAtATimeWithReview(int clipboardLines, QWidget* parent);

}  // namespace kv
