// Delete, cut, copy and paste of the plate-nesting values editor, and its
// keys. The editor's clipboard is its own, not the desktop's.
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "nesting/forms/plate_nesting_values_form.h"
#include "nesting/forms/plate_stock_list_model.h"
#include "nesting/forms/plate_values_operation_p.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/choose_paste_method_form.h"
#include "shared/scope_exit.h"
#include "shared/user_messages.h"

namespace kv {

// CutItems marks clipboard plates that were cut and not yet pasted. Overwriting them would lose
// them, hence the question, with No preselected; an answer other than Yes or No asks again. The
// cutting argument only chooses the wording.
bool TfrmPlateNestingValues::AskToReplaceCutPlates(bool cutting) {
  if (!editing_.CutItems) return true;
  MessageButton answer;
  do {
    answer = Messages().Show({MessageKind::Confirmation,
                              ReplaceCutPlatesQuestion(cutting),
                              {MessageButton::Yes, MessageButton::No},
                              {},
                              MessageButton::No});
  } while (answer != MessageButton::Yes && answer != MessageButton::No);
  return answer == MessageButton::Yes;
}

void TfrmPlateNestingValues::btnDeleteSelectedItemsClick() {
  if (IsBusy() || SelectedRows().empty()) return;
  HandleCutAndDeleteOperations(false);
}

void TfrmPlateNestingValues::btnCutSelectedItemsToClipboardClick() {
  if (IsBusy() || SelectedRows().empty() || !AskToReplaceCutPlates(true)) return;
  HandleCutAndDeleteOperations(true);
}

// Works from one copy of the selected rows, since the selection is cleared before they are
// removed. Only a delete asks first; cut plates can still be pasted back. The inner block ends the
// operation before the buttons are brought up to date.
void TfrmPlateNestingValues::HandleCutAndDeleteOperations(bool CutToClipboard) {
  const std::vector<int> selected = SelectedRows();
  const int n = static_cast<int>(selected.size());
  if (!CutToClipboard && !AskYesNo(DeleteStockPlatesQuestion(n), MessageButton::No)) return;
  {
    PlateValuesOperation operation(this);
    // Up to 25 rows go with painting left on; from 26 on it is off until the removal is complete.
    ListView1_->setUpdatesEnabled(n < 26);
    ListView1_->selectionModel()->clear();
    // The model hears of the whole removal at once: rows may be far apart.
    model_->BeginReset();
    // The returned row is selected only after EndReset, because a model reset drops the selection.
    // SelectRow ignores a row outside the list, as when the last plate is gone.
    const int select = editing_.RemoveStockPlates(selected, CutToClipboard);
    model_->EndReset();
    ListView1_->setUpdatesEnabled(true);
    SelectRow(select);
  }
  if (CutToClipboard) SetEnabledPair(btnPasteAtInsertionPoint_, pmnuPaste_, true);
  EnableOrDisableControlsBasedOnItemCount();
  UpdateGUIBasedOnListViewSelection();
}

void TfrmPlateNestingValues::btnCopySelectedItemsToClipboardClick() {
  if (IsBusy() || SelectedRows().empty() || !AskToReplaceCutPlates(false)) return;
  editing_.CopyStockPlates(SelectedRows());
  SetEnabledPair(btnPasteAtInsertionPoint_, pmnuPaste_, true);
}

void TfrmPlateNestingValues::btnPasteAtInsertionPointClick() {
  if (IsBusy() || editing_.Clipboard.empty()) return;
  const bool oneAtATime = PasteOneAtATimeWithReview(static_cast<int>(editing_.Clipboard.size()), this);
  // Only an all-at-once paste needs room for the whole clipboard up front. One at a time, the
  // limit is checked before each plate, so those that fit can still go in.
  if (!oneAtATime && !editing_.ClipboardFitsAllAtOnce()) {
    ShowErrorMessage(
        PasteWouldExceedLimitText(editing_.Count(), static_cast<int>(editing_.Clipboard.size())));
    return;
  }
  PasteClipboardItemsOneAtATime(!oneAtATime);
}

void TfrmPlateNestingValues::PasteClipboardItemsOneAtATime(bool UseInvisbleEntryForm) {
  PlateValuesOperation operation(this);
  if (UseInvisbleEntryForm) EnterBusyState();
  bool switchedToBelow = false;
  // Runs on an exception too, giving the user's radio button back and ending the busy state. It is
  // declared after operation and so runs before that object is destroyed.
  const ScopeExit restore([this, &switchedToBelow] {
    if (switchedToBelow) rbInsertAbove_->setChecked(true);
    EnableMainFormGUI();
  });
  // A copy: the clipboard itself stays for another paste.
  const std::vector<StockPlateRecord> plates = editing_.Clipboard;
  for (const StockPlateRecord& plate : plates) {
    // A plate that is cancelled or refused returns false but does not stop the loop; the next one
    // is still tried.
    const bool added = InsertNewPreInitializedStockPlate(plate, UseInvisbleEntryForm);
    // After the first plate, the rest follow it in clipboard order.
    if (added && rbInsertAbove_->isChecked()) {
      // With P and Q pasted above X, P goes in and becomes the selected row, and inserting below
      // it gives P, Q, X. Staying on "above" would give Q, P, X.
      rbInsertBelow_->setChecked(true);
      switchedToBelow = true;
    }
  }
  // From here on, neither replacing the clipboard nor closing the editor asks about cut plates.
  editing_.CutItems = false;
}

void TfrmPlateNestingValues::keyPressEvent(QKeyEvent* event) {
  // The mask drops flags such as the keypad one, so keypad arrows count as unmodified keys.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (modifiers & Qt::AltModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
    QDialog::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool shift = modifiers == Qt::ShiftModifier;
  // A shortcut whose button is disabled does nothing, unlike F2 and F3, which explain themselves
  // with a message.
  const auto run = [event](bool enabled, auto&& action) {
    if (enabled) {
      action();
      event->accept();
    }
  };
  if (modifiers == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_F2:
        if (btnEditSelectedItem_->isEnabled()) {
          EditExistingStockPlate();
        } else {
          ShowErrorMessage(kF2NeedsOnePlateText);
        }
        return;
      case Qt::Key_F3:
        if (btnDeleteSelectedItems_->isEnabled()) {
          btnDeleteSelectedItemsClick();
        } else {
          ShowErrorMessage(kF3NeedsSelectionText);
        }
        return;
      case Qt::Key_F5:
        RepeatPreviousEntry();
        return;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        // Moving keys act on the list wherever the focus is.
        if (editing_.Count() > 0 && focusWidget() != ListView1_) {
          // The key is sent on as a new event once the list has the focus. The focus test above
          // also prevents a loop: a key the list leaves unhandled comes back to this dialog and
          // then goes to QDialog.
          ListView1_->setFocus();
          QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier);
          QCoreApplication::sendEvent(ListView1_, &again);
          return;
        }
        break;
      default:
        break;
    }
  }
  if ((ctrl && key == Qt::Key_C) || (ctrl && key == Qt::Key_Insert)) {
    run(btnCopySelectedItemsToClipboard_->isEnabled(), [this] { btnCopySelectedItemsToClipboardClick(); });
    return;
  }
  if ((ctrl && key == Qt::Key_V) || (shift && key == Qt::Key_Insert)) {
    run(btnPasteAtInsertionPoint_->isEnabled(), [this] { btnPasteAtInsertionPointClick(); });
    return;
  }
  if (ctrl && key == Qt::Key_X) {
    run(btnCutSelectedItemsToClipboard_->isEnabled(), [this] { btnCutSelectedItemsToClipboardClick(); });
    return;
  }
  if (ctrl && (key == Qt::Key_Home || key == Qt::Key_End)) return;  // taken and ignored
  QDialog::keyPressEvent(event);
}

bool TfrmPlateNestingValues::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QPushButton*>(watched)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A button would use a plain Up or Down to move the focus to a neighbouring button, so the key
    // is taken before it gets there.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier) {
      keyPressEvent(key);
      return true;
    }
  }
  if (watched == ListView1_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    // Delete is handled only while the list has the focus, with or without modifiers; F3 does the
    // same from elsewhere in the window.
    if (k == Qt::Key_Delete) {
      if (btnDeleteSelectedItems_->isEnabled()) {
        btnDeleteSelectedItemsClick();
      } else {
        ShowErrorMessage(kDeleteKeyNeedsSelectionText);
      }
      return true;
    }
    // Taken before the table sees them, since it has its own use for some, such as Ctrl+C and
    // Ctrl+Home. keyPressEvent then applies the same rules as for the rest of the window.
    if (k == Qt::Key_F2 || k == Qt::Key_F3 || k == Qt::Key_F5 ||
        ((key->modifiers() & Qt::ControlModifier) &&
         (k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_X || k == Qt::Key_Insert || k == Qt::Key_Home ||
          k == Qt::Key_End)) ||
        ((key->modifiers() & Qt::ShiftModifier) && k == Qt::Key_Insert)) {
      keyPressEvent(key);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv
