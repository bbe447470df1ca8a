// The main window's enabling rules, its keyboard preview and the commands
// that work on the window itself: list colours, display style, price units,
// piece-mark scheme, contact details and the title screen.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "exchange/forms/export_data_form.h"
#include "main/command_availability.h"
#include "main/main_window.h"
#include "main/main_window_names.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "main/piece_mark_scheme_form.h"
#include "main/style_chooser_form.h"
#include "main/title_screen.h"
#include "processing/forms/estimating_values_form.h"
#include "processing/forms/price_units_form.h"
#include "processing/forms/sorting_options_form.h"
#include "processing/price_unit_routines.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/forms/display_styles.h"
#include "store/forms/list_colors_message.h"
#include "store/open_job.h"

namespace kv {
namespace {

// These follow openJob_.IsOpen() as one group. The strings are keys for Command, so a renamed
// control must be changed here as well as in the command table.
const char* const kJobDependentItems[] = {
    "CloseCurrentJob",
    "CopyJob",
    "MergeJob",
    "DefineAltFKeys",
    "SetUpPriceUnits",
    "SetUpExtendedEstimatingValues",
    "SpecifyPieceMarkScheme",
    "SetDefaultSequence",
    "ImportExternalData",
    "EntireMaterialListExport",
    "RegularMasterShipperExport",
    "RegularMasterShipperExport2",
    "AlphaSortedMasterShipperExport",
    "AlphaSortedMasterShipperExport2",
};

// These are enabled while the list has at least one row. ApplyPrices and ExporttoASCIIDelimited
// have no row in the command table; they are merely switched on and off along with the others.
const char* const kLineDependentItems[] = {
    "PrintUnsortedReport",
    "ConvertPlatestoBars",
    "ConvertBarstoPlates",
    "StandardizeBarDescriptions",
    "StandardizePlateDescriptions",
    "ConvertTStoHSS",
    "ConvertHSStoTS",
    "SortMaterial",
    "PrintSortedReport",
    "PrintSortedLabels",
    "NestMaterial",
    "PrintNestedReport",
    "PrintNestedLabels",
    "BuildBuyListfromNestedSummary1",
    "ApplyPrices",
    "ApplyPricesAutomatically",
    "ApplyPricesManually",
    "UnsortedEstimating",
    "SortedEstimating",
    "ShippingEstimating",
    "MasterShipperEstimating",
    "BuildBuyListfromNestedSummary2",
    "ShippingList",
    "MasterShipperReport",
    "MasterShipperLabels",
    "ShippingTicketReport",
    "ShippingTicketLabels",
    "StatusReport",
    "ShortageReport",
    "ExtractSequences",
    "ExporttoASCIIDelimited",
    "btnCopyByPieceMarkToClipboard",
    "pmnuCopyByPieceMarkToClipboard",
    "btnSelectAllItems",
    "pmnuSelectAllItems",
};

const char* const kSelectionDependentControls[] = {
    "btnEditSelectedItem",
    "pmnuEditSelectedItem",
    "btnDeleteSelectedItems",
    "pmnuDeleteSelectedItems",
    "btnCutSelectedItemsToClipboard",
    "pmnuCutSelectedItemsToClipboard",
    "btnCopySelectedItemsToClipboard",
    "pmnuCopySelectedItemsToClipboard",
};

// The keys FormKeyDown passes on to the list. Left and Right are not among them, so they stay with
// the control that has the focus.
bool IsNavigationKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
         key == Qt::Key_Home || key == Qt::Key_End;
}

}  // namespace

// Commands are either actions or widgets, which share no setEnabled in their common base QObject,
// so the kind is found by cast. A null command fails both casts and nothing happens.
void TfrmMain::SetEnabled(QObject* command, bool enable) {
  if (auto* action = qobject_cast<QAction*>(command)) {
    action->setEnabled(enable);
  } else if (auto* control = qobject_cast<QWidget*>(command)) {
    control->setEnabled(enable);
  }
}

void TfrmMain::EnableJobDependentMenuItems(bool enable) {
  for (const char* name : kJobDependentItems) SetEnabled(Command(name), enable);
}

// Reads the count from the model, so call it after rows were added or removed; it does not follow
// the model by itself.
void TfrmMain::EnableOrDisableControlsBasedOnItemCount() {
  const bool hasRows = listModel_->rowCount() > 0;
  for (const char* name : kLineDependentItems) SetEnabled(Command(name), hasRows);
}

// The counterpart of the busy state that SortMaterialClick sets up. The enabling rules come after
// the form is enabled, so that they have the last word on the controls they cover.
void TfrmMain::EnableMainFormGUI() {
  EnableFormAfterBusyState(this, Qt::ArrowCursor, ButtonToFocusWhenEnablingForm_);
  // While this flag is set, UpdateGUIBasedOnListViewSelection returns at once; clearing it lets
  // selection changes reach the buttons again.
  MainFormGUIDisabled_ = false;
  ApplyEnablingRules();
  // Handles waiting events before returning, so other handlers may run inside this call. It stands
  // last because the flag and the controls must be settled by then.
  QCoreApplication::processEvents();
}

// Recomputes the state of the controls from scratch, out of the selection, the row count, the
// clipboard count, the previous entry and whether a job is open. It keeps no state of its own, so
// it can be called again at any time once the window is built.
void TfrmMain::ApplyEnablingRules() {
  const bool hasSelection = ListView1_->selectionModel()->hasSelection();
  for (const char* name : kSelectionDependentControls) SetEnabled(Command(name), hasSelection);
  EnableOrDisableControlsBasedOnItemCount();
  SetEnabled(Command("btnPasteAtInsertionPoint"), openJob_.ClipboardItemCount > 0);
  SetEnabled(Command("pmnuPasteatInsertionPoint"), openJob_.ClipboardItemCount > 0);
  SetEnabled(Command("btnRepeatPreviousEntry"), openJob_.PreviousEntryAvailable());
  SetEnabled(Command("pmnuRepeatPreviousEntry"), openJob_.PreviousEntryAvailable());
  EnableJobDependentMenuItems(openJob_.IsOpen());
}

// The lighter path for a change of selection: it touches just the controls that depend on the
// selection, then the status labels.
void TfrmMain::UpdateGUIBasedOnListViewSelection() {
  // Deleting and cutting change the selection as rows go; acting on those half-way states would
  // switch buttons and labels for a list that is still changing.
  if (MainFormGUIDisabled_ || openJob_.DeleteInProgress || openJob_.CutInProgress) return;
  const int selected = static_cast<int>(ListView1_->selectionModel()->selectedRows().size());
  // Editing works on one item, so three selected rows disable it while delete, cut and copy stay
  // enabled.
  SetEnabled(Command("btnEditSelectedItem"), selected == 1);
  SetEnabled(Command("pmnuEditSelectedItem"), selected == 1);
  for (const char* name : {"btnDeleteSelectedItems", "pmnuDeleteSelectedItems",
                           "btnCutSelectedItemsToClipboard", "pmnuCutSelectedItemsToClipboard",
                           "btnCopySelectedItemsToClipboard", "pmnuCopySelectedItemsToClipboard"}) {
    SetEnabled(Command(name), selected > 0);
  }
  UpdateStatusLabels();
}

// Collects the row count, the selected rows, the current row and the chosen insert position, and
// leaves the decision to the free function. The result counts from 0; UpdateStatusLabels adds 1
// for display.
int TfrmMain::DetermineInsertionPoint() const {
  const QModelIndex current = ListView1_->selectionModel()->currentIndex();
  // The kv:: is required: inside the class the plain name would find this member, which takes no
  // arguments. A missing current row is passed as -1, as 0 would mean the first row.
  return kv::DetermineInsertionPoint(listModel_->rowCount(), SelectedListRows(),
                                     current.isValid() ? current.row() : -1, InsertPosition());
}

void TfrmMain::UpdateStatusLabels() {
  if (openJob_.DeleteInProgress || openJob_.CutInProgress) return;
  const int rows = listModel_->rowCount();
  lblLineCount_->setText(QString::number(rows));
  if (rows == 0) {
    lblLineRangeInView_->setText(QStringLiteral("N/A"));
  } else {
    // Rows count from 0 here and from 1 on the label. With 50 rows, top 10, a viewport of 400 and
    // rows 20 high, 20 rows fit and the label reads 11..30; with top 40 it reads 41..50, since the
    // end is capped at the row count.
    const int top = ListView1_->FirstVisibleRow();
    // At least 1, because it is the divisor below and a hidden row has height 0.
    const int rowHeight = std::max(1, ListView1_->rowHeight(top));
    // The division drops a partly visible last row. The lower limit of 1 keeps the range from
    // running backwards, such as 11..10, when the viewport is lower than one row.
    const int visibleRows = std::max(1, ListView1_->viewport()->height() / rowHeight);
    lblLineRangeInView_->setText(QString::number(top + 1) + QStringLiteral("..") +
                                 QString::number(std::min(top + visibleRows, rows)));
  }
  lblLineAtWhichNextItemWillBeInserted_->setText(QString::number(DetermineInsertionPoint() + 1));
}

// Returning true swallows the key, so the watched control never sees it; anything not taken here
// goes on to the base class.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The window previews the keys meant for its own controls, and only
    // while no dialog of its own is up.
    if (widget && widget->window() == this && !QApplication::activeModalWidget() &&
        !QApplication::activePopupWidget()) {
      if (FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
      // The list's own keys come second, so a key taken by FormKeyDown does not reach this
      // handler.
      if (watched == ListView1_ && ListView1KeyDown(static_cast<QKeyEvent*>(event))) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Item commands are tried first, with their modifiers intact. What remains is plain navigation:
// the focus moves to the list and the key is replayed there.
bool TfrmMain::FormKeyDown(QKeyEvent* event) {
  if (ItemCommandKeyDown(event)) return true;
  // Masks out the keypad modifier, so an arrow on the numeric keypad counts as unmodified.
  // Shift+Down, by contrast, is left to the focused control.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (modifiers != Qt::NoModifier) return false;
  if (!IsNavigationKey(event->key())) return false;
  // Navigation keys move in the list from anywhere in the window.
  if (listModel_->rowCount() == 0 || QApplication::focusWidget() == ListView1_) return false;
  // The focus must move before the key is replayed: the posted press passes this filter again, and
  // the focus test above is what stops it from being posted a second time.
  ListView1_->setFocus();
  // postEvent takes ownership, so the events must come from new and are not deleted here. Press
  // and release have equal priority and arrive in the order posted.
  QCoreApplication::postEvent(ListView1_, new QKeyEvent(QEvent::KeyPress, event->key(), Qt::NoModifier));
  QCoreApplication::postEvent(ListView1_, new QKeyEvent(QEvent::KeyRelease, event->key(), Qt::NoModifier));
  return true;
}

// The base class handles the change first; then the list palette is rebuilt, since a new style or
// palette brings new base colours.
void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) ApplyListColors();
}

// Starts from the application's palette for the list and not from the list's present one, so user
// colours set under the plain style do not linger after a switch to another style.
void TfrmMain::ApplyListColors() {
  // Only the plain style shows the user's colours; every other style
  // colours the list itself.
  QPalette palette = QApplication::palette(ListView1_);
  // The Disabled group is left out, so a disabled list keeps the style's own colours.
  if (ActiveDisplayStyleIsWindows()) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Base, listBackgroundColor_);
      palette.setColor(group, QPalette::Text, listFontColor_);
    }
  }
  // The selection shows also while the list has no focus.
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  // Setting a palette sends a change event and repaints, so an equal one is not set again.
  if (ListView1_->palette() != palette) ListView1_->setPalette(palette);
}

// Unlike ApplyListColors, this asks for no particular style, and setColor without a group fills
// the Disabled group too. It starts from the list's present palette, so the highlight colours
// stay; the next ApplyListColors builds the palette anew.
void TfrmMain::ShowUserListColors() {
  QPalette palette = ListView1_->palette();
  palette.setColor(QPalette::Base, listBackgroundColor_);
  palette.setColor(QPalette::Text, listFontColor_);
  ListView1_->setPalette(palette);
}

// Serves both colours; foreground picks the field, the dialog's names and its start colour. Under
// another style it stops with a message, because ApplyListColors would not show the choice.
void TfrmMain::ChangeListColor(bool foreground) {
  if (!ActiveDisplayStyleIsWindows()) {
    ShowListColorsNeedWindowsStyleMessage(ActiveDisplayStyleName());
    return;
  }
  QColorDialog dialog(foreground ? listFontColor_ : listBackgroundColor_, this);
  dialog.setObjectName(foreground ? QStringLiteral("ForegroundColorDialog")
                                  : QStringLiteral("BackgroundColorDialog"));
  // Has Qt draw the dialog itself instead of handing over to the platform's colour dialog.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(foreground ? QStringLiteral("Set Foreground Color")
                                   : QStringLiteral("Set Background Color"));
  // The fields change only after this point, so a cancelled dialog leaves both colours as they
  // were.
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor chosen = dialog.selectedColor();
  if (!chosen.isValid()) return;
  if (foreground) {
    listFontColor_ = chosen;
  } else {
    listBackgroundColor_ = chosen;
  }
  ApplyListColors();
}

void TfrmMain::pmnuChangeListForegroundColorClick() { ChangeListColor(true); }

void TfrmMain::pmnuChangeListBackgroundColorClick() { ChangeListColor(false); }

// The chooser's flag, not the result of exec, decides whether the style is stored, so it must be
// read while the chooser still exists.
void TfrmMain::pmnuStyleEntireAppClick() {
  TfrmStyleEntireApplication chooser(this);
  chooser.CalledAutomatically = false;
  chooser.exec();
  if (chooser.CallerNeedsToSaveStyle)
    StoreAppStyle(kApplicationTitle, ActiveDisplayStyleName(), AppStateList);
}

