// Data Exchange > Import External Data: the import dialogs, then every line
// of the file through the entry form's checks into the open job, with a
// progress bar whose Cancel stops the run after the current line. Lines the
// checks accept are gathered and put into the list in blocks (the list
// shows them at every progress step); a line that needs the user brings up
// the entry form after the gathered ones went in, so the list always keeps
// file order. Each line counts as an unsaved change, and the auto-save rule
// writes the job crash-safe as after typed lines.
#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QRadioButton>
#include <memory>

#include "exchange/forms/import_dialogs.h"
#include "exchange/forms/import_error_summary_form.h"
#include "exchange/forms/sds2_import_options_form.h"
#include "exchange/import_file_reading.h"
#include "exchange/import_run.h"
#include "exchange/import_summary.h"
#include "exchange/kiss_format.h"
#include "main/import_line_population.h"
#include "main/main_window.h"
#include "main/material_entry_form.h"
#include "main/material_list_view.h"
#include "processing/material_list_editing.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/progress_pacer.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"

namespace kv {

void TfrmMain::ImportExternalDataClick() {
  if (ItemCommandsRefused()) return;
  WriteJobFirstIfUnsaved();
  TImportData dialog(openJob_.RootDir, AppStateList, this);
  dialog.exec();
  if (dialog.Canceled) return;
  TImportLineState state;
  state.AttemptToPlacePlateThicknessBeforeWidth = dialog.AttemptToPlacePlateThicknessBeforeWidth;
  state.AttemptToPlaceCheckeredPlateThicknessBeforeWidth =
      dialog.AttemptToPlaceCheckeredPlateThicknessBeforeWidth;
  state.AttemptToPlaceBarWidthBeforeThickness = dialog.AttemptToPlaceBarWidthBeforeThickness;
  const std::string sequence = TrimSpaces(FixedCharsToString(openJob_.Settings.defaultSequence));
  if (!sequence.empty()) {
    TfrmImportDefaultSequence ask(sequence, this);
    ask.exec();
    if (ask.ApplyDefaultSequenceToImportedItems) state.ImportDefaultSequence = sequence;
  }
  ImportItemsOneAtATime(dialog.FileToImport, state);
}

void TfrmMain::ImportItemsOneAtATime(const std::string& fileName, TImportLineState& state) {
  std::vector<std::string> lines;
  if (!ReadImportFileLines(fileName, lines)) {
    ShowErrorMessage("Since the file " + fileName +
                     " could not be opened, the import operation must be canceled.");
    return;
  }

  // What the run needs of the window. A local class of a member function
  // may reach the window's private parts.
  class WindowHost final : public ImportRunHost {
   public:
    WindowHost(TfrmMain& w, TImportLineState& state, QProgressDialog& progress)
        : w_(w),
          state_(state),
          progress_(progress),
          insertAboveWasChecked_(w.rbInsertAboveCurrentSelection_->isChecked()) {}

    bool AbortKISSImport(const std::string& line) override {
      const TKISSProducerPrompt prompt = KISSProducerPromptFor(line);
      if (prompt.StateKey.empty() || ReadStateBoolean("frmMain", prompt.StateKey, AppStateList)) return false;
      TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable ask(prompt.Message, &w_);
      ask.exec();
      StoreStateBoolean("frmMain", prompt.StateKey, ask.cbHideDialogInFuture->isChecked(), AppStateList);
      return ask.CancelKISSImport;
    }
    TSDS2MajorMarkCorrectionMode ChooseRepeatedMainMemberMarkMode() override {
      TfrmSDS2ImportOptions options(&w_);
      options.exec();
      return options.SDS2MajorMarkCorrectionMode;
    }
    bool ItemFits(const TMaterialItem& item, bool showMessage) override {
      // Gathered lines are not in the job yet: near a limit they go in
      // first, so the check counts them.
      if (w_.openJob_.MaterialList().size() + pending_.size() + 1 >=
          static_cast<std::size_t>(kMaxMaterialLinesOfOneType))
        Flush();
      if (showMessage) return w_.CheckLimitsBeforeAddingNewItem(item) == TLimitsError::NoLimitsError;
      return kv::CheckLimitsBeforeAddingNewItem(w_.openJob_, item.MaterialType) ==
             TLimitsError::NoLimitsError;
    }
    void AddCheckedItem(const TMaterialItem& item, bool markPreviousForDeletion) override {
      if (!markPreviousForDeletion) {
        pending_.push_back(item);
        return;
      }
      Flush();
      pending_.push_back(item);
      Flush();
      const std::vector<int> rows = w_.SelectedListRows();
      if (!rows.empty() && rows.front() > 0) w_.LinesMarkedForDeletion_.push_back(rows.front() - 1);
    }
    int EnterItemInForm(const TMaterialItem& newItem, const std::string& watchMark, int watchQuantity,
                        bool squareBar, TMaterialItem& accepted) override {
      Flush();
      TfrmEnterEditMaterialItem& form = w_.RetainedEntryForm();
      form.ImportLineIsSquareBar = squareBar;
      form.PopulateGUIControlsFromImportLine = ImportLinePopulation(w_.openJob_, state_);
      bool canceled = false;
      int code = w_.InsertNewOrEditExistingMaterialItem(TEnterEditImportMode::ImportExternalItem, newItem,
                                                        watchMark, watchQuantity, true, canceled);
      if (!canceled) {
        accepted = w_.openJob_.PreviousEntryItem();
        AfterFirstInsertedLine();
        return 0;
      }
      return code;
    }
    TBadImportLineAnswer AskAboutBadLine(bool placeholderAllowed, bool placeholderChecked) override {
      Flush();
      TfrmImportHandleBadItem dialog(&w_);
      dialog.cbAddPlaceHolderItem->setEnabled(placeholderAllowed);
      dialog.cbAddPlaceHolderItem->setChecked(placeholderAllowed && placeholderChecked);
      dialog.exec();
      TBadImportLineAnswer answer;
      answer.AddPlaceholder = placeholderAllowed && dialog.cbAddPlaceHolderItem->isChecked();
      answer.CancelImport = dialog.rbCancelImport->isChecked();
      return answer;
    }
    void AddPlaceholder(const TMaterialItem& placeholder) override {
      Flush();
      if (w_.InsertNewPreInitializedMaterialItem(placeholder, true)) AfterFirstInsertedLine();
    }
    bool Progress(int linesDone, int lineCount) override {
      // The list and the progress bar catch up with the run now and then.
      if (!pacer_.Due(linesDone, lineCount)) return false;
      Flush();
      progress_.setMaximum(lineCount);
      progress_.setValue(linesDone);
      QCoreApplication::processEvents();
      return progress_.wasCanceled();
    }

    // The gathered lines into the list, in file order.
    void Flush() {
      if (pending_.empty()) return;
      w_.InsertPastedLines(pending_);
      pending_.clear();
      AfterFirstInsertedLine();
      w_.AutoSaveIfDue();
    }
    // "Above the selection" holds for the first line only; the rest follow
    // it in file order.
    void AfterFirstInsertedLine() {
      if (insertAboveWasChecked_ && !switchedToBelow_) {
        switchedToBelow_ = true;
        w_.rbInsertBelowCurrentSelection_->setChecked(true);
        QCoreApplication::processEvents();
      }
    }
    void RestoreInsertPosition() {
      if (switchedToBelow_) w_.rbInsertAboveCurrentSelection_->setChecked(true);
      switchedToBelow_ = false;
    }

   private:
    TfrmMain& w_;
    TImportLineState& state_;
    QProgressDialog& progress_;
    std::vector<TMaterialItem> pending_;
    bool insertAboveWasChecked_;
    bool switchedToBelow_ = false;
    ProgressPacer pacer_;
  };

  MainFormGUIDisabled_ = true;
  DisableFormAndMenusForBusyState(this, ListView1_, Qt::WaitCursor);
  // Not a child of the window: the busy window must not disable its Cancel.
  QProgressDialog progress(QStringLiteral("Importing ") + AnsiToQString(fileName), QStringLiteral("Cancel"),
                           0, static_cast<int>(lines.size()));
  progress.setObjectName(QStringLiteral("ImportProgress"));
  progress.setWindowTitle(QStringLiteral("Import External Data"));
  progress.setWindowModality(Qt::NonModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.show();
  QCoreApplication::processEvents();

  WindowHost host(*this, state, progress);
  const TImportRunResult result = RunImport(lines, openJob_, state, host);
  host.Flush();
  progress.hide();
  if (!LinesMarkedForDeletion_.empty()) {
    std::vector<int> rows;
    rows.swap(LinesMarkedForDeletion_);
    DeleteSDS2MainMembers(rows);
  }
  host.RestoreInsertPosition();
  QCoreApplication::processEvents();
  // The form's hook points at this run's state.
  ReleaseEntryForm();
  EnableMainFormGUI();
  UpdateStatusLabels();
  AutoSaveIfDue();

  const TImportSummary summary = ComposeImportSummary(fileName, result.Counts, result.ErrorLines);
  if (summary.ShowForm) {
    TfrmImportErrorSummary form(summary.Text, openJob_.RootDir, this);
    form.ImportFileName = fileName;
    form.exec();
  } else {
    ShowInformationMessage(summary.Text);
  }
  if (result.Failed)
    ShowErrorMessage("Since the file " + fileName +
                     " could not be opened, the import operation must be canceled.");
}

}  // namespace kv
