#pragma once
// The material entry form: the one dialog through which a line enters the
// open job or is changed. It lays out the boxes of the line's type from the
// layout table, fills them from the line, and on OK hands their texts to the
// entry checks; a valid line closes it, an invalid one keeps it open on the
// box at fault with the code's message.
//
// A visible run is modal (RunVisible). An automatic run (import, pasting
// several lines) stays hidden and presses OK itself; only an invalid line
// shows the form, non-modally, for the user to correct or cancel. Its end
// comes back through the event loop: the Finished signal or the callback of
// StartAutomaticRun, or RunAutomatically, which waits in an event loop of
// its own (no polling).
#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "processing/material_entry_validation.h"
#include "store/open_job.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class TfrmEnterEditMaterialItem final : public QDialog {
  Q_OBJECT

 public:
  // The form reads the job's dimension system, defaults, price units,
  // piece-mark scheme, shipped marks and Alt texts from the open job at
  // every preparation and every OK, so it never works with stale copies.
  TfrmEnterEditMaterialItem(const OpenJob& openJob, QWidget* parent = nullptr);
  ~TfrmEnterEditMaterialItem() override;

  // Set by the caller before a run.
  TEnterEditImportMode UsageMode = TEnterEditImportMode::AddNewItem;
  bool AutomaticEntryMode = false;
  TMaterialItem MaterialItem;  // in: the line to show; out: the accepted line
  std::string RedundantMajorPieceMarkToWatchFor;
  int RedundantMajorMarkQuantityToWatchFor = 0;
  bool MarkPreviousItemForDeletion = false;
  // Import only: the state of the running import.
  bool ImportLineIsSquareBar = false;
  TSDS2MajorMarkCorrectionMode SDS2CorrectionMode = TSDS2MajorMarkCorrectionMode::NotYetDecided;
  // Import only: fills the boxes from the import line after the layout.
  std::function<void(TfrmEnterEditMaterialItem&)> PopulateGUIControlsFromImportLine;

  // Results of a run.
  bool UserCanceled = false;
  int ItemErrorCode = 0;
  bool Finished() const { return ModelessDialogFinished_; }

  // A visible, modal run; true when a line was accepted.
  bool RunVisible();
  // An automatic run: finished is called once the line was accepted or the
  // user cancelled it, at once when the line is valid.
  void StartAutomaticRun(std::function<void()> finished);
  // The same, waiting in an event loop until the run is finished; true when
  // a line was accepted.
  bool RunAutomatically();

  // Preparation and the two buttons.
  void Grunt();
  void btnOkClick();
  void btnCancelClick();

  // The boxes, for the import parser and the tests.
  QLineEdit* Edit(TEntryField field) const;
  QComboBox* List(TEntryField field) const;
  QLabel* Caption(TEntryField field) const;
  QLabel* UnitLabel(TEntryField field) const;
  // Adds an import value that no entry matches after the list's own entries,
  // as "value; invalid", and selects it; the checks refuse it.
  void AddPlaceholder(TEntryField field, const std::string& value);
  void RemoveExtraDropDownItems();
  // The texts and choices of every box as the checks read them. A box with
  // a character outside Windows-1252 is named in unstorable.
  TMaterialEntryTexts CollectTexts(TEntryField& unstorable) const;

 signals:
  void RunFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void HideAllDataEntryComponents();
  void ClearAllBoxes();
  void LayOut(int materialType);
  void FillFromItem(bool showValues);
  void ApplyTexts(const TMaterialEntryTexts& texts);
  TMaterialEntryContext Context() const;
  QWidget* Control(TEntryField field) const;
  void Finish(bool accepted);

  const OpenJob& openJob_;
  struct Row {
    QLabel* caption = nullptr;
    QWidget* control = nullptr;
    QLabel* unit = nullptr;
  };
  std::map<TEntryField, Row> rows_;
  std::map<TEntryField, int> builtInCounts_;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;

  std::string InitialPieceMark_;
  bool FormCloseAllowed_ = false;
  bool ModelessDialogFinished_ = true;
  bool DialogIsBeingUsedInModelessFashion_ = true;
  bool OnShowEventPreviouslyEncountered_ = false;
  std::function<void()> finished_;
};

}  // namespace kv