// The job is written before the dialog opens because the display is loaded again at the end, and
// unsaved lines must not be lost in that. The inner block destroys the dialog before the reload.
void TfrmMain::SetUpPriceUnitsClick() {
  WriteJobFirstIfUnsaved();
  {
    TfrmPriceUnits dialog(openJob_.RootDir, this);
    dialog.exec();
    // Runs however the dialog was closed, since exec's result is not looked at, and has to stay
    // inside the block that owns dialog.
    CopyPriceUnits(dialog.PriceUnit, openJob_.Settings.priceUnits);
  }
  LoadOrReloadMainDisplay();
}

void TfrmMain::SetUpExtendedEstimatingValuesClick() {
  WriteJobFirstIfUnsaved();
  const TFolderAndJobCombo& job = openJob_.Slot(1);
  // The wait cursor covers just the building of the dialog. Override cursors are stacked, so each
  // set needs its restore, here before exec, or the user would work in the dialog with a wait
  // cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TfrmEstimatingValues dialog(openJob_.RootDir, job.Folder.Index, job.Job.Index, this);
  dialog.AskHold = openJob_.HoldCheck();
  QApplication::restoreOverrideCursor();
  dialog.exec();
}

void TfrmMain::SpecifyPieceMarkSchemeClick() {
  WriteJobFirstIfUnsaved();
  TfrmPieceMarkScheme dialog(openJob_, this);
  dialog.exec();
}

void TfrmMain::SortMaterialClick() {
  // The sort works on the job's files, so it must see the lines in memory.
  WriteJobFirstIfUnsaved();
  // The list is emptied and the labels brought up to date before processEvents, so the window
  // shows that state while the sort dialog is up.
  ClearListView(ListView1_, false);
  UpdateStatusLabels();
  QCoreApplication::processEvents();
  // Set before the form is disabled, so selection changes from here on no longer switch buttons.
  MainFormGUIDisabled_ = true;
  DisableFormForBusyState(this, false, ListView1_, Qt::WaitCursor);
  {
    const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
    TfrmSortingOptions dialog(
        TJobToSort{openJob_.RootDir, job.Folder.Index, job.Job.Index,
                   openJob_.Shipping.JobUsesNormalPieceMarkScheme, openJob_.HoldCheck()},
        this);
    // The result is not needed, as the reload follows either way. The block ends the dialog, and
    // the job reference with it, before that reload.
    dialog.exec();
  }
  // Sorted or not, the list is read again from the files and the window
  // comes back.
  LoadOrReloadMainDisplay();
}

// The table passes false, false for the entire material list; true, false for the regular master
// shipper; and true, true for the alphabetically sorted one.
void TfrmMain::ExportToDelimitedClick(bool masterShipper, bool alphaSorted) {
  WriteJobFirstIfUnsaved();
  RunDelimitedExportCommand(openJob_, this, masterShipper, alphaSorted);
  ListView1_->setFocus();
}

void TfrmMain::ContactMorvaneClick() {
  ShowInformationMessage("Morvane" + LineBreak + "1400 Foundry Road" + LineBreak +
                         "Harlow Springs, PA 17032" + DoubleLineBreak + "Phone: (717) 555-0148" +
                         DoubleLineBreak + "E-mail: support@morvane.example");
}

void TfrmMain::AboutClick() {
  WriteJobFirstIfUnsaved();
  TTitleScreen title(openJob_.OruSystemInfo, this);
  title.exec();
}

void TfrmMain::btnSelectAllItemsClick() {
  SelectAllListItems(ListView1_);
  // A click on the button takes the focus away; giving it back lets the next key act on the
  // selected rows.
  ListView1_->setFocus();
}

void TfrmMain::SetNoJobCaption() { setWindowTitle(QStringLiteral("Kelvatro   <no job open>")); }

// Needs an open job, as the name is read from its slot. It is stored as ANSI text and must be
// converted for Qt.
void TfrmMain::SetJobCaption() {
  setWindowTitle(QStringLiteral("Kelvatro   <") +
                 AnsiToQString(openJob_.FolderAndJobSlots[kOpenJobSlot].Job.Name) + QStringLiteral(">"));
}

// The final processEvents paints label and bar before the caller's work begins, since a long task
// that does not return to the event loop would leave them unseen. The bar's value is not touched
// here; HideTaskLabelAndGauge has set it back.
void TfrmMain::PrepareTaskLabelAndGauge(const QString& taskDescription) {
  lblProgressHeader_->setText(taskDescription);
  lblProgressHeader_->setVisible(true);
  ProgressBar1_->setVisible(true);
  QCoreApplication::processEvents();
}

// The bar is hidden before it goes back to 0, so the user does not see it jump, and the next task
// starts from an empty bar.
void TfrmMain::HideTaskLabelAndGauge() {
  ProgressBar1_->setVisible(false);
  ProgressBar1_->setValue(0);
  lblProgressHeader_->setVisible(false);
  lblProgressHeader_->clear();
  QCoreApplication::processEvents();
}

}  // namespace kv
