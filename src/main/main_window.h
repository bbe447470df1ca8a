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
#include <optional>
#include <string>
#include <vector>

#include "exchange/import_line_parser.h"
#include "main/open_job_form.h"
#include "processing/material_list_editing.h"
#include "reports/forms/shipping_report_dialogs.h"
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
class SystemInUseLock;
class TfrmEnterEditMaterialItem;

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
    // Sees every command of the command table before it runs, by its
    // control's name; true keeps the command's handler from running (tests).
    std::function<bool(const std::string& command)> commandObserver;
    // Forms of the nesting feature, which the main window only starts. A
    // command whose form is not handed in stays disabled.
    // The nesting form on the open job for the kinds of material to nest.
    std::function<void(OpenJob& openJob, TTypesToNest typesToNest, QWidget* parent)> nestMaterialForm;
    // The buy-list generator on the open job (slot 1) into the job of slot
    // 2, replacing its lines (createAnew) or adding to them; true when it
    // generated, false when the user cancelled.
    std::function<bool(OpenJob& openJob, bool createAnew, QWidget* parent)> buyListGenerator;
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
  // The text of the deferred resolution warning, empty when none is pending.
  QString PendingResolutionWarning() const;

  // The open job (reading, writing, auto-saving).
  void OpenAJob();
  void LoadOrReloadMainDisplay();
  void ReadEntireJob();
  void WriteJob(TTypesToWrite typesToWrite);
  // What a command that reads the job's files does first: writes the job
  // when it has unsaved changes, nothing when it has none. A failed write
  // raises, which ends the command before it reads anything.
  void WriteJobFirstIfUnsaved();
  // What closing the open job, replacing it or ending the program does
  // first: the same, unless a save already found the job's hold lost and
  // told the user so (OpenJob::HoldLost). Its lines are then let go
  // unwritten, as that message said: writing them could overwrite another
  // user's save, and refusing would keep the user from ever leaving the job.
  void WriteJobUnlessHoldLost();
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
  // and the one place an accepted line enters the list (at the insertion
  // point; returns its row). Inserting, editing, deleting and the clipboard
  // are in main_window_list_editing.cpp.
  // A "Material Type to Insert" button: a new line of the type, entered in
  // the entry form; the focus comes back to the button.
  void InsertNewMaterialItemOfType(int materialType);
  void InsertNewBlankMaterialItem(int materialType);
  int InsertMaterialItem(const TMaterialItem& item);
  TInsertPosition InsertPosition() const;
  int InsertNewOrEditExistingMaterialItem(TEnterEditImportMode usageMode, const TMaterialItem& item,
                                          const std::string& redundantMajorPieceMarkToWatchFor,
                                          int redundantMajorMarkQuantityToWatchFor,
                                          bool useAutomaticEntryForm, bool& userCanceled);
  TLimitsError CheckLimitsBeforeAddingNewItem(const TMaterialItem& itemToCheck);
  bool InsertNewPreInitializedMaterialItem(const TMaterialItem& newItem, bool useAutomaticEntryForm);
  void btnRepeatPreviousEntryClick();
  void RepeatPreviousEntry();
  void btnEditSelectedItemClick();
  void EditExistingMaterialItem();
  void btnDeleteSelectedItemsClick();
  void HandleCutAndDeleteOperations(bool cutToClipboard);
  void btnCutSelectedItemsToClipboardClick();
  void btnCopySelectedItemsToClipboardClick();
  void btnCopyByPieceMarkToClipboardClick();
  void btnPasteAtInsertionPointClick();
  void PasteClipboardItemsOneAtATime(bool useInvisibleEntryForm);
  void DeleteSDS2MainMembers(std::vector<int>& indicesOfItemsToDelete);
  // The paste-method dialog's answer; empty runs the dialog (tests put in
  // their own choice).
  std::function<bool(int clipboardLines)> ChoosePasteMethod;
  // Data Exchange > Export to ASCII-Delimited (and the shipping menu's
  // Master Shipper export).
  void ExportToDelimitedClick(bool masterShipper, bool alphaSorted);
  // Data Exchange > Import External Data: the import dialogs, then the file
  // (main_window_import.cpp).
  void ImportExternalDataClick();
  void ImportItemsOneAtATime(const std::string& fileName, TImportLineState& state);
  // The Prod-Control/Shipping and estimating menus' shipping reports.
  void ShippingReportClick(TShippingReportCommand report);
  // Prod-Control/Shipping > Print Shipping Ticket > Report and Adhesive
  // Labels: build the ticket, then print it.
  void ShippingTicketClick(bool printingLabels);
  // Sorting > Print Sorted > Report and Adhesive Labels, and Estimating >
  // Print Estimating Report > Sorted: kind 0 the sorted report, 1 the
  // sorted estimating report, 2 the sorted labels.
  void PrintSortedReportClick(int kind);
  // Nesting > Print Nested > Report and Adhesive Labels.
  void PrintNestedReportClick(bool labels);
  // File menu: backup, restore, rename and delete of folders and jobs
  // (main_window_maintenance.cpp).
  void BackUpFolderClick();
  void RestoreFolderClick();
  void RenameFolderClick();
  void RenameJobClick();
  void DeleteFolderClick();
  void DeleteJobClick();

  // The list's colours as the user chose them (shown under the style
  // "Windows" only).
  QColor ListBackgroundColor() const { return listBackgroundColor_; }

  // Runs the start-up timer's work now (tests).
  void tmrOpenJobAtProgramStartupTimer();

  // The command table: every menu item, pop-up item and button of the
  // window runs its command through RunCommand. A control without a row is
  // a feature this build does not have; it stays visible and disabled.
  static bool CommandHasHandler(const std::string& name);
  static std::vector<std::string> CommandNames();
  void RunCommand(const std::string& name);

  // Commands that work with a second job, and the one routine that takes
  // over whatever job slot 1 names after it changed (open, copy, extraction,
  // buy list).
  void CopyJobClick();
  void MergeJobClick();
  void ExtractSequencesClick();
  // False when the job's files cannot be read: the job is closed again.
  // The Open Job dialog has read the piece-mark scheme of the job it opened.
  bool AdoptOpenJob(bool pieceMarkSchemeRead = false);
  void PrinterFontSetupClick();
  // Edits the shop's name and address; the title screen and every heading
  // printed afterwards show the new text.
  void SiteInformationClick();
  void AdobePDFClick();
  void HTMLClick();
  void WebSiteClick();
  void NestMaterialClick();
  void BuildBuyListfromNestedSummary1Click();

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
  void ConnectCommandTable();
  // Whether the form a command starts was handed in (nesting, buy list).
  bool FeatureFormPresent(const std::string& name) const;
  // The merge itself, once the other job is in slot 2.
  void MergeJobs();
  // The Open Job dialog with the texts of a command that puts a job into
  // the second slot; true when the user chose one.
  struct SecondJobDialogTexts {
    QString title, openCaption, folderInstructions, jobInstructions, selectedJobLabel;
  };
  bool ChooseSecondJob(const SecondJobDialogTexts& texts, const TOpenJobDialogSpecs& specs);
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
  // The marks of the job's production-control history, which the delete and
  // clipboard checks refuse to remove; read again whenever a ticket may have
  // added to the history.
  void ReadShippedMarks();
  void AbandonUnreadableJob();
  void UnlockAllJobSlots();
  JobFilesProgress GaugeProgress(const QString& captionAfterCount);
  // The shared steps of the job-wide commands that change lines in memory.
  void EnterLineCommandBusyState();
  void LeaveLineCommandBusyState();
  std::vector<int> SelectedListRows() const;
  std::vector<bool> SelectedRowFlags(const std::vector<int>& rows) const;
  bool WriteChangedLines(TTypesToWrite typesToWrite, TMaterialList linesBefore,
                         const TMaterialLineCount& countsBefore);
  void ReloadAndReselect(const std::vector<int>& rows, int topRow);
  void StandardizeDescriptionsOfType(int materialType);
  // Inserting, editing, deleting and the clipboard.
  void ConnectListEditingCommands();
  bool ItemCommandsRefused() const;
  bool ItemCommandKeyDown(QKeyEvent* event);
  bool ListView1KeyDown(QKeyEvent* event);
  // Gathered lines of a paste or an import into the list at the insertion
  // point, the last one selected.
  void InsertPastedLines(const std::vector<TMaterialItem>& lines);
  // The entry form on a line an all-at-once paste refused: the line the
  // user accepted, or nothing.
  std::optional<TMaterialItem> ReviewPastedLine(const TMaterialItem& line,
                                                const std::function<void()>& putInGathered);
  void SelectAndFocusRow(int row);
  void EnablePasteControls();
  bool ConfirmReplacingCutItems(bool cutting);
  TfrmEnterEditMaterialItem& RetainedEntryForm();
  void ReleaseEntryForm();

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
  // The system's in-use lock, held for the whole run once the start-up
  // checks passed: the setup program and the uninstaller see it.
  std::unique_ptr<SystemInUseLock> SystemInUse_;
  QWidget* ButtonToFocusWhenEnablingForm_ = nullptr;
  // The entry form kept between automatic runs (a child of the window).
  TfrmEnterEditMaterialItem* entryForm_ = nullptr;
  // The lines an import marked as redundant Main Members (0-based rows in
  // ascending order), removed after the import by DeleteSDS2MainMembers.
  std::vector<int> LinesMarkedForDeletion_;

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
