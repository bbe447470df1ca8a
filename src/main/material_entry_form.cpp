/*
 * Runs the dialog that turns one material line into boxes and the typed boxes back into a checked
 * line. The constructor builds the controls once; each run then passes through Grunt, which clears
 * them, shows those of the line's type and fills them from MaterialItem. OK collects the texts and
 * has them validated, then either stores the new item and ends the run through Finish or stays on
 * the failing box. A visible run calls Grunt from its first show event, an automatic run calls it
 * directly while still hidden. UsageMode and MaterialItem must be set before either starts.
 */
#include "main/material_entry_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>

#include "main/material_entry_layouts.h"
#include "processing/material_entry_boxes.h"
#include "processing/material_entry_texts.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "start/app_state.h"
#include "start/forms/form_state.h"
#include "store/forms/function_key_typing.h"
#include "store/item_errors.h"
#include "store/material_types.h"

namespace kv {
namespace {

using F = TEntryField;

// Pixel measures for LayOut. Row n has its captions at kTop + n * kRowPitch, so row 2 lies at 12 +
// 2 * 40 = 92.
constexpr int kRowPitch = 40;
constexpr int kTop = 12;
constexpr int kLeft = 12;
constexpr int kCaptionToBox = 15;
constexpr int kBoxToNextControl = 30;
constexpr int kBoxToUnit = 5;
constexpr int kButtonsBelowLastRow = 35;
constexpr int kFormBelowButtons = 50;

// Typing limits apply to what the user types only: a text put in by the
// program (an imported line) keeps its length, so that the checks refuse an
// overlong one instead of cutting it.
struct TypingRule {
  TEntryField field;
  int maxLength;
  bool upperCase;
};
// A field without an entry here gets no length limit and keeps its case, but the character check
// of TypingValidator still applies to it.
const TypingRule kTypingRules[] = {
    {F::edtPieceMark, 19, false},
    {F::edtMillMark, 8, false},
    {F::edtRemarks, 30, false},
    {F::edtSequence, 4, true},
    {F::edtMiscItemDescription, 24, false},
    {F::edtMainMemberDescription, 30, false},
};

// Converts one character at a time and takes a result of "?" as the sign that the code page lacks
// it. A real question mark is skipped first, because its own result would look like that failure.
// Empty text passes.
bool IsWindows1252(const QString& text) {
  for (const QChar ch : text) {
    if (ch == QLatin1Char('?')) continue;
    if (QStringToAnsi(QString(ch)) == "?") return false;
  }
  return true;
}

// Runs on each edit of a QLineEdit; an Invalid result makes the box refuse the user's keystroke. A
// maxLength of 0 means no limit.
class TypingValidator final : public QValidator {
 public:
  TypingValidator(QObject* parent, int maxLength, bool upperCase)
      : QValidator(parent), maxLength_(maxLength), upperCase_(upperCase) {}
  State validate(QString& input, int&) const override {
    // Upper-casing comes before the length check because it can lengthen the text: a German sharp
    // s becomes "SS", so three letters and a sharp s make five characters and exceed a limit of 4.
    // The input is changed in place, so the box itself shows the capitals.
    if (upperCase_) input = input.toUpper();
    if (!IsWindows1252(input)) return Invalid;
    if (maxLength_ > 0 && input.size() > maxLength_) return Invalid;
    return Acceptable;
  }

