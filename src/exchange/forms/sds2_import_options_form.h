#pragma once
// "SDS/2 Import Options": what an import does, for the rest of its run, with
// an item that repeats the major mark of the Main Member heading line just
// above it (some detailing systems write lists that way). Shown once per
// import by the entry form's import-line parser; the first choice is
// preselected, and closing the form in any way takes the choice shown.
#include <QDialog>

#include "store/store_types.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmSDS2ImportOptions final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSDS2ImportOptions(QWidget* parent = nullptr);

  TSDS2MajorMarkCorrectionMode SDS2MajorMarkCorrectionMode =
      TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch;

  QRadioButton* Button(TSDS2MajorMarkCorrectionMode mode) const;

 private:
  QLabel* lblUpper_;
  QLabel* lblLower_;
  QRadioButton* rbDeleteMainMember_;
  QRadioButton* rbChangeActualItemToLowerCase_;
  QRadioButton* rbDoNothing_;
  QPushButton* btnOk_;
};

}  // namespace kv
