#pragma once
// "Edit Plate-Nesting Values": the open job's stock plates (up to 5000) and
// the two shop limits of plate nesting. The values are read once the form
// is up; the job's file is written on close when anything changed (and the
// system defaults too when the user says so), after a sort, and without a
// question after 50 changes or 900 seconds with changes. Plates are entered
// and changed through the stock-plate entry dialog; the editor has its own
// clipboard, emptied with every new editor. The rules sit in
// nesting/plate_values_editing.h; this form shows them and asks the user.
// The list shows the user's own colours (kept in the settings) while the
// display style lets it; the window that opens the editor knows the style.
#include <QDialog>
#include <functional>
#include <string>

#include "nesting/plate_values_editing.h"
#include "nesting/stock_plate_entry.h"
#include "shared/date_time.h"
#include "start/forms/form_state.h"
#include "store/function_key_texts.h"
#include "store/job_hold_lost.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

namespace kv {

class PlateStockListModel;

// The name of the display style in effect when that style colours lists
// itself; empty while the user's own list colours show (the plain style).
using TListColorStyleCheck = std::function<std::string()>;

class TfrmPlateNestingValues final : public QDialog {
  Q_OBJECT

 public:
  // Without a style check the user's list colours always show.
  TfrmPlateNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                         QWidget* parent = nullptr, TListColorStyleCheck listColorStyle = {});
  ~TfrmPlateNestingValues() override;

  // The open job's ask of its hold (OpenJob::HoldCheck), made right before
  // the job's stock plates are written (the automatic writes too): where the
  // hold was lost nothing is written, the user is told and the form stays
  // up with the plates shown.
  JobHoldCheck AskHold;

  // The start-up load (run by a timer once the form shows).
  void tmrLoadPlateNestingValuesAtFormStartupTimer();

  // The commands, as the buttons, menus and keys run them.
  void InsertNewBlankStockPlate(int materialType);
  void EditExistingStockPlate();
  void RepeatPreviousEntry();
  void btnDeleteSelectedItemsClick();
  void btnCutSelectedItemsToClipboardClick();
  void btnCopySelectedItemsToClipboardClick();
  void btnPasteAtInsertionPointClick();
  void btnSortStocksClick();
  void btnLoadDefaultsClick();
  void btnEditShopLimitsClick();
  void btnSetDefaultGradesClick();
  void btbtnDoneClick();
  void ChangeListColor(bool foreground);

  // False (after showing the failure) when the file could not be written.
  bool WritePlateNestingValuesToFile(bool MakeDefault);
  int DeterminePlateInsertionPoint() const;

  // What the editor holds, for whoever looks.
  const TPlateValuesEditing& Editing() const { return editing_; }
  const TStockPlateDefaultGrades& DefaultGrades() const { return grades_; }
  const TListViewColors& ListColors() const { return listColors_; }
  bool IsBusy() const { return MainFormGUIDisabled_ || operationRunning_; }
  QTableView* ListView() const { return ListView1_; }

  void done(int result) override;
  void reject() override { done(QDialog::Rejected); }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PlateValuesOperation;

  void LoadOrReloadMainDisplay();
  void UpdateShopLimitLabels();
  void EnableMainFormGUI();
  void EnterBusyState();
  void UpdateStatusLabels();
  void UpdateGUIBasedOnListViewSelection();
  void EnableOrDisableControlsBasedOnItemCount();
  std::vector<int> SelectedRows() const;
  void SelectRow(int row);
  void InsertStockPlate(const StockPlateRecord& plate);
  bool InsertNewPreInitializedStockPlate(const StockPlateRecord& plate, bool UseAutomaticEntryForm);
  int InsertNewOrEditExistingStockPlate(TEnterEditImportMode mode, const StockPlateRecord& plate,
                                        bool UseAutomaticEntryForm, bool& UserCanceled);
  bool CheckLimitsBeforeAddingNewStockPlate();
  void HandleCutAndDeleteOperations(bool CutToClipboard);
  void PasteClipboardItemsOneAtATime(bool UseInvisbleEntryForm);
  bool AskToReplaceCutPlates(bool cutting);
  bool CloseQuery();
  bool FormClose();
  void WriteAfterChangesIfDue();
  void SetEnabledPair(QPushButton* button, QAction* action, bool enabled);
  // The list shows the user's colours, or the display style's.
  void ApplyListColors();
  // A caption of the work under way, with its bar beside it.
  void PrepareTaskLabelAndGauge(const QString& TaskDescription);
  TPlateValuesProgress TaskProgress();
  void HideTaskLabelAndGauge();

  std::string dataRoot_;
  int folderNumber_;
  int jobNumber_;
  TListColorStyleCheck listColorStyle_;
  TListViewColors listColors_;
  TPlateValuesEditing editing_;
  TStockPlateDefaultGrades grades_;
  TAltFunctionKeyTexts altTexts_{};
  TDateTime lastWrite_{};
  bool MainFormGUIDisabled_ = true;
  bool operationRunning_ = false;
  bool OnShowEventPreviouslyEncountered_ = false;
  bool closing_ = false;
  QWidget* ButtonToFocusWhenEnablingForm_ = nullptr;

  PlateStockListModel* model_;
  QTableView* ListView1_;
  QLabel* lblAbsoluteLongestValue_;
  QLabel* lblPreferredLongestValue_;
  QLabel* lblLineCount_;
  QLabel* lblLineRange_;
  QLabel* lblInsertionLine_;
  QLabel* lblTask_;
  QProgressBar* progressBar_;
  QRadioButton* rbInsertAbove_;
  QRadioButton* rbInsertBelow_;
  QRadioButton* rbAddToEnd_;
  QPushButton* btnInsertPlate_;
  QPushButton* btnInsertCheckeredPlate_;
  QPushButton* btnInsertBarGrating_;
  QPushButton* btnRepeatPreviousEntry_;
  QPushButton* btnEditSelectedItem_;
  QPushButton* btnDeleteSelectedItems_;
  QPushButton* btnCutSelectedItemsToClipboard_;
  QPushButton* btnCopySelectedItemsToClipboard_;
  QPushButton* btnPasteAtInsertionPoint_;
  QPushButton* btnSelectAllItems_;
  QPushButton* btnSortStocks_;
  QPushButton* btnLoadDefaults_;
  QPushButton* btnEditShopLimits_;
  QPushButton* btnSetDefaultGrades_;
  QPushButton* btbtnDone_;
  QMenu* popup_;
  QAction* pmnuSelectAll_;
  QAction* pmnuEdit_;
  QAction* pmnuDelete_;
  QAction* pmnuCut_;
  QAction* pmnuCopy_;
  QAction* pmnuPaste_;
  QAction* pmnuRepeat_;
  QAction* mnuChangeListForegroundColor_;
  QAction* mnuChangeListBackgroundColor_;
  QAction* pmnuChangeListForegroundColor_;
  QAction* pmnuChangeListBackgroundColor_;
  QTimer* tmrLoad_;
};

}  // namespace kv
