// Deleting lines and the program's own clipboard in the main window: cut,
// copy, copy by piece mark, paste (one at a time through the entry form, or
// all at once), delete, and the removal of the Main Members an import found
// redundant. The rules are the core's (processing/material_list_editing.h,
// material_clipboard.h, material_paste.h); here they meet the list, the
// buttons and the user.
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <optional>

#include "main/main_window.h"
#include "main/material_entry_form.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "processing/material_clipboard.h"
#include "processing/material_paste.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/choose_paste_method_form.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// Sets a busy flag of the open job for the length of a command.
auto RaiseBusyFlag(bool& flag) {
  // The guard clears the flag to false, not to its earlier value, so two commands must not hold
  // the same flag at once. Callers keep the guard in a named variable; an unnamed one would lower
  // the flag again straight away.
  flag = true;
  return ScopeExit([&flag] { flag = false; });
}

// The hourglass, and drawing of the list suspended for long removals; both
// come back however the removal ends.
auto ShowRemovalInProgress(QWidget* list, bool suspendDrawing) {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  // Lets the hourglass appear before the removal keeps the event loop from running.
  QCoreApplication::processEvents();
  // Null means drawing was left on, and the guard below tests the same pointer, so it turns back
  // on only what was turned off here. 25 rows are removed with drawing on, 26 with it off.
  QWidget* suspended = suspendDrawing ? list : nullptr;
  if (suspended) suspended->setUpdatesEnabled(false);
  return ScopeExit([suspended] {
    if (suspended) suspended->setUpdatesEnabled(true);
    // Qt stacks override cursors, so each one set above needs exactly one restore.
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
  });
}

// Removals of this many rows or more suspend the list's drawing.
constexpr int kRowsForSuspendedDrawing = 26;

}  // namespace

void TfrmMain::ConnectListEditingCommands() {
  connect(ListView1_, &QAbstractItemView::doubleClicked, this, &TfrmMain::btnEditSelectedItemClick);
}

void TfrmMain::EnablePasteControls() {
  SetEnabled(Command("btnPasteAtInsertionPoint"), true);
  SetEnabled(Command("pmnuPasteatInsertionPoint"), true);
}

// Answers true when the clipboard may be overwritten. Cut lines are no longer in the list, so
// replacing them would lose them; copied lines need no question.
bool TfrmMain::ConfirmReplacingCutItems(bool cutting) {
  if (!openJob_.ClipboardHoldsCutItems) return true;
  MessageButton answer;
  // Closing the box in some other way is no answer, and the question comes again.
  do {
    answer = Messages().Show({MessageKind::Confirmation,
                              ConfirmReplacingCutItemsQuestion(cutting),
                              {MessageButton::Yes, MessageButton::No},
                              {},
                              MessageButton::No});
  } while (answer != MessageButton::Yes && answer != MessageButton::No);
  return answer == MessageButton::Yes;
}

void TfrmMain::btnDeleteSelectedItemsClick() {
  if (ItemCommandsRefused() || !ListView1_->selectionModel()->hasSelection()) return;
  {
    // The inner block lowers the flag before the buttons are brought up to date below.
    const auto busy = RaiseBusyFlag(openJob_.DeleteInProgress);
    HandleCutAndDeleteOperations(false);
  }
  UpdateGUIBasedOnListViewSelection();
}

// Shared by cut and delete. Either all the selected rows go or, if one of them carries a shipped
// mark, none do.
void TfrmMain::HandleCutAndDeleteOperations(bool cutToClipboard) {
  const std::vector<int> rows = SelectedListRows();
  const int n = static_cast<int>(rows.size());
  if (n == 0) return;
  // Only a delete is confirmed here; a cut can be pasted back, and its caller has already asked
  // about cut lines still waiting on the clipboard.
  if (!cutToClipboard && !AskYesNo(DeleteConfirmationQuestion(n))) {
    if (listModel_->rowCount() == 0) EnableOrDisableControlsBasedOnItemCount();
    return;
  }
  {
    const auto scope = ShowRemovalInProgress(ListView1_, n >= kRowsForSuspendedDrawing);
    const int firstSelected = rows.front();
    const std::vector<std::string> shipped = ShippedMarksOfRows(openJob_, rows);
    if (!shipped.empty()) {
      // Nothing goes, for a cut as for a delete.
      ShowErrorMessage(DeletionRefusedMessage(shipped));
    } else {
      // The clipboard is filled first, because the row numbers fit the list only until DeleteLines
      // has run.
      if (cutToClipboard) {
        PutRowsOnClipboard(openJob_, rows, true);
        EnablePasteControls();
      }
      ListView1_->selectionModel()->clear();
      openJob_.DeleteLines(rows);
      const int remaining = listModel_->rowCount();
      // The line that moved up into the gap gets the focus, or the new last line if the end was
      // removed. From ten lines, removing rows 3 to 5 leaves seven and selects min(3, 6) = 3;
      // removing rows 8 and 9 leaves eight and selects min(8, 7) = 7.
      if (remaining > 0) SelectAndFocusRow(std::min(firstSelected, remaining - 1));
    }
  }
  if (listModel_->rowCount() == 0) EnableOrDisableControlsBasedOnItemCount();
}

