#pragma once
// The dialog that chooses the sequences to extract from the open job into
// the new job of slot 2, and runs the extraction (store/sequence_extraction.h).
// Both lists are kept in the order of the entries' bytes, so the blank
// sequence stands first.
#include <QDialog>
#include <string>
#include <vector>

#include "store/store_types.h"

class QListWidget;
class QPushButton;

namespace kv {

class TSequenceExtractionForm final : public QDialog {
  Q_OBJECT

 public:
  TSequenceExtractionForm(std::string dataRoot, TFolderAndJobCombo sourceJob, TFolderAndJobCombo targetJob,
                          QWidget* parent = nullptr);
  // Escape and the window's close button act as Cancel, except while the
  // extraction runs.
  void reject() override;

  bool Cancel = false;
  // The entries of a list, in its order.
  std::vector<std::string> Entries(bool toExtract) const;

 private:
  void bLeftToRightClick();
  void bRightToLeftClick();
  void bBeginExtractionClick();
  void bCancelClick();
  void MoveSelected(QListWidget* from, QListWidget* to);
  static void AddSorted(QListWidget* list, const std::string& entry);

  std::string dataRoot_;
  TFolderAndJobCombo sourceJob_;
  TFolderAndJobCombo targetJob_;
  bool busy_ = false;
  QListWidget* lbSequencesNotToExtract_;
  QListWidget* lbSequencesToExtract_;
  QPushButton* bLeftToRight_;
  QPushButton* bRightToLeft_;
  QPushButton* bBeginExtraction_;
  QPushButton* bCancel_;
};

}  // namespace kv
