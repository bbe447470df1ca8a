/*
 * Edits one stock plate in a dialog whose rows depend on the plate's material type. The caller
 * sets StockPlate, UsageMode and DefaultGrades before showing it, because the first show runs
 * Grunt, which turns the record into texts and picks the visible rows. OK gathers the texts again,
 * has them validated and replaces StockPlate only when no error comes back. Cancel leaves the
 * record alone and sets UserCanceled. Both set FormCloseAllowed_ before closing, and an event
 * filter on the input widgets adds the keyboard shortcuts.
 */
#include "nesting/forms/stock_plate_entry_form.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/ask_until_answered.h"
#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/forms/form_state.h"
#include "store/item_errors.h"
#include "store/material_item.h"

namespace kv {
namespace {

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QLabel* Label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

TfrmEnterEditPlateNestingStock::TfrmEnterEditPlateNestingStock(AltTextsSource altTexts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmEnterEditPlateNestingStock"));
  setWindowTitle(QStringLiteral("Enter / Edit Plate-Nesting Stock"));
  grid_ = new QGridLayout;
  edtQuantity_ = Edit("edtQuantity", this);
  edtThickness_ = Edit("edtThickness", this);
  edtThickness_->setToolTip(QStringLiteral("Examples: 1/4, 1/2, etc."));
  edtWidth_ = Edit("edtWidth", this);
  edtWidth_->setToolTip(QStringLiteral("Examples: 24, 32 1/2, etc."));
  edtBearingBarDepthHeight_ = Edit("edtBearingBarDepthHeight", this);
  edtBearingBarDepthHeight_->setToolTip(QStringLiteral("Examples: 3/4, 1 1/2, etc."));
  edtBearingBarWidthThickness_ = Edit("edtBearingBarWidthThickness", this);
  edtBearingBarWidthThickness_->setToolTip(QStringLiteral("Examples: 1/8, 3/16, etc."));
  cbMeshType_ = new QComboBox(this);
  cbMeshType_->setObjectName(QStringLiteral("cbMeshType"));
  for (const std::string& mesh : StockPlateMeshTypeList()) cbMeshType_->addItem(AnsiToQString(mesh));
  edtGratingWidth_ = Edit("edtGratingWidth", this);
  edtGratingWidth_->setToolTip(QStringLiteral("Examples: 12 3/4, 15 11/16, 48, etc."));
  edtLength_ = Edit("edtLength", this);
  edtGrade_ = Edit("edtGrade", this);
  edtCamber_ = Edit("edtCamber", this);
  edtCamber_->setToolTip(QStringLiteral("Examples: 1/2, 1 1/4, 15 11/16, etc."));
  edtKerf_ = Edit("edtKerf", this);

  const auto inches = [this] { return Label(QStringLiteral("in."), this); };
  AddRow(Label(QStringLiteral("Quantity"), this), edtQuantity_, nullptr);
  // rowCount() is the next free row, so the rows from here up to the count after the following
  // AddRow calls are the ones only plates use.
  const int plateStart = grid_->rowCount();
  AddRow(Label(QStringLiteral("Thickness"), this), edtThickness_, nullptr);
  AddRow(Label(QStringLiteral("Width"), this), edtWidth_, inches());
  for (int row = plateStart; row < grid_->rowCount(); ++row) {
    for (int column = 0; column < 3; ++column) {
      // Thickness has no unit label, so its third cell is empty and itemAtPosition returns null
      // there.
      if (QLayoutItem* item = grid_->itemAtPosition(row, column)) plateRows_.push_back(item->widget());
    }
  }
  // Gathered in the same way for bar grating. Grunt shows one set and hides the other, and hidden
  // widgets take no room in the layout.
  const int gratingStart = grid_->rowCount();
  AddRow(Label(QStringLiteral("Bearing Bar\nDepth / Height"), this), edtBearingBarDepthHeight_, inches());
  AddRow(Label(QStringLiteral("Bearing Bar\nWidth / Thickness"), this), edtBearingBarWidthThickness_,
         inches());
  AddRow(Label(QStringLiteral("Mesh\nType"), this), cbMeshType_, nullptr);
  AddRow(Label(QStringLiteral("Grating\nWidth"), this), edtGratingWidth_, inches());
  for (int row = gratingStart; row < grid_->rowCount(); ++row) {
    for (int column = 0; column < 3; ++column) {
      if (QLayoutItem* item = grid_->itemAtPosition(row, column)) gratingRows_.push_back(item->widget());
    }
  }
  AddRow(Label(QStringLiteral("Length"), this), edtLength_, nullptr);
  AddRow(Label(QStringLiteral("Grade"), this), edtGrade_, nullptr);
  // Camber belongs to plates only but stands below the shared length and grade rows, outside the
  // span gathered above, so its cells are added to plateRows_ separately.
  const int camberRow = grid_->rowCount();
  AddRow(Label(QStringLiteral("Camber / MO"), this), edtCamber_, inches());
  for (int column = 0; column < 3; ++column) {
    if (QLayoutItem* item = grid_->itemAtPosition(camberRow, column)) plateRows_.push_back(item->widget());
  }
  AddRow(Label(QStringLiteral("Kerf :"), this), edtKerf_, inches());

  auto* flips = new QGroupBox(QStringLiteral("Flipping of Rectangular Plates within Stock"), this);
  rbAllowFlips_ = new QRadioButton(QStringLiteral("Allow rectangles to be flipped within stock"), flips);
  rbAllowFlips_->setObjectName(QStringLiteral("rbAllowFlips"));
  rbDoNotAllowFlips_ = new QRadioButton(
      QStringLiteral("Do not flip rectangles (always maintain original orientation)"), flips);
  rbDoNotAllowFlips_->setObjectName(QStringLiteral("rbDoNotAllowFlips"));
  auto* flipLayout = new QVBoxLayout(flips);
  flipLayout->addWidget(rbAllowFlips_);
  flipLayout->addWidget(rbDoNotAllowFlips_);

  btnOk_ = new QPushButton(QStringLiteral("&Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  // Neither button is auto-default, so the dialog has no button that Enter in a box would press.
  btnOk_->setAutoDefault(false);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid_);
  layout->addWidget(flips);
  layout->addLayout(buttons);

  for (QLineEdit* edit :
       {edtQuantity_, edtThickness_, edtWidth_, edtBearingBarDepthHeight_, edtBearingBarWidthThickness_,
        edtGratingWidth_, edtLength_, edtGrade_, edtCamber_, edtKerf_}) {
    edit->installEventFilter(this);
    // An empty source means the boxes get no function-key typing.
    if (altTexts) InstallFunctionKeyTyping(edit, altTexts);
  }
  // The combo box and radio buttons are filtered too, so Enter and Insert act there as they do in
  // the text boxes.
  for (QWidget* w : std::initializer_list<QWidget*>{cbMeshType_, rbAllowFlips_, rbDoNotAllowFlips_}) {
    w->installEventFilter(this);
  }
  connect(btnOk_, &QPushButton::clicked, this, &TfrmEnterEditPlateNestingStock::btnOkClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmEnterEditPlateNestingStock::btnCancelClick);
}

// The row is read once up front, since adding the label already raises rowCount() and would put
// the box one row lower. A null mark leaves the third cell empty.
void TfrmEnterEditPlateNestingStock::AddRow(QLabel* label, QWidget* box, QLabel* mark) {
  const int row = grid_->rowCount();
  grid_->addWidget(label, row, 0);
  grid_->addWidget(box, row, 1);
  if (mark) grid_->addWidget(mark, row, 2);
}

void TfrmEnterEditPlateNestingStock::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    Grunt();
    // The zero timer runs OK from the event loop, after this show has been handled; calling it
    // here would validate and report before the dialog is up.
    if (AutomaticEntryMode) QTimer::singleShot(0, this, &TfrmEnterEditPlateNestingStock::btnOkClick);
  }
  QDialog::showEvent(event);
}

// Starts the dialog afresh for the current record: the results of an earlier run are reset first,
// then texts, visible rows, tab order and placement follow from the material type. Changes to
// StockPlate made after the first show appear only when this is called again.
void TfrmEnterEditPlateNestingStock::Grunt() {
  ItemErrorCode = 0;
  FormCloseAllowed_ = false;
  UserCanceled = false;
  const bool editing = UsageMode == TEnterEditImportMode::EditExistingItem;
  setWindowTitle(AnsiToQString(StockPlateEntryCaption(StockPlate.mattype, editing)));
  const TStockPlateEntryTexts texts =
      StockPlateEntryTexts(StockPlate, StockPlateIsPrefilled(StockPlate, editing));
  const bool grating = StockPlate.mattype == kTypeBarGrating;
  for (QWidget* w : plateRows_) w->setVisible(!grating);
  for (QWidget* w : gratingRows_) w->setVisible(grating);
  edtQuantity_->setText(AnsiToQString(texts.Quantity));
  edtThickness_->setText(AnsiToQString(texts.Thickness));
  edtWidth_->setText(AnsiToQString(texts.Width));
  edtBearingBarDepthHeight_->setText(AnsiToQString(texts.BearingBarDepthHeight));
  edtBearingBarWidthThickness_->setText(AnsiToQString(texts.BearingBarWidthThickness));
  cbMeshType_->setCurrentIndex(cbMeshType_->findText(AnsiToQString(texts.MeshType)));
  // With no mesh type nothing may stay selected. A text missing from the list ends the same way,
  // as findText returns -1 for it, and EntryTexts turns -1 back into an empty string.
  if (texts.MeshType.empty()) cbMeshType_->setCurrentIndex(-1);
  edtGratingWidth_->setText(AnsiToQString(texts.GratingWidth));
  edtLength_->setText(AnsiToQString(texts.Length));
  edtGrade_->setText(AnsiToQString(texts.Grade));
  edtCamber_->setText(AnsiToQString(texts.Camber));
  edtKerf_->setText(AnsiToQString(texts.Kerf));
  (texts.AllowFlips ? rbAllowFlips_ : rbDoNotAllowFlips_)->setChecked(true);
  // Tab order: quantity, the type's sizes, length, grade, camber, kerf, flips, OK, Cancel.
  std::vector<QWidget*> order{edtQuantity_};
  if (grating) {
    order.insert(order.end(),
                 {edtBearingBarDepthHeight_, edtBearingBarWidthThickness_, cbMeshType_, edtGratingWidth_});
  } else {
    order.insert(order.end(), {edtThickness_, edtWidth_});
  }
  order.insert(order.end(), {edtLength_, edtGrade_});
  // Camber is hidden for bar grating, so it is left out of the chain.
  if (!grating) order.push_back(edtCamber_);
  order.insert(order.end(), {edtKerf_, rbAllowFlips_, rbDoNotAllowFlips_, btnOk_, btnCancel_});
  // Links each widget to the next one. A plate has 11 entries and so 10 links; the i + 1 bound
  // stops before the last, which has no successor.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
  edtQuantity_->setFocus();
  // Comes after the rows are shown or hidden, so the size fits the rows of this type.
  adjustSize();
  // The size follows the type's rows; only the place is the user's.
  RestoreFormPlacement(this, AppStateList, false, false, true, false);
}

// Reads the boxes as typed, without checks. Hidden boxes are read as well, camber excepted, so the
// validation is given the material type to tell which sizes count.
TStockPlateEntryTexts TfrmEnterEditPlateNestingStock::EntryTexts() const {
  TStockPlateEntryTexts t;
  t.Quantity = QStringToAnsi(edtQuantity_->text());
  t.Thickness = QStringToAnsi(edtThickness_->text());
  t.Width = QStringToAnsi(edtWidth_->text());
  t.BearingBarDepthHeight = QStringToAnsi(edtBearingBarDepthHeight_->text());
  t.BearingBarWidthThickness = QStringToAnsi(edtBearingBarWidthThickness_->text());
  t.MeshType = cbMeshType_->currentIndex() >= 0 ? QStringToAnsi(cbMeshType_->currentText()) : std::string();
  t.GratingWidth = QStringToAnsi(edtGratingWidth_->text());
  t.Length = QStringToAnsi(edtLength_->text());
  t.Grade = QStringToAnsi(edtGrade_->text());
  // Blank for bar grating, so whatever the hidden box holds reaches neither the question about
  // flips and camber nor the validation.
  t.Camber = StockPlate.mattype == kTypeBarGrating ? std::string() : QStringToAnsi(edtCamber_->text());
  t.Kerf = QStringToAnsi(edtKerf_->text());
  t.AllowFlips = rbAllowFlips_->isChecked();
  return t;
}

// Asks about unusual flips first, then validates; a No or an error code returns with the dialog
// still open and the typed texts in place. Automatic entry skips the question, as the press did
// not come from the user.
void TfrmEnterEditPlateNestingStock::btnOkClick() {
  const TStockPlateEntryTexts texts = EntryTexts();
  if (!AutomaticEntryMode && StockPlateHasUnusualFlipsAndCamber(texts) &&
      !AskUntilYesOrNo(kUnusualFlipsAndCamberQuestion, MessageButton::No)) {
    return;
  }
  // Stored before validation, so the place is kept even if the entry is refused. A dialog that is
  // not on screen has no place worth keeping.
  if (isVisible()) StoreFormPlacement(this, AppStateList);
  const TStockPlateEntryResult result = ValidateStockPlateEntry(texts, StockPlate.mattype, DefaultGrades);
  // Stays readable by the caller after the dialog closes; 0 means the last entry passed.
  ItemErrorCode = result.ErrorCode;
  if (ItemErrorCode != 0) {
    ShowItemErrorMessage(ItemErrorCode);
    return;
  }
  // Only now is the caller's record replaced; until here it still holds the values the dialog was
  // opened with.
  StockPlate = result.Plate;
  FormCloseAllowed_ = true;
  accept();
}

// Esc arrives here too, through the overridden reject(). Unlike OK it checks nothing, so a faulty
// entry can always be abandoned.
void TfrmEnterEditPlateNestingStock::btnCancelClick() {
  if (isVisible()) StoreFormPlacement(this, AppStateList);
  UserCanceled = true;
  FormCloseAllowed_ = true;
  // The base class is named because the form's own reject() would call this method again without
  // end.
  QDialog::reject();
}

// Refuses a close request from the window system until OK or Cancel has set the flag. The base
// handler is not called, as it would turn the request into a reject().
void TfrmEnterEditPlateNestingStock::closeEvent(QCloseEvent* event) {
  if (!FormCloseAllowed_) event->ignore();
}

// Enter moves on to the next box; Insert (no modifier) is OK.
bool TfrmEnterEditPlateNestingStock::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keeps only Shift, Ctrl and Alt. The keypad flag is dropped, so Insert on the keypad counts
    // as unmodified as well.
    const auto modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
      btnOkClick();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched != btnOk_ &&
        watched != btnCancel_) {
      // Follows the tab order set in Grunt, so for a plate Enter in the width box leads to length.
      // Returning true keeps the key from the box itself.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv
