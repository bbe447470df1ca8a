// The keys of the line commands. The window sees every key first
// (ItemCommandKeyDown): the clipboard keys run their command when its button
// is enabled, F2, F3, F5 and F6 run theirs or say why they cannot. Keys it
// leaves reach the list (ListView1KeyDown): select all, Delete, and the
// clipboard keys once more for a window whose button was disabled. None of
// them ever touches the desktop's clipboard.
#include <QKeyEvent>
#include <QPushButton>

#include "main/main_window.h"
#include "main/material_list_view.h"
#include "shared/forms/busy_state.h"
#include "shared/user_messages.h"
#include "store/open_job.h"

namespace kv {
namespace {

// Maps key presses to the click handlers of the buttons, so a key goes through the same checks as
// a click. Both handlers return true when the key is used up and false when it may travel on.
// ItemCommandKeyDown goes mostly by whether the button is enabled, while ListView1KeyDown judges
// the clipboard keys by the selection and the job's own clipboard count. The texts here answer a
// key whose command is not available at the moment.
constexpr char kEditKeyText[] =
    "Sorry...the F2 shortcut for editing an item only applies when a single material list item is selected.  "
    "Select "
    "exactly one list item, and try again.";
constexpr char kDeleteKeyText[] =
    "Sorry...the F3 shortcut for deleting items only applies when one or more material list items are "
    "selected.  "
    "Make a list selection, and try again.";
constexpr char kRepeatKeyText[] =
    "Sorry...no item has been entered or edited in this session.  Thus, the Repeat Previous Entry function "
    "is not "
    "yet available.";
constexpr char kCopyByMarkKeyText[] =
    "Sorry...the material list does not contain any items.  Thus, the Copy by Piece Mark to Clipboard "
    "function is "
    "not yet available.";
constexpr char kListDeleteKeyText[] =
    "Sorry...the Delete key shortcut for deleting items only applies when one or more material list items "
    "are "
    "selected.  Make a list selection, and try again.";

// Keeps just the four modifiers compared below. Keys of the numeric pad also carry Qt's keypad
// flag, which would make an exact comparison fail for Shift+Insert typed there.
Qt::KeyboardModifiers CommandModifiers(const QKeyEvent* event) {
  return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool IsEnabled(QObject* command) {
  // A null pointer or an object that is not a widget gives null here and counts as disabled.
  auto* control = qobject_cast<QWidget*>(command);
  return control && control->isEnabled();
}

}  // namespace

bool TfrmMain::ItemCommandKeyDown(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = CommandModifiers(event);
  const int key = event->key();
  if (modifiers == Qt::ShiftModifier && key == Qt::Key_Insert) {
    if (!IsEnabled(btnPasteAtInsertionPoint_)) return false;
    btnPasteAtInsertionPointClick();
    return true;
  }
  // The comparison is exact: Ctrl+Shift+V matches neither this test nor the one for Shift, and is
  // returned unused further down.
  if (modifiers == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_C:
      case Qt::Key_Insert:
        if (!IsEnabled(btnCopySelectedItemsToClipboard_)) return false;
        btnCopySelectedItemsToClipboardClick();
        return true;
      case Qt::Key_V:
        if (!IsEnabled(btnPasteAtInsertionPoint_)) return false;
        btnPasteAtInsertionPointClick();
        return true;
      case Qt::Key_X:
        if (!IsEnabled(btnCutSelectedItemsToClipboard_)) return false;
        btnCutSelectedItemsToClipboardClick();
        return true;
      // Used up without running a command, so these two do not travel on to the list.
      case Qt::Key_Home:
      case Qt::Key_End:
        return true;
      default:
        return false;
    }
  }
  if (modifiers != Qt::NoModifier) return false;
  switch (key) {
    case Qt::Key_F2:
      if (IsEnabled(btnEditSelectedItem_)) {
        btnEditSelectedItemClick();
      } else {
        ShowErrorMessage(kEditKeyText);
      }
      return true;
    case Qt::Key_F3:
      if (IsEnabled(btnDeleteSelectedItems_)) {
        btnDeleteSelectedItemsClick();
      } else {
        ShowErrorMessage(kDeleteKeyText);
      }
      return true;
    case Qt::Key_F5:
      // Asks the job rather than a button. If an entry exists but item commands are refused just
      // now, the click handler returns quietly and F5 does nothing.
      if (openJob_.PreviousEntryAvailable()) {
        btnRepeatPreviousEntryClick();
      } else {
        ShowErrorMessage(kRepeatKeyText);
      }
      return true;
    case Qt::Key_F6:
      if (IsEnabled(btnCopyByPieceMarkToClipboard_)) {
        btnCopyByPieceMarkToClipboardClick();
      } else {
        ShowErrorMessage(kCopyByMarkKeyText);
      }
      return true;
    default:
      return false;
  }
}

bool TfrmMain::ListView1KeyDown(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = CommandModifiers(event);
  const int key = event->key();
  // Tested before the modifiers, so Delete also works with Shift or Ctrl held down.
  if (key == Qt::Key_Delete) {
    if (IsEnabled(btnDeleteSelectedItems_)) {
      btnDeleteSelectedItemsClick();
    } else {
      ShowErrorMessage(kListDeleteKeyText);
    }
    return true;
  }
  if (modifiers != Qt::ControlModifier) return false;
  const bool hasSelection = ListView1_->selectionModel()->hasSelection();
  switch (key) {
    case Qt::Key_A:
      SelectAllListItems(ListView1_);
      return true;
    case Qt::Key_C:
    case Qt::Key_Insert:
      // With nothing selected the key is still used up, but without a message, unlike Delete.
      if (hasSelection) btnCopySelectedItemsToClipboardClick();
      return true;
    case Qt::Key_X:
      if (hasSelection) btnCutSelectedItemsToClipboardClick();
      return true;
    case Qt::Key_V:
      // An empty job clipboard makes Ctrl+V do nothing, and the key still counts as handled.
      if (openJob_.ClipboardItemCount > 0) btnPasteAtInsertionPointClick();
      return true;
    default:
      return false;
  }
}

}  // namespace kv