void TfrmMain::btnCutSelectedItemsToClipboardClick() {
  if (ItemCommandsRefused() || !ListView1_->selectionModel()->hasSelection()) return;
  {
    const auto busy = RaiseBusyFlag(openJob_.CutInProgress);
    if (ConfirmReplacingCutItems(true)) {
      HandleCutAndDeleteOperations(true);
      EnablePasteControls();
    }
  }
  UpdateGUIBasedOnListViewSelection();
}

void TfrmMain::btnCopySelectedItemsToClipboardClick() {
  if (ItemCommandsRefused() || !ListView1_->selectionModel()->hasSelection()) return;
  const auto busy = RaiseBusyFlag(openJob_.CopyInProgress);
  if (!ConfirmReplacingCutItems(false)) return;
  PutRowsOnClipboard(openJob_, SelectedListRows(), false);
  EnablePasteControls();
}

void TfrmMain::btnCopyByPieceMarkToClipboardClick() {
  if (ItemCommandsRefused()) return;
  const auto busy = RaiseBusyFlag(openJob_.CopyInProgress);
  if (!ConfirmReplacingCutItems(false)) return;
  std::string text;
  // A blank or unknown mark leads to another prompt. The loop ends after one line is copied or
  // when the prompt returns false, which leaves the clipboard as it was.
  while (InputQuery("Copy to Clipboard by Piece Mark",
                    "Please specify the Piece Mark of the item you wish to copy to the clipboard.", text)) {
    const std::string mark = TrimSpaces(text);
    if (mark.empty()) continue;
    const std::optional<int> row = FindLineByPieceMark(openJob_, mark);
    // Tests whether a row was found, not its number: row 0 is a valid find.
    if (!row) {
      ShowErrorMessage(CopyByPieceMarkNotFoundMessage(mark));
      continue;
    }
    PutRowsOnClipboard(openJob_, {*row}, false);
    EnablePasteControls();
    ShowInformationMessage(CopyByPieceMarkCopiedMessage(mark));
    return;
  }
}

void TfrmMain::btnPasteAtInsertionPointClick() {
  if (ItemCommandsRefused()) return;
  const auto busy = RaiseBusyFlag(openJob_.PasteInProgress);
  const int count = ClipboardLineCount(openJob_);
  // With no line or a single one there is nothing to choose, so the user is not asked. From two
  // lines on, ChoosePasteMethod decides if it is set, otherwise the form does.
  const bool oneAtATime =
      count < 2 || (ChoosePasteMethod ? ChoosePasteMethod(count) : PasteOneAtATimeWithReview(count, this));
  if (!oneAtATime) {
    // Checked before anything is inserted or disabled, so a refusal leaves the list and the window
    // untouched.
    if (const std::optional<std::string> refusal = PasteAllAtOnceRefusal(openJob_)) {
      ShowErrorMessage(*refusal);
      return;
    }
  }
  PasteClipboardItemsOneAtATime(!oneAtATime);
}