 private:
  int maxLength_;
  bool upperCase_;
};

QStringList ListEntries(TEntryField field) {
  QStringList entries;
  for (const std::string& entry : EntryListEntries(field)) entries << AnsiToQString(entry);
  return entries;
}

QString Q(const std::string& text) { return AnsiToQString(text); }

}  // namespace

// Keeps a reference to the job, not a copy, so the job must outlive the form.
TfrmEnterEditMaterialItem::TfrmEnterEditMaterialItem(const OpenJob& openJob, QWidget* parent)
    : QDialog(parent), openJob_(openJob) {
  setObjectName(QStringLiteral("frmEnterEditMaterialItem"));
  setWindowTitle(QStringLiteral("Enter / Edit Material Item"));
  // CustomizeWindowHint with only the title hint asks for a title bar without a close button,
  // which leaves the buttons and the keyboard to end a run.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  setFont(font);
  BuildControls();
}

TfrmEnterEditMaterialItem::~TfrmEnterEditMaterialItem() = default;

// Creates a caption, a control and a unit label for every field, whatever the line's type. Later
// runs only show, move and fill them, so pointers taken from rows_ stay valid between runs.
void TfrmEnterEditMaterialItem::BuildControls() {
  for (TEntryField field : AllEntryFields()) {
    Row row;
    row.caption = new QLabel(this);
    row.caption->setObjectName(QString::fromLatin1(EntryFieldName(field)) + QStringLiteral("Caption"));
    row.unit = new QLabel(this);
    row.unit->setObjectName(QString::fromLatin1(EntryFieldName(field)) + QStringLiteral("Unit"));
    if (IsDropDownList(field)) {
      auto* list = new QComboBox(this);
      list->addItems(ListEntries(field));
      // Counted before a placeholder can be added, so this number marks where the list's own
      // entries end.
      builtInCounts_[field] = list->count();
      row.control = list;
    } else {
      auto* edit = new QLineEdit(this);
      const auto rule = std::find_if(std::begin(kTypingRules), std::end(kTypingRules),
                                     [field](const TypingRule& r) { return r.field == field; });
      // The edit box is the validator's parent and deletes it.
      edit->setValidator(rule == std::end(kTypingRules)
                             ? new TypingValidator(edit, 0, false)
                             : new TypingValidator(edit, rule->maxLength, rule->upperCase));
      // The texts are fetched through a function rather than handed over once, so a change in the
      // job's settings reaches boxes that already exist.
      InstallFunctionKeyTyping(
          edit, [this]() -> const TAltFunctionKeyTexts& { return openJob_.Settings.altFunctionKeyTexts; });
      row.control = edit;
    }
    row.control->setObjectName(QString::fromLatin1(EntryFieldName(field)));
    row.control->installEventFilter(this);
    rows_[field] = row;
  }
  btnOk_ = new QPushButton(QStringLiteral("&Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* button : {btnOk_, btnCancel_}) {
    // An auto-default button in a QDialog would react to Enter; the event filter decides that key
    // instead.
    button->setAutoDefault(false);
    button->installEventFilter(this);
  }
  connect(btnOk_, &QPushButton::clicked, this, &TfrmEnterEditMaterialItem::btnOkClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmEnterEditMaterialItem::btnCancelClick);
  HideAllDataEntryComponents();
}

// Returns null for a field without a row. Edit and List build on this and also return null when
// the field has the other kind of control, so List on an edit field gives null.
QWidget* TfrmEnterEditMaterialItem::Control(TEntryField field) const {
  const auto found = rows_.find(field);
  return found == rows_.end() ? nullptr : found->second.control;
}
QLineEdit* TfrmEnterEditMaterialItem::Edit(TEntryField field) const {
  return qobject_cast<QLineEdit*>(Control(field));
}
QComboBox* TfrmEnterEditMaterialItem::List(TEntryField field) const {
  return qobject_cast<QComboBox*>(Control(field));
}
QLabel* TfrmEnterEditMaterialItem::Caption(TEntryField field) const {
  const auto found = rows_.find(field);
  return found == rows_.end() ? nullptr : found->second.caption;
}
QLabel* TfrmEnterEditMaterialItem::UnitLabel(TEntryField field) const {
  const auto found = rows_.find(field);
  return found == rows_.end() ? nullptr : found->second.unit;
}

// LayOut only shows controls and never hides one, so this has to run first or the boxes of the
// previous type would remain.
void TfrmEnterEditMaterialItem::HideAllDataEntryComponents() {
  for (auto& [field, row] : rows_) {
    row.caption->hide();
    row.control->hide();
    row.unit->hide();
  }
}

// Every box starts empty for each line: a box the type does not show must
// never carry another line's value into this one.
void TfrmEnterEditMaterialItem::ClearAllBoxes() {
  // Index -1, set below, leaves a list without a choice, so no entry of the previous line stays
  // selected.
  RemoveExtraDropDownItems();
  for (auto& [field, row] : rows_) {
    if (auto* edit = qobject_cast<QLineEdit*>(row.control)) edit->clear();
    if (auto* list = qobject_cast<QComboBox*>(row.control)) list->setCurrentIndex(-1);
  }
}

// Trims from the end, which works because placeholders are appended after the own entries. A list
// of 9 entries with a count of 8 loses only the last.
void TfrmEnterEditMaterialItem::RemoveExtraDropDownItems() {
  for (const auto& [field, count] : builtInCounts_) {
    QComboBox* list = List(field);
    while (list->count() > count) list->removeItem(list->count() - 1);
  }
}

// Does nothing for a field that is not a list.
void TfrmEnterEditMaterialItem::AddPlaceholder(TEntryField field, const std::string& value) {
  QComboBox* list = List(field);
  if (!list) return;
  list->addItem(Q(value) + QStringLiteral("; invalid"));
  list->setCurrentIndex(list->count() - 1);
}

// Places the controls of one type by walking the layout table in order. Positions follow from
// measured caption widths, so a longer caption pushes the rest of its row to the right and may
// widen the form.
void TfrmEnterEditMaterialItem::LayOut(int materialType) {
  const OpenJobSettings& settings = openJob_.Settings;
  const auto layout = MaterialEntryLayout(materialType, settings.dimensionSystem, settings.priceUnits);
  const QFontMetrics metrics(font());
  int lastRow = 0;
  // Kept per row because the table may return to an earlier row: the equipment and crane hours
  // come after both left-hand hour boxes and continue to the right of them.
  std::map<int, int> nextX;  // per row: where the next control starts
  QWidget* previous = nullptr;
  for (const TEntryControlLayout& entry : layout) {
    Row& row = rows_[entry.Field];
    const int y = kTop + entry.Row * kRowPitch;
    const int x = nextX.count(entry.Row) ? nextX[entry.Row] : kLeft;
    row.caption->setText(Q(entry.Caption));
    row.caption->adjustSize();
    const int captionHeight = row.caption->height();
    // A caption of two lines is taller than one text line plus 4 pixels and moves up by half a
    // line, so that it sits around the height of its box.
    row.caption->move(x, y + (captionHeight > metrics.height() + 4 ? -metrics.height() / 2 : 0));
    row.caption->show();
    const bool wide = entry.Field == F::edtMiscItemDescription ||
                      entry.Field == F::edtMainMemberDescription || entry.Field == F::edtRemarks ||
                      entry.Field == F::cbPipeStrength;
    const int boxX = x + row.caption->width() + kCaptionToBox;
    // Edit boxes stand 3 pixels above their caption, lists 2.
    row.control->setGeometry(boxX, y - (IsDropDownList(entry.Field) ? 2 : 3), wide ? 230 : 110,
                             metrics.height() + 10);
    row.control->setToolTip(Q(entry.Hint));
    row.control->show();
    // QRect::right() is left + width - 1. With a caption 60 pixels wide the box starts at 12 + 60
    // + 15 = 87 and ends at 87 + 110 - 1 = 196; without a unit the next caption in the row starts
    // at 196 + 30 = 226.
    int right = row.control->geometry().right();
    row.unit->setText(Q(entry.Unit));
    if (!entry.Unit.empty()) {
      row.unit->adjustSize();
      row.unit->move(right + kBoxToUnit, y);
      row.unit->show();
      right = row.unit->geometry().right();
    }
    nextX[entry.Row] = right + kBoxToNextControl;
    lastRow = std::max(lastRow, entry.Row);
    // The Tab key follows the order of the table's entries, so reordering entries there changes
    // the keyboard path here. Enter uses the same chain through focusNextPrevChild.
    if (previous) setTabOrder(previous, row.control);
    previous = row.control;
  }
  const int buttonsY = kTop + lastRow * kRowPitch + kButtonsBelowLastRow;
  btnOk_->setGeometry(kLeft, buttonsY, 90, 28);
  btnCancel_->setGeometry(kLeft + 100, buttonsY, 90, 28);
  if (previous) setTabOrder(previous, btnOk_);
  setTabOrder(btnOk_, btnCancel_);
  // The width is that of the rightmost shown control. The test is isHidden, not isVisible, because
  // children of a form that is still hidden are not visible yet, and the parent test leaves out
  // widgets nested inside the controls, whose coordinates are relative to another widget.
  int width = 0;
  for (QWidget* child : findChildren<QWidget*>())
    if (!child->isHidden() && child->parentWidget() == this)
      width = std::max(width, child->geometry().right());
  setFixedSize(width + 20, btnOk_->geometry().bottom() + kFormBelowButtons);
}

// Writes the line's texts into all boxes, including those its type does not show, so no box
// depends on what an earlier run left behind.
void TfrmEnterEditMaterialItem::FillFromItem(bool showValues) {
  const OpenJobSettings& settings = openJob_.Settings;
  const TMaterialEntryTexts t = MaterialEntryTextsOfItem(MaterialItem, settings.inchesOnly, settings.metric,
                                                         settings.priceUnits, showValues);
  const std::pair<TEntryField, const std::string*> boxes[] = {
      {F::edtPieceMark, &t.PieceMark},
      {F::edtQuantity, &t.Quantity},
      {F::edtBeamChannelDepth, &t.BeamChannelDepth},
      {F::edtBeamChannelWeight, &t.BeamChannelWeight},
      {F::edtThickness, &t.Thickness},
      {F::edtWidth, &t.Width},
      {F::edtBearingBarDepthHeight, &t.BearingBarDepthHeight},
      {F::edtBearingBarWidthThickness, &t.BearingBarWidthThickness},
      {F::edtGratingWidth, &t.GratingWidth},
      {F::edtLeg1, &t.Leg1},
      {F::edtLeg2, &t.Leg2},
      {F::edtFaceA, &t.FaceA},
      {F::edtFaceB, &t.FaceB},
      {F::edtTubeDiameter, &t.TubeDiameter},
      {F::edtTubeWall, &t.TubeWall},
      {F::edtPipeDiameter, &t.PipeDiameter},
      {F::edtRodDiameter, &t.RodDiameter},
      {F::edtMiscItemDescription, &t.MiscItemDescription},
      {F::edtMiscWeight, &t.MiscWeight},
      {F::edtMainMemberDescription, &t.MainMemberDescription},
      {F::edtLength, &t.Length},
      {F::edtGrade, &t.Grade},
      {F::edtRemarks, &t.Remarks},
      {F::edtMillMark, &t.MillMark},
      {F::edtCamber, &t.Camber},
      {F::edtSequence, &t.Sequence},
      {F::edtPrice, &t.Price},
      {F::edtShopHours, &t.ShopHours},
      {F::edtFieldHours, &t.FieldHours},
      {F::edtEquipmentHours, &t.EquipmentHours},
      {F::edtCraneHours, &t.CraneHours},
  };
  // The result of Edit is used without a null test, so each field in the table above must have an
  // edit box; the same holds for List in the loop below.
  for (const auto& [field, text] : boxes) Edit(field)->setText(Q(*text));
  const std::pair<TEntryField, const TEntryChoice*> lists[] = {
      {F::cbMeshType, &t.MeshType},   {F::cbPipeStrength, &t.PipeStrength},
      {F::cbRebarSize, &t.RebarSize}, {F::cbBoltDiameter, &t.BoltDiameter},
      {F::cbPriceUnit, &t.PriceUnit},
  };
  for (const auto& [field, choice] : lists) List(field)->setCurrentIndex(choice->Index);
}

// Prepares a run. The order matters: clear and hide, lay out, fill from the line, let the import
// overwrite the boxes, and press OK last.
void TfrmEnterEditMaterialItem::Grunt() {
  ItemErrorCode = 0;
  FormCloseAllowed_ = false;
  ModelessDialogFinished_ = false;
  UserCanceled = false;
  ClearAllBoxes();
  HideAllDataEntryComponents();
  // Remembered before anything can be typed, because the checks need the mark the line had at the
  // start and a successful OK replaces MaterialItem.
  InitialPieceMark_ = MaterialItem.PieceMark;
  const int type = MaterialItem.MaterialType;
  const char* prefix = UsageMode == TEnterEditImportMode::AddNewItem         ? "Enter New "
                       : UsageMode == TEnterEditImportMode::EditExistingItem ? "Edit "
                                                                             : "Import New ";
  setWindowTitle(Q(prefix + MaterialTypeName(type, false, true, false)));
  LayOut(type);
  FillFromItem(EntryFormShowsValuesOf(MaterialItem, UsageMode));
  RestoreFormPlacement(this, AppStateList, false, false, true, false);
  // Comes after FillFromItem, which would otherwise overwrite the texts of the import line.
  if (UsageMode == TEnterEditImportMode::ImportExternalItem && PopulateGUIControlsFromImportLine)
    PopulateGUIControlsFromImportLine(*this);
  Edit(F::edtPieceMark)->setFocus();
  // Must stay the last step: a valid line ends the run inside this call, and the caller's callback
  // has then already been called.
  if (AutomaticEntryMode) btnOkClick();
}

// Built anew at each OK, so job settings are current. The fields set here are those that belong to
// the run and not to the job.
TMaterialEntryContext TfrmEnterEditMaterialItem::Context() const {
  TMaterialEntryContext c = MaterialEntryContextOf(openJob_, UsageMode, MaterialItem);
  c.InitialPieceMark = InitialPieceMark_;
  c.ImportLineIsSquareBar = ImportLineIsSquareBar;
  c.RedundantMajorPieceMarkToWatchFor = RedundantMajorPieceMarkToWatchFor;
  c.RedundantMajorMarkQuantityToWatchFor = RedundantMajorMarkQuantityToWatchFor;
  c.SDS2CorrectionMode = SDS2CorrectionMode;
  return c;
}

// Reads every box, shown or not, and names only the first field with a character that cannot be
// stored. The conversion goes on after that, but the texts then no longer match what was typed.
TMaterialEntryTexts TfrmEnterEditMaterialItem::CollectTexts(TEntryField& unstorable) const {
  unstorable = F::None;
  TMaterialEntryTexts t;
  t.MaterialType = MaterialItem.MaterialType;
  auto text = [&](TEntryField field) {
    const QString typed = Edit(field)->text();
    // The validator is not enough here, since it stops typing but setText keeps a text that the
    // validator finds invalid.
    if (unstorable == F::None && !IsWindows1252(typed)) unstorable = field;
    return QStringToAnsi(typed);
  };
  auto choice = [&](TEntryField field) {
    const QComboBox* list = List(field);
    // The count of own entries goes along with the index, so a placeholder can be told apart: with
    // 8 own entries, index 8 is an added one.
    return TEntryChoice{list->currentIndex(), QStringToAnsi(list->currentText()), builtInCounts_.at(field)};
  };
  t.PieceMark = text(F::edtPieceMark);
  t.Quantity = text(F::edtQuantity);
  t.BeamChannelDepth = text(F::edtBeamChannelDepth);
  t.BeamChannelWeight = text(F::edtBeamChannelWeight);
  t.Thickness = text(F::edtThickness);
  t.Width = text(F::edtWidth);
  t.BearingBarDepthHeight = text(F::edtBearingBarDepthHeight);
  t.BearingBarWidthThickness = text(F::edtBearingBarWidthThickness);
  t.GratingWidth = text(F::edtGratingWidth);
  t.Leg1 = text(F::edtLeg1);
  t.Leg2 = text(F::edtLeg2);
  t.FaceA = text(F::edtFaceA);
  t.FaceB = text(F::edtFaceB);
  t.TubeDiameter = text(F::edtTubeDiameter);
  t.TubeWall = text(F::edtTubeWall);
  t.PipeDiameter = text(F::edtPipeDiameter);
  t.RodDiameter = text(F::edtRodDiameter);
  t.MiscItemDescription = text(F::edtMiscItemDescription);
  t.MiscWeight = text(F::edtMiscWeight);
  t.MainMemberDescription = text(F::edtMainMemberDescription);
  t.Length = text(F::edtLength);
  t.Grade = text(F::edtGrade);
  t.Remarks = text(F::edtRemarks);
  t.MillMark = text(F::edtMillMark);
  t.Camber = text(F::edtCamber);
  t.Sequence = text(F::edtSequence);
  t.Price = text(F::edtPrice);
  t.ShopHours = text(F::edtShopHours);
  t.FieldHours = text(F::edtFieldHours);
  t.EquipmentHours = text(F::edtEquipmentHours);
  t.CraneHours = text(F::edtCraneHours);
  t.MeshType = choice(F::cbMeshType);
  t.PipeStrength = choice(F::cbPipeStrength);
  t.RebarSize = choice(F::cbRebarSize);
  t.BoltDiameter = choice(F::cbBoltDiameter);
  t.PriceUnit = choice(F::cbPriceUnit);
  return t;
}

// The checks may exchange the leg or face texts and fill a square bar's
// missing side; the boxes show what was checked.
void TfrmEnterEditMaterialItem::ApplyTexts(const TMaterialEntryTexts& t) {
  const std::pair<TEntryField, const std::string*> changed[] = {
      {F::edtLeg1, &t.Leg1},   {F::edtLeg2, &t.Leg2},   {F::edtFaceA, &t.FaceA},
      {F::edtFaceB, &t.FaceB}, {F::edtWidth, &t.Width}, {F::edtThickness, &t.Thickness}};
  // A box is rewritten only when its text differs, because setText moves the cursor and discards
  // the undo history.
  for (const auto& [field, text] : changed) {
    if (QStringToAnsi(Edit(field)->text()) != *text) Edit(field)->setText(Q(*text));
  }
}

// Serves the button, the Insert key and the automatic run alike. On an error it returns without
// ending the run, and MaterialItem keeps the line as it came in.
void TfrmEnterEditMaterialItem::btnOkClick() {
  // A form that is still hidden has no position chosen by the user, so nothing is stored for it.
  if (isVisible()) StoreFormPlacement(this, AppStateList);
  TEntryField unstorable = F::None;
  TMaterialEntryTexts texts = CollectTexts(unstorable);
  TMaterialEntryResult result;
  // Checked before validation, because the converted texts have already lost the character and the
  // checks would judge something the user did not type.
  if (unstorable != F::None) {
    result.ErrorCode = kItemErrorUnstorableCharacter;
    result.Field = unstorable;
  } else {
    result = ValidateMaterialEntry(texts, Context());
    // Done before the error code is looked at, so after a failed check the boxes also show the
    // texts that were judged.
    ApplyTexts(texts);
  }
  ItemErrorCode = result.ErrorCode;
  // Holds for the first check of an import line only; once the user corrects the boxes, they are
  // checked as typed.
  ImportLineIsSquareBar = false;
  if (result.ErrorCode != 0) {
    // An automatic run becomes visible here, at its first error. The show event does not call
    // Grunt in this mode, so the failing texts stay in the boxes.
    if (DialogIsBeingUsedInModelessFashion_ && !isVisible()) {
      RestoreFormPlacement(this, AppStateList, false, false, true, false);
      show();
    }
    ShowItemErrorMessage(result.ErrorCode);
    if (QWidget* box = Control(result.Field)) {
      box->setFocus();
      if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
    }
    return;
  }
  // Only ever set to true here, never cleared, so the caller has to reset it between lines.
  if (result.MarkPreviousItemForDeletion) MarkPreviousItemForDeletion = true;
  FormCloseAllowed_ = true;
  MaterialItem = result.Item;
  if (UsageMode == TEnterEditImportMode::ImportExternalItem) RemoveExtraDropDownItems();
  Finish(true);
}

// MaterialItem is left untouched; UserCanceled tells the caller that it is not a newly accepted
// line.
void TfrmEnterEditMaterialItem::btnCancelClick() {
  if (isVisible()) StoreFormPlacement(this, AppStateList);
  UserCanceled = true;
  FormCloseAllowed_ = true;
  if (UsageMode == TEnterEditImportMode::ImportExternalItem) RemoveExtraDropDownItems();
  Finish(false);
}

// Ends a run in the way it was started: a modal one by leaving exec through done, an automatic one
// by hiding the form and reporting back.
void TfrmEnterEditMaterialItem::Finish(bool accepted) {
  ModelessDialogFinished_ = true;
  if (!DialogIsBeingUsedInModelessFashion_) {
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  HideAllDataEntryComponents();
  hide();
  // The callback is moved out and the member emptied before the call, so a callback that starts
  // the next automatic run can set finished_ anew without it being wiped afterwards.
  std::function<void()> finished = std::move(finished_);
  finished_ = nullptr;
  if (finished) finished();
  emit RunFinished();
}

bool TfrmEnterEditMaterialItem::RunVisible() {
  AutomaticEntryMode = false;
  DialogIsBeingUsedInModelessFashion_ = false;
  // Reset for each run, so that the show event caused by exec prepares the form again for the new
  // line.
  OnShowEventPreviouslyEncountered_ = false;
  setModal(true);
  return exec() == QDialog::Accepted && !UserCanceled;
}

// All run state is set before Grunt, since Grunt may finish the run and call the callback before
// this method returns.
void TfrmEnterEditMaterialItem::StartAutomaticRun(std::function<void()> finished) {
  finished_ = std::move(finished);
  AutomaticEntryMode = true;
  DialogIsBeingUsedInModelessFashion_ = true;
  setModal(false);
  Grunt();
}

bool TfrmEnterEditMaterialItem::RunAutomatically() {
  bool done = false;
  QEventLoop loop;
  StartAutomaticRun([&] {
    done = true;
    loop.quit();
  });
  // A valid line sets done before this point. The loop is then not running yet and quit has no
  // effect on it, so entering exec regardless would wait for an end that has already happened.
  if (!done) loop.exec();
  return !UserCanceled;
}

void TfrmEnterEditMaterialItem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can receive further show events during one run; preparing again would throw away what
  // the user has typed.
  if (OnShowEventPreviouslyEncountered_) return;
  OnShowEventPreviouslyEncountered_ = true;
  if (!DialogIsBeingUsedInModelessFashion_) Grunt();
}

void TfrmEnterEditMaterialItem::closeEvent(QCloseEvent* event) {
  // Only an accepted line or Cancel ends a run.
  if (!FormCloseAllowed_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// QDialog calls reject for the Escape key, so Escape takes the same path as the Cancel button.
void TfrmEnterEditMaterialItem::reject() { btnCancelClick(); }

bool TfrmEnterEditMaterialItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Masks out the keypad flag, so Insert on the numeric pad counts as a plain Insert. With Shift
  // or Ctrl the key is passed on, as edit boxes use those combinations for paste and copy.
  const Qt::KeyboardModifiers modifiers =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (key->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
    btnOkClick();
    return true;
  }
  // Enter in a box moves on to the next box; on a focused button it presses
  // that button (neither is a default button, or Enter in a box would end
  // the entry).
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (watched == btnOk_)
      btnOkClick();
    else if (watched == btnCancel_)
      btnCancelClick();
    else
      focusNextPrevChild(!(modifiers & Qt::ShiftModifier));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv
