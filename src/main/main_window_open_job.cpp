// The open job of the main window: choosing and loading it, writing it back,
// and closing it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "dimensions/material_list_rows.h"
#include "main/job_files_gauge.h"
#include "main/main_window.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "main/open_job_form.h"
#include "processing/price_unit_routines.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/wait_cursor.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/user_messages.h"
#include "start/forms/background_copy_task.h"
#include "start/forms/display_styles.h"
#include "start/startup_checks.h"
#include "store/default_grades.h"
#include "store/function_key_texts.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_save.h"
#include "store/open_job.h"
#include "store/shipping_history.h"

namespace kv {
namespace {

// Carries a job from the choice in a dialog to the rows of the list, and back to its files when it
// is saved or closed. openJob_ holds the lines, settings and lock files, and the list model shows
// its lines. A job's settings have to be read before its lines, because the row renderer keeps its
// own copies of them. Long steps set MainFormGUIDisabled_ and put the window in a busy state,
// which has to be undone on the way out.
const char* const kButtonsDisabledWhileOpeningJob[] = {
    "btnInsertWShape",          "btnInsertSShape",        "btnInsertMShape", "btnInsertCShape",
    "btnInsertSquareRectTubes", "btnInsertSquareRectHSS", "btnInsertPipe",   "btnInsertRod",
};

}  // namespace

// The line count goes in front of the caption, so a caption starts with a space: 250 lines and "
// items are being read from file." give "250 items are being read from file." The callback uses
// the window and must not outlive it.
JobFilesProgress TfrmMain::GaugeProgress(const QString& captionAfterCount) {
  return PacedGaugeProgress(*ProgressBar1_, [this, captionAfterCount](int lineCount) {
    PrepareTaskLabelAndGauge(QString::number(lineCount) + captionAfterCount);
  });
}

void TfrmMain::OpenJobClick() {
  EnterEditMaterialItemFormCreated_ = false;
  WriteJobUnlessHoldLost();
  OpenAJob();
}

void TfrmMain::OpenAJob() {
  WaitCursor cursor(WaitCursor::Reach::Screen);
  // 2. Keys that would still reach the window stay off while the dialog is up.
  MainFormGUIDisabled_ = true;
  std::vector<QObject*> keptOff = {Command("OpenJob"), Command("CloseCurrentJob"), Command("ExitProg")};
  for (const char* name : kButtonsDisabledWhileOpeningJob) keptOff.push_back(Command(name));
  for (QObject* command : keptOff) SetEnabled(command, false);
  QCoreApplication::processEvents();

  // 3.
  TOpenJobDialogSpecs specs;
  specs.DefaultSelectionFolderIndex = openJob_.IsOpen() ? openJob_.Slot(kOpenJobSlot).Folder.Index : 0;
  specs.JobLevel = kOpenJobSlot;
  bool chosen = false;
  {
    TOpenJobForm dialog(openJob_, this);
    dialog.setWindowTitle(QStringLiteral("Open Job"));
    dialog.SetOpenButtonCaption(QStringLiteral("Open"));
    dialog.SetFolderInstructions(QStringLiteral(
        "Click below to switch to another folder.  If you wish to create a new folder rather than "
        "choosing a job from an existing one, click the \"Create New Folder\" button."));
    dialog.SetJobInstructions(QStringLiteral(
        "To open an existing job, just double-click its name.  To create a new job, type a name "
        "that's not already being used, and click the \"Open\" button."));
    dialog.SetSelectedJobLabel(QStringLiteral("Job to Open:"));
    dialog.OpenJobDialogSpecs = specs;
    dialog.exec();
    // 4.
    specs = dialog.OpenJobDialogSpecs;
    // The choice is read from the specs the dialog leaves behind, not from the result of exec().
    // Folder 3 with job 0 counts as no choice, since both numbers must be above 0.
    chosen = specs.UserSelectionFolderIndex > 0 && specs.UserSelectionJobIndex > 0;
  }

  if (!chosen) {
    // 5. The job that was open stays open and unchanged.
    for (QObject* command : keptOff) SetEnabled(command, true);
    MainFormGUIDisabled_ = false;
    if (openJob_.IsOpen()) {
      EnableJobDependentMenuItems(true);
    } else {
      DisableFormForBusyState(this, true, ListView1_, Qt::ArrowCursor);
      EnableJobDependentMenuItems(false);
    }
    EnableOrDisableControlsBasedOnItemCount();
    return;
  }

  // 6.
  DisableFormForBusyState(this, false, ListView1_, Qt::WaitCursor);
  ClearListView(ListView1_, false);
  UpdateStatusLabels();
  QCoreApplication::processEvents();
  if (!AdoptOpenJob(true)) return;
  // LoadOrReloadMainDisplay has left the busy state.
  MainFormGUIDisabled_ = false;
  EnableJobDependentMenuItems(true);
  EnableOrDisableControlsBasedOnItemCount();
  StartBackgroundCopyOnce();
}

// The slot must already hold the folder and job numbers, by which the job's own files are found.
// The price units are read by the data root alone, so jobs under one root share them.
void TfrmMain::ReadOpenJobSettings() {
  const TFolderAndJobCombo& job = openJob_.FolderAndJobSlots[kOpenJobSlot];
  const int folder = job.Folder.Index;
  const int number = job.Job.Index;
  OpenJobSettings& settings = openJob_.Settings;
  ReadJobTypes(openJob_.RootDir, folder, number, settings.dimensionSystem, settings.typesPresentAtLastWrite);
  // 'M' gives metric true and inchesOnly false, 'I' the reverse, and another letter leaves both
  // false.
  settings.metric = settings.dimensionSystem == 'M';
  settings.inchesOnly = settings.dimensionSystem == 'I';
  ReadDefaultSequence(openJob_.RootDir, folder, number, settings.defaultSequence);
  LoadDefaultGrades(openJob_.RootDir, folder, number, settings.defaultGradePrefixes, settings.defaultGrades,
                    settings.defaultGradeSuffixes);
  ReadShippedMarks();
  ReadPriceUnitsFile(openJob_.RootDir, settings.priceUnits);
  ReadAltFunctionKeyTexts(openJob_.RootDir, folder, number, settings.altFunctionKeyTexts);
}

void TfrmMain::ReadShippedMarks() {
  ShippingWorkspace& shipping = openJob_.Shipping;
  TotalShippedQuantitiesByMark(openJob_, shipping.ShippedMarkCount, shipping.ShippedMarks,
                               shipping.ShippedQuantities);
}

void TfrmMain::AbandonUnreadableJob() {
  openJob_.ClearLines();
  UnlockAllJobSlots();
  // Marked as saved once the lines are cleared, so that the emptied list is not written over the
  // job's files later.
  openJob_.MarkJobSaved();
  SetNoJobCaption();
  HideTaskLabelAndGauge();
  MainFormGUIDisabled_ = false;
  // The busy state of the load is ended first and the no-job look put on after it; the other order
  // would leave the form enabled.
  EnableFormAfterBusyState(this, Qt::ArrowCursor, nullptr);
  DisableFormForBusyState(this, true, ListView1_, Qt::ArrowCursor);
  EnableJobDependentMenuItems(false);
  EnableOrDisableControlsBasedOnItemCount();
}

void TfrmMain::StartBackgroundCopyOnce() { StartBackgroundCopyIfRequested(); }

void TfrmMain::UnlockAllJobSlots() {
  for (int slot = 1; slot <= kJobSlotCount; ++slot)
    UnlockJob(openJob_.FolderAndJobSlots[slot], openJob_.JobLockFiles[slot]);
}

// Changes in memory are given up here, as the lines are read from the files again, so callers
// write first. If the read throws, EnableMainFormGUI is not reached and the caller has to end the
// busy state.
void TfrmMain::LoadOrReloadMainDisplay() {
  openJob_.MarkJobSaved();
  ReadEntireJob();
  ProgressBar1_->setValue(0);
  PrepareTaskLabelAndGauge(QString::number(openJob_.MaterialList().size()) +
                           QStringLiteral(" items are being loaded into display.  Progress:"));
  LoadListViewWithEntireJob();
  HideTaskLabelAndGauge();
  EnableMainFormGUI();
}

void TfrmMain::ReadEntireJob() {
  ProgressBar1_->setRange(0, 1);
  ProgressBar1_->setValue(0);
  const bool inchesOnly = openJob_.Settings.inchesOnly;
  const bool metric = openJob_.Settings.metric;
  // The renderer outlives this call, so it takes copies of these settings; a later change to them
  // reaches the rows with the next ReadEntireJob.
  const TPriceUnitArray priceUnits = openJob_.Settings.priceUnits;
  // Rows are rendered when the list shows them, not here.
  listModel_->RenderRowsWith([inchesOnly, metric, priceUnits](const TMaterialItem& item) {
    ListViewRowTexts row;
    FillMaterialItemListViewRow(row, inchesOnly, metric, 1, priceUnits, item, false);
    return row.SubItems;
  });
  openJob_.LoadLines(GaugeProgress(QStringLiteral(" items are being read from file.  Progress:")));
}

void TfrmMain::LoadListViewWithEntireJob() {
  const int rows = listModel_->rowCount();
  if (rows > 0) {
    // Rows count from 0: with 40 lines, row 39 becomes the current one. An empty job has no row to
    // select.
    const QModelIndex last = listModel_->index(rows - 1, 0);
    ListView1_->selectionModel()->setCurrentIndex(
        last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ScrollListItemIntoView(ListView1_, rows - 1);
  }
  UpdateStatusLabels();
}

void TfrmMain::WriteJob(TTypesToWrite typesToWrite) {
  openJob_.WriteInProgress = true;
  MainFormGUIDisabled_ = true;
  DisableFormForBusyState(this, false, ListView1_, Qt::WaitCursor);
  // The window comes back however the write ends; a failed write keeps the
  // unsaved count, so the next command tries again.
  const ScopeExit restore([this] {
    HideTaskLabelAndGauge();
    EnableFormAfterBusyState(this, Qt::ArrowCursor, ButtonToFocusWhenEnablingForm_);
    MainFormGUIDisabled_ = false;
    openJob_.WriteInProgress = false;
    ApplyEnablingRules();
  });

  // A QProgressBar with the range 0 to 0 shows a busy indicator, so an empty job gets 0 to 1; 250
  // lines give 0 to 250.
  ProgressBar1_->setRange(0, std::max(static_cast<int>(openJob_.MaterialList().size()), 1));
  ProgressBar1_->setValue(0);
  openJob_.SaveLines(typesToWrite,
                     GaugeProgress(QStringLiteral(" items are being written to file.  Progress:")));
}

// With a count of 0 the files are not touched, so commands that read them can call this each time.
void TfrmMain::WriteJobFirstIfUnsaved() {
  if (openJob_.UnsavedChangeCount() > 0) WriteJob(TTypesToWrite::AllTypes);
}

// Once the hold on the job is lost its lines are not written, and opening another job, closing and
// exiting go on without the save.
void TfrmMain::WriteJobUnlessHoldLost() {
  if (!openJob_.HoldLost()) WriteJobFirstIfUnsaved();
}

void TfrmMain::AutoSaveIfDue() {
  if (openJob_.AutoSaveIsDue()) WriteJob(TTypesToWrite::AllTypes);
}

// The write comes before ClearLines, which empties the very lines it saves, and the locks are
// given up after both. An error from the write leaves the job open.
void TfrmMain::CloseCurrentJobClick() {
  EnterEditMaterialItemFormCreated_ = false;
  WriteJobUnlessHoldLost();
  {
    WaitCursor cursor(WaitCursor::Reach::Screen);
    openJob_.ClearLines();
  }
  UnlockAllJobSlots();
  EnableJobDependentMenuItems(false);
  EnableOrDisableControlsBasedOnItemCount();
  DisableFormForBusyState(this, true, ListView1_, Qt::ArrowCursor);
  SetNoJobCaption();
  QCoreApplication::processEvents();
  if (!openJob_.IsOpen()) {
    InformUserThatMostFunctionsAreNowDisabled(QStringLiteral("You have chosen to close the job."));
  }
}

}  // namespace kv