// Serves both ways of pasting, despite its name: false shows the entry form for each line, true
// runs the lines through the hidden form and inserts them in batches.
void TfrmMain::PasteClipboardItemsOneAtATime(bool useInvisibleEntryForm) {
  const bool insertAboveWasChecked = rbInsertAboveCurrentSelection_->isChecked();
  bool switchedToBelow = false;
  // After the first line, "above" becomes "below" so that the pasted block
  // keeps the clipboard's order.
  const auto afterFirstInsertedLine = [&] {
    // Pasting A, B, C above X puts A above X, then B below A and C below B, giving A, B, C, X.
    // Staying on "above" would put B over A and turn the block round.
    if (insertAboveWasChecked && !switchedToBelow) {
      switchedToBelow = true;
      rbInsertBelowCurrentSelection_->setChecked(true);
      QCoreApplication::processEvents();
    }
  };
  // Set up before any line is pasted, so the user's choice of "above" and the window come back on
  // every way out, an exception included. The button is touched only if it was switched here.
  const ScopeExit restore([this, useInvisibleEntryForm, &switchedToBelow] {
    if (switchedToBelow) rbInsertAboveCurrentSelection_->setChecked(true);
    if (useInvisibleEntryForm) {
      ReleaseEntryForm();
      EnableMainFormGUI();
    }
    UpdateStatusLabels();
  });

  const TMaterialList lines = ClipboardLinesToPaste(openJob_);
  if (!useInvisibleEntryForm) {
    for (const TMaterialItem& line : lines) {
      // A line that was not inserted does not count as the first, so the next one still goes above
      // the selection.
      if (InsertNewPreInitializedMaterialItem(line, false)) afterFirstInsertedLine();
    }
  } else {
    MainFormGUIDisabled_ = true;
    DisableFormAndMenusForBusyState(this, ListView1_, Qt::WaitCursor);
    PasteLinesAllAtOnce(
        openJob_, lines,
        [this](const TMaterialItem& refused, const std::function<void()>& putInGathered) {
          return ReviewPastedLine(refused, putInGathered);
        },
        [&](const std::vector<TMaterialItem>& batch) {
          // The switch follows a whole batch, since InsertPastedLines places all its lines from
          // one insertion point.
          InsertPastedLines(batch);
          afterFirstInsertedLine();
        });
  }
  // Once pasted, cut lines are no longer at risk.
  openJob_.ClipboardHoldsCutItems = false;
}

// Runs one line through the hidden entry form and returns it as the form left it, or nothing if
// the user cancelled or the form ended with an error code.
std::optional<TMaterialItem> TfrmMain::ReviewPastedLine(const TMaterialItem& line,
                                                        const std::function<void()>& putInGathered) {
  TfrmEnterEditMaterialItem& form = RetainedEntryForm();
  // The form is kept between runs, so what an earlier run left in these fields is overwritten
  // before each start.
  form.UsageMode = TEnterEditImportMode::AddNewItem;
  form.MaterialItem = line;
  form.RedundantMajorPieceMarkToWatchFor.clear();
  form.RedundantMajorMarkQuantityToWatchFor = 0;
  form.MarkPreviousItemForDeletion = false;
  bool finished = false;
  form.StartAutomaticRun([&finished] { finished = true; });
  // Only a line the hidden form cannot settle brings it up.
  if (!finished) {
    // Runs before the wait, so the lines gathered so far enter the list ahead of the one under
    // review.
    putInGathered();
    QEventLoop loop;
    QObject::connect(&form, &TfrmEnterEditMaterialItem::RunFinished, &loop, &QEventLoop::quit);
    // Connected first, tested second: inserting the gathered lines can process events, and the
    // form may finish during that time. A quit sent before exec has no effect, and the loop would
    // then wait for a signal already gone.
    if (!form.Finished()) loop.exec();
  }
  if (form.UserCanceled || form.ItemErrorCode != 0) return std::nullopt;
  return form.MaterialItem;
}

void TfrmMain::InsertPastedLines(const std::vector<TMaterialItem>& lines) {
  if (lines.empty()) return;
  // Insertion point and position are read while the selection still stands, as the next step
  // clears it.
  const int first = DetermineInsertionPoint();
  const TInsertPosition position = InsertPosition();
  DeselectAllListItems(ListView1_);
  // The row returned by EnterPastedLines becomes the selection, from which a following batch
  // continues.
  SelectAndFocusRow(EnterPastedLines(openJob_, first, position, lines));
  UpdateStatusLabels();
}

// Works on its own copy, so the caller's list of indices stays as it was. No question is asked,
// and one shipped mark stops the whole removal.
void TfrmMain::DeleteSDS2MainMembers(std::vector<int>& indicesOfItemsToDelete) {
  std::vector<int> rows = indicesOfItemsToDelete;
  // unique drops only equal neighbours, hence the sort: 7, 3, 7 becomes 3, 7, 7 and then 3, 7. The
  // count that decides on suspended drawing is thus of distinct rows.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return;
  const auto scope =
      ShowRemovalInProgress(ListView1_, static_cast<int>(rows.size()) >= kRowsForSuspendedDrawing);
  const std::vector<std::string> shipped = ShippedMarksOfRows(openJob_, rows);
  if (!shipped.empty()) {
    ShowErrorMessage(MainMemberDeletionRefusedMessage(shipped));
    return;
  }
  ListView1_->selectionModel()->clear();
  openJob_.DeleteLines(rows);
  // Focus goes to the last remaining line, not to the gap as after a cut or delete: 40 lines less
  // 2 select row 37.
  if (listModel_->rowCount() > 0) SelectAndFocusRow(listModel_->rowCount() - 1);
}

}  // namespace kv
