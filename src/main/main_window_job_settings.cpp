// The main window's commands for the open job's default grades and default
// sequence, and the job-wide commands that change lines in memory: plates
// to bars and back, TS to HSS and back, and the standard order of bar and
// plate descriptions. The changes themselves are worked out by the
// processing routines; here they are asked for, saved and shown.
//
// The job-wide commands share one pattern: nothing while the window is busy;
// unsaved changes written first; the window disabled while the options
// dialog is up; only the item files of the changed types rewritten; the list
// reloaded with the rows that were selected selected again; the outcome told
// in an information dialog. A save that fails puts the lines back as they
// were before the command, so what the list shows is never something the
// user was told did not happen.
#include <QApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <algorithm>
#include <functional>
#include <utility>

#include "main/default_grades_form.h"
#include "main/default_sequence_form.h"
#include "main/main_window.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "main/plate_bar_conversion_form.h"
#include "main/standardize_descriptions_forms.h"
#include "main/tube_hss_conversion_form.h"
#include "processing/description_standardizing.h"
#include "processing/plate_bar_conversion.h"
#include "processing/tube_hss_conversion.h"
#include "shared/forms/busy_state.h"
#include "shared/scope_exit.h"
#include "shared/user_messages.h"
#include "store/open_job.h"

namespace kv {

void TfrmMain::btnDefineGradesClick() {
  WriteJobFirstIfUnsaved();
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  OpenJobSettings& settings = openJob_.Settings;
  TfrmSetDefaultGrades dialog(openJob_.RootDir, job.Folder.Index, job.Job.Index, this);
  dialog.AskHold = openJob_.HoldCheck();
  dialog.default_grade_prefix = settings.defaultGradePrefixes;
  dialog.default_grade = settings.defaultGrades;
  dialog.default_grade_suffix = settings.defaultGradeSuffixes;
  dialog.exec();
  // Unchanged after Cancel; the stored grades after Ok.
  settings.defaultGradePrefixes = dialog.default_grade_prefix;
  settings.defaultGrades = dialog.default_grade;
  settings.defaultGradeSuffixes = dialog.default_grade_suffix;
}

void TfrmMain::btnSetSequenceClick() {
  WriteJobFirstIfUnsaved();
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  TfrmSetDefaultSequence dialog(openJob_.RootDir, job.Folder.Index, job.Job.Index, this);
  dialog.AskHold = openJob_.HoldCheck();
  dialog.default_sequence = openJob_.Settings.defaultSequence;
  dialog.exec();
  openJob_.Settings.defaultSequence = dialog.default_sequence;
}

void TfrmMain::SetDefaultSequenceClick() {
  btnSetSequenceClick();
  activateWindow();
  setFocus();
}

void TfrmMain::EnterLineCommandBusyState() {
  MainFormGUIDisabled_ = true;
  QCoreApplication::processEvents();
  DisableFormForBusyState(this, false, ListView1_, Qt::WaitCursor);
  QCoreApplication::processEvents();
}

void TfrmMain::LeaveLineCommandBusyState() {
  if (MainFormGUIDisabled_) EnableMainFormGUI();
}

std::vector<int> TfrmMain::SelectedListRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : ListView1_->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<bool> TfrmMain::SelectedRowFlags(const std::vector<int>& rows) const {
  std::vector<bool> flags(openJob_.MaterialList().size(), false);
  for (int row : rows) {
    if (row >= 0 && static_cast<std::size_t>(row) < flags.size()) flags[static_cast<std::size_t>(row)] = true;
  }
  return flags;
}

bool TfrmMain::WriteChangedLines(TTypesToWrite typesToWrite, TMaterialList linesBefore,
                                 const TMaterialLineCount& countsBefore) {
  try {
    WriteJob(typesToWrite);
    return true;
  } catch (const std::exception& e) {
    openJob_.ReplaceAllLines(std::move(linesBefore), countsBefore);
    // A save cut short after its journal is finished by the next holder of
    // the job: the lines in memory are written again at the next save, so
    // the job ends up as the list shows it.
    openJob_.MarkJobUnsaved();
    ShowErrorMessage(e.what());
    return false;
  }
}

void TfrmMain::ReloadAndReselect(const std::vector<int>& rows, int topRow) {
  LoadOrReloadMainDisplay();
  MainFormGUIDisabled_ = false;
  if (topRow >= 0) ScrollListItemIntoView(ListView1_, topRow);
  if (rows.empty()) return;
  const int rowCount = listModel_->rowCount();
  const int lastColumn = std::max(0, listModel_->columnCount() - 1);
  QItemSelection selection;
  // Runs of neighbouring rows as one range each: a selection of thousands of
  // rows is then a handful of ranges.
  std::size_t i = 0;
  while (i < rows.size()) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    if (rows[i] >= 0 && rows[j] < rowCount) {
      selection.select(listModel_->index(rows[i], 0), listModel_->index(rows[j], lastColumn));
    }
    i = j + 1;
  }
  QItemSelectionModel* model = ListView1_->selectionModel();
  model->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMain::ConvertPlatesToBarsAndViceVersa(bool ConvertingPlatesToBars) {
  if (MainFormGUIDisabled_) return;
  WriteJobFirstIfUnsaved();
  EnterLineCommandBusyState();
  const ScopeExit scope([this] { LeaveLineCommandBusyState(); });

  PlateBarConversionOptions options;
  options.convertingPlatesToBars = ConvertingPlatesToBars;
  options.metricJob = openJob_.Settings.metric;
  {
    TfrmPlateAndBarConversionGUI dialog(this);
    dialog.SelCount = static_cast<int>(ListView1_->selectionModel()->selectedRows().size());
    dialog.ConvertingPlatesToBars = ConvertingPlatesToBars;
    dialog.MetricJob = options.metricJob;
    dialog.exec();
    if (dialog.Canceled) return;
    options.thresholdWidth = dialog.ThresholdWidth;
    options.onlyConvertSelectedItems = dialog.OnlyConvertSelectedItems;
    options.checkBarsForValidSizes = dialog.CheckBarsForValidSizes;
    options.swapLengthAndWidthToMakeValidBarSize = dialog.SwapLengthAndWidthToMakeValidBarSize;
  }

  const std::vector<int> rows = SelectedListRows();
  const int topRow = ListView1_->FirstVisibleRow();
  TMaterialList linesBefore = openJob_.MaterialList();
  const TMaterialLineCount countsBefore = openJob_.MaterialLines();
  PlateBarConversionResult result;
  openJob_.ChangeAllLines([&](TMaterialList& lines, TMaterialLineCount& counts) {
    result = ConvertPlatesAndBars(lines, counts, SelectedRowFlags(rows), options);
    return result.converted;
  });
  if (result.converted > 0) {
    if (!WriteChangedLines(TTypesToWrite::OnlyPlatesAndBars, std::move(linesBefore), countsBefore)) return;
    ReloadAndReselect(rows, topRow);
  }
  ShowInformationMessage(PlateBarConversionMessage(options, result));
}

void TfrmMain::ConvertTSToHSSAndViceVersa(bool ConvertingTSToHSS) {
  if (MainFormGUIDisabled_) return;
  WriteJobFirstIfUnsaved();
  EnterLineCommandBusyState();
  const ScopeExit scope([this] { LeaveLineCommandBusyState(); });

  TubeHSSConversionOptions options;
  options.convertingTSToHSS = ConvertingTSToHSS;
  {
    TfrmTSAndHSSConversionGUI dialog(this);
    dialog.SelCount = static_cast<int>(ListView1_->selectionModel()->selectedRows().size());
    dialog.ConvertingTSToHSS = ConvertingTSToHSS;
    dialog.exec();
    if (dialog.Canceled) return;
    options.onlyConvertSelectedItems = dialog.OnlyConvertSelectedItems;
    options.checkHSSForValidSizes = dialog.CheckHSSForValidSizes;
  }

  const std::vector<int> rows = SelectedListRows();
  const int topRow = ListView1_->FirstVisibleRow();
  TMaterialList linesBefore = openJob_.MaterialList();
  const TMaterialLineCount countsBefore = openJob_.MaterialLines();
  const int converted = openJob_.ChangeAllLines([&](TMaterialList& lines, TMaterialLineCount& counts) {
    return ConvertTubesAndHSS(lines, counts, SelectedRowFlags(rows), options);
  });
  if (converted > 0) {
    if (!WriteChangedLines(TTypesToWrite::OnlyTSAndSquareRectHSS, std::move(linesBefore), countsBefore))
      return;
    ReloadAndReselect(rows, topRow);
  }
  ShowInformationMessage(TubeHSSConversionMessage(options, converted));
}

void TfrmMain::StandardizeBarDescriptionsClick() { StandardizeDescriptionsOfType(kTypeBar); }

void TfrmMain::StandardizePlateDescriptionsClick() { StandardizeDescriptionsOfType(kTypePlate); }

void TfrmMain::StandardizeDescriptionsOfType(int materialType) {
  // Both refusals come before anything is asked or saved.
  if (openJob_.Settings.metric) {
    ShowInformationMessage(StandardizingRefusedForMetricJobMessage(materialType));
    return;
  }
  if (openJob_.MaterialLines()[static_cast<std::size_t>(materialType)] <= 0) {
    ShowInformationMessage(StandardizingRefusedForNoLinesMessage(materialType));
    return;
  }
  if (MainFormGUIDisabled_) return;
  WriteJobFirstIfUnsaved();
  EnterLineCommandBusyState();
  const ScopeExit scope([this] { LeaveLineCommandBusyState(); });

  bool widthBeforeThickness = false;
  if (materialType == kTypeBar) {
    TfrmStandardizeBarDescriptions dialog(this);
    dialog.exec();
    if (dialog.Canceled) return;
    widthBeforeThickness = dialog.BarWidthBeforeThickness;
  } else {
    TfrmStandardizePlateDescriptions dialog(this);
    dialog.exec();
    if (dialog.Canceled) return;
    widthBeforeThickness = dialog.PlateWidthBeforeThickness;
  }

  // The selection does not limit the work; it is only given back afterwards.
  const std::vector<int> rows = SelectedListRows();
  const int topRow = ListView1_->FirstVisibleRow();
  TMaterialList linesBefore = openJob_.MaterialList();
  const TMaterialLineCount countsBefore = openJob_.MaterialLines();
  StandardizingResult result;
  openJob_.ChangeAllLines([&](TMaterialList& lines, TMaterialLineCount&) {
    result = kv::StandardizeDescriptions(lines, materialType, widthBeforeThickness, openJob_.Settings.metric);
    return result.standardized;
  });
  if (result.standardized > 0) {
    const TTypesToWrite types =
        materialType == kTypeBar ? TTypesToWrite::OnlyBars : TTypesToWrite::OnlyPlates;
    if (!WriteChangedLines(types, std::move(linesBefore), countsBefore)) return;
    ReloadAndReselect(rows, topRow);
  }
  ShowInformationMessage(StandardizingMessage(materialType, result));
}

}  // namespace kv
