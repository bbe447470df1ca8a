#pragma once
// The main program's one window: the open job's material list, the menus,
// the insert, edit and clipboard buttons. Every command enters through it;
// it opens, writes and closes the open job and holds the launcher's mutex
// for as long as it lives.
#include <QColor>
#include <QMainWindow>
#include <QSize>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/job_save.h"
#include "store/open_job.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class QWidget;

namespace kv {

class MaterialListModel;
class MaterialListView;
class NamedProgramMutex;

class TfrmMain final : public QMainWindow {
  Q_OBJECT

 public:
  // What the window takes from its surroundings. Empty functions mean the
  // real thing; tests put in a screen of a chosen size or a chosen set of
  // installed fonts.
  struct Environment {
    // The program's arguments after the program name: mutex name, program
    // folder, data folder, background-copy request.
    std::vector<std::string> arguments;
    std::function<QSize()> screenSize;
    std::function<QStringList()> fixedPitchFontFamilies;
    std::function<bool(const QString&)> fontIsInstalled;
  };

  explicit TfrmMain(Environment environment = {});
  ~TfrmMain() override;

  // The open job, which the window owns; commands and dialogs get it from here.
  OpenJob& Job() { return openJob_; }
  const OpenJob& Job() const { return openJob_; }

  // Part of the window's state that commands and tests look at.
  bool AbortApp() const { return AbortApp_; }
  bool MainFormGUIDisabled() const { return MainFormGUIDisabled_; }
  bool SuccessfullyCreatedMutex() const { return SuccessfullyCreatedMutex_; }
  const QString& MutexName() const { return MutexName_; }
  QTableView* ListView() const;
  MaterialListModel* ListModel() const { return listModel_; }
  // The texts of the deferred warnings, empty when none is pending.
  QString PendingResolutionWarning() const;
  QString PendingFontWarning() const;

  // The open job (reading, writing, auto-saving).
  void OpenAJob();
  void LoadOrReloadMainDisplay();
  void ReadEntireJob();
  void WriteJob(TTypesToWrite typesToWrite);
  void LoadListViewWithEntireJob();
  // Writes the job when the auto-save rule says so; the insert and edit
  // commands call it after each line entered through the visible form.
  void AutoSaveIfDue();

  // Enabling rules.
  void EnableJobDependentMenuItems(bool enable);
  void EnableOrDisableControlsBasedOnItemCount();
  void EnableMainFormGUI();
  // The rules EnableMainFormGUI applies, without leaving a busy state.
  void ApplyEnablingRules();

  void InformUserThatMostFunctionsAreNowDisabled(const QString& userMessage);
  void SaveAppState();

  // Menu and button commands.
  void OpenJobClick();
  void CloseCurrentJobClick();
  void pmnuChangeListForegroundColorClick();
  void pmnuChangeListBackgroundColorClick();
  void pmnuStyleEntireAppClick();
  void SetUpPriceUnitsClick();
  void SetUpExtendedEstimatingValuesClick();
  void SpecifyPieceMarkSchemeClick();
  // Sorting > Sort Material: the physical sorts of the open job.
  void SortMaterialClick();
  void ContactMorvaneClick();
  void AboutClick();
  void btnSelectAllItemsClick();
  // The job's default grades and sequence, and the job-wide conversions.
  void btnDefineGradesClick();
  void btnSetSequenceClick();
  void SetDefaultSequenceClick();
  void ConvertPlatesToBarsAndViceVersa(bool ConvertingPlatesToBars);
  void ConvertTSToHSSAndViceVersa(bool ConvertingTSToHSS);
  void StandardizeBarDescriptionsClick();
  void StandardizePlateDescriptionsClick();
  void DefineAltFKeysClick();
  // Estimating > Apply Material Prices: from a master price list, or typed.
  void ApplyMaterialPricesToJob(bool AppyingPricesFromMasterPriceList);

  // Material entry: a new line of the type through the visible entry form,
  // and the one place an accepted line enters the list.
  void InsertNewMaterialItemOfType(int materialType);
  void InsertMaterialItem(const TMaterialItem& item);
  // Data Exchange > Export to ASCII-Delimited (and the shipping menu's
  // Master Shipper export).
  void ExportToDelimitedClick(bool masterShipper, bool alphaSorted);

  // The list's colours as the user chose them (shown under the style
  // "Windows" only).
  QColor ListFontColor() const { return listFontColor_; }
  QColor ListBackgroundColor() const { return listBackgroundColor_; }

  // Runs the start-up timer's work now (tests).
  void tmrOpenJobAtProgramStartupTimer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Construction.
  void BuildControls();
  void BuildMenus();
  void BuildPopupMenu();
  void ConnectEntryCommands();
  QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption);
  QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption);
  void FormCreate();
  void ChooseListFont();
  void SetUpListColumns();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();

  // Helpers.
  QSize ScreenSize() const;
  void ApplyListColors();
  // The list shows the user's colours whatever the style (while they are
  // stored or restored).
  void ShowUserListColors();
  void PrepareTaskLabelAndGauge(const QString& taskDescription);
  void HideTaskLabelAndGauge();
  void UpdateStatusLabels();
  void SetNoJobCaption();
  void SetJobCaption();
  bool FormKeyDown(QKeyEvent* event);
  void ChangeListColor(bool foreground);
  static void SetEnabled(QObject* command, bool enable);
  QObject* Command(const char* name) const;
  int DetermineInsertionPoint() const;
  void UpdateGUIBasedOnListViewSelection();
  void ShowListContextMenu(const QPoint& position);
  void StartBackgroundCopyOnce();
  void ReadOpenJobSettings();
  void AbandonUnreadableJob();
  void UnlockAllJobSlots();
  JobFilesProgress GaugeProgress(const QString& captionAfterCount);
  // The shared steps of the job-wide commands that change lines in memory.
  void EnterLineCommandBusyState();
  void LeaveLineCommandBusyState();
  std::vector<int> SelectedListRows() const;
  std::vector<bool> SelectedRowFlags(const std::vector<int>& rows) const;
  bool WriteChangedLines(TTypesToWrite typesToWrite, TMaterialList linesBefore, const TMaterialLineCount& countsBefore);
  void ReloadAndReselect(const std::vector<int>& rows, int topRow);
  void StandardizeDescriptionsOfType(int materialType);

  Environment environment_;
  OpenJob openJob_;

  // Private fields of the window.
  bool AbortApp_ = false;
  bool EnterEditMaterialItemFormCreated_ = false;
  bool MainFormGUIDisabled_ = false;
  bool OnShowEventPreviouslyEncountered_ = false;
  bool SuccessfullyCreatedMutex_ = false;
  QString MutexName_;
  std::unique_ptr<NamedProgramMutex> Mutex_;
  QWidget* ButtonToFocusWhenEnablingForm_ = nullptr;

  bool ResolutionWarningPending_ = false;
  QString ResolutionWarningText_;
  bool FontWarningPending_ = false;
  QString FontWarningText_;

  // Controls, by the names the commands and tests know them by.
  std::map<std::string, QObject*> commands_;
  QPushButton* btnDefineGrades_ = nullptr;
  QPushButton* btnSetSequence_ = nullptr;
  QPushButton* btnSelectAllItems_ = nullptr;
  QLabel* lblProgressHeader_ = nullptr;
  QProgressBar* ProgressBar1_ = nullptr;
  MaterialListView* ListView1_ = nullptr;
  MaterialListModel* listModel_ = nullptr;
  QMenu* PopupMenu1_ = nullptr;
  QGroupBox* grpbxInsertPosition_ = nullptr;
  QRadioButton* rbInsertAboveCurrentSelection_ = nullptr;
  QRadioButton* rbInsertBelowCurrentSelection_ = nullptr;
  QRadioButton* rbAddToEndOfList_ = nullptr;
  QGroupBox* grpbxMaterialTypeToInsert_ = nullptr;
  std::vector<QPushButton*> insertButtons_;
  QPushButton* btnRepeatPreviousEntry_ = nullptr;
  QGroupBox* grpbxModifyExistingItems_ = nullptr;
  QPushButton* btnEditSelectedItem_ = nullptr;
  QPushButton* btnDeleteSelectedItems_ = nullptr;
  QPushButton* btnUndoLastOp_ = nullptr;
  QPushButton* btnRedoLastOp_ = nullptr;
  QGroupBox* grpbxClipboardOperations_ = nullptr;
  QPushButton* btnCutSelectedItemsToClipboard_ = nullptr;
  QPushButton* btnCopySelectedItemsToClipboard_ = nullptr;
  QPushButton* btnCopyByPieceMarkToClipboard_ = nullptr;
  QPushButton* btnPasteAtInsertionPoint_ = nullptr;
  QGroupBox* grpbxMaterialListInfo_ = nullptr;
  QLabel* lblLineCount_ = nullptr;
  QLabel* lblLineRangeInView_ = nullptr;
  QLabel* lblLineAtWhichNextItemWillBeInserted_ = nullptr;
  QTimer* tmrOpenJobAtProgramStartup_ = nullptr;

  QColor listFontColor_;
  QColor listBackgroundColor_;
};

}  // namespace kv
