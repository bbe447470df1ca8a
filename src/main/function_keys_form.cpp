/*
 * Edits the texts assigned to the Alt function keys, one table row per key. The first show fills
 * the rows from the open job's settings, with a fixed phrase standing for a key that has no text,
 * and a delegate keeps that phrase out of the cell editors. Ok and Cancel first move the focus so
 * that an open editor commits, then compare the rows with the settings. Ok saves after a
 * confirmation, writing the job's file before it updates the settings in memory.
 */
#include "main/function_keys_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/function_key_texts.h"

namespace kv {
namespace {

// Values are typed up to 15 characters. The limit is for typing: a row
// without a text shows "(no value assigned)", which is longer, so its editor
// opens empty with that as its placeholder, and an editor left empty gives
// the row that value back. Stepping through the rows changes none of them.
class LimitedValueDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The cast gives null for an editor of another kind, which then keeps the standard behaviour;
    // the two methods below do the same.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setMaxLength(kAltFunctionKeyTextWidth);
      edit->setPlaceholderText(NoValueAssigned());
    }
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit && index.data(Qt::EditRole).toString() == NoValueAssigned()) {
      edit->clear();
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    // Clearing a row that read "PL" makes it show "(no value assigned)" again, which btbtnOkClick
    // turns back into an empty text when saving.
    if (edit && edit->text().isEmpty()) {
      model->setData(index, NoValueAssigned(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  static QString NoValueAssigned() { return QString::fromLatin1(TfrmFKeysGUI::kNoValueAssigned); }
};

}  // namespace

TfrmFKeysGUI::TfrmFKeysGUI(OpenJob& openJob, QWidget* parent) : QDialog(parent), openJob_(openJob) {
  setObjectName(QStringLiteral("frmFKeysGUI"));
  setWindowTitle(QStringLiteral("User-Defined Function Keys"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ValueListEditor1_ = new QTableWidget(kAltFunctionKeyCount, 2, this);
  ValueListEditor1_->setObjectName(QStringLiteral("ValueListEditor1"));
  ValueListEditor1_->setHorizontalHeaderLabels(
      {QStringLiteral("Alt F-Key #"), QStringLiteral("Custom Key Value")});
  ValueListEditor1_->verticalHeader()->setVisible(false);
  ValueListEditor1_->horizontalHeader()->setStretchLastSection(true);
  FitListColumnToCaption(ValueListEditor1_, 0);
  // A view does not take ownership of its delegate, so the table is also passed as the parent that
  // deletes it.
  ValueListEditor1_->setItemDelegateForColumn(1, new LimitedValueDelegate(ValueListEditor1_));
  // These triggers open an editor as soon as a cell becomes current, so merely moving through the
  // rows opens and commits editors. That is why the delegate must return an untouched row's value
  // unchanged.
  ValueListEditor1_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  auto* hint =
      new QLabel(QStringLiteral("Click a key value you wish to change, and type the new value."), this);
  auto* ok = new QPushButton(QStringLiteral("Ok"), this);
  ok->setObjectName(QStringLiteral("btbtnOk"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btbtnCancel"));
  // With auto-default off on both buttons, Enter in a cell editor does not press Ok or Cancel.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &TfrmFKeysGUI::btbtnOkClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmFKeysGUI::btbtnCancelClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ValueListEditor1_);
  layout->addWidget(hint);
  layout->addLayout(buttons);
  resize(360, 420);
}

void TfrmFKeysGUI::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later shows stop here, so texts already in the rows are not overwritten from the settings.
  if (shown_) return;
  shown_ = true;
  const TAltFunctionKeyTexts& texts = openJob_.Settings.altFunctionKeyTexts;
  for (int row = 0; row < kAltFunctionKeyCount; ++row) {
    auto* key = new QTableWidgetItem(QStringLiteral("Alt-F") + QString::number(row + 1));
    key->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1_->setItem(row, 0, key);
    // A stored text of nothing but blanks becomes empty here and is shown as unassigned.
    const std::string text = TrimTrailingSpaces(texts[static_cast<std::size_t>(row)]);
    ValueListEditor1_->setItem(row, 1,
                               new QTableWidgetItem(AnsiToQString(text.empty() ? kNoValueAssigned : text)));
  }
}

std::string TfrmFKeysGUI::RowValue(int row) const {
  const QTableWidgetItem* item = ValueListEditor1_->item(row, 1);
  return item ? QStringToAnsi(item->text()) : std::string();
}

// Trailing blanks are ignored on both sides, so a stored "ABC  " equals a row reading "ABC".
// Leading blanks and case do count.
bool TfrmFKeysGUI::FunctionKeysWereChanged() const {
  const TAltFunctionKeyTexts& texts = openJob_.Settings.altFunctionKeyTexts;
  for (int row = 0; row < kAltFunctionKeyCount; ++row) {
    const std::string stored = TrimTrailingSpaces(texts[static_cast<std::size_t>(row)]);
    const std::string value = TrimTrailingSpaces(RowValue(row));
    // An unassigned key is empty in the settings but a phrase in its row; without this line each
    // such key would count as changed.
    if (stored.empty() && value == kNoValueAssigned) continue;
    if (stored != value) return true;
  }
  return false;
}

void TfrmFKeysGUI::btbtnOkClick() {
  ValueListEditor1_->setFocus();  // an open editor hands its value to the row
  if (!FunctionKeysWereChanged()) {
    accept();
    return;
  }
  const MessageButton answer = AskYesNoCancel(
      "Changes have been made to the function keys.  Do you want to save these changes?", MessageButton::Yes);
  // Cancel returns to the form with the typed values in place, while No skips the block below and
  // closes the form without saving.
  if (answer == MessageButton::Cancel) return;
  if (answer == MessageButton::Yes) {
    TAltFunctionKeyTexts texts;
    for (int row = 0; row < kAltFunctionKeyCount; ++row) {
      const std::string value = RowValue(row);
      // Undoes the substitution made when the rows were filled, so the displayed phrase is not
      // saved as a key's text.
      texts[static_cast<std::size_t>(row)] = value == kNoValueAssigned ? std::string() : value;
    }
    const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
    // Comes right before the write, so that an exception from it leaves both the file and the
    // settings in memory as they were.
    openJob_.RaiseUnlessHoldStands(JobWrite::Entries);
    WriteAltFunctionKeyTexts(openJob_.RootDir, job.Folder.Index, job.Job.Index, texts);
    // Follows the write, so the running program takes over the new texts only once they have been
    // stored.
    openJob_.Settings.altFunctionKeyTexts = texts;
  }
  accept();
}

void TfrmFKeysGUI::btbtnCancelClick() {
  // Without this a value still being typed would be missing from its row, and the form could close
  // without asking about it.
  ValueListEditor1_->setFocus();
  if (!FunctionKeysWereChanged()) {
    // Calls the base class here and below, since this class's reject() leads back to this method
    // and would recurse.
    QDialog::reject();
    return;
  }
  MessageRequest question;
  question.kind = MessageKind::Confirmation;
  question.text =
      "Changes have been made to the function key values.  If you cancel now, the changes will be lost.  Are "
      "you "
      "sure you want to cancel?" +
      DoubleLineBreak + "Click Yes to cancel this dialog and discard changes, or click No " +
      "remain in this dialog.";
  question.buttons = {MessageButton::Yes, MessageButton::No};
  question.defaultButton = MessageButton::No;
  // Closing the question answers nothing: it is asked again.
  MessageButton answer = MessageButton::Cancel;
  while (answer != MessageButton::Yes && answer != MessageButton::No) answer = Messages().Show(question);
  if (answer == MessageButton::Yes) QDialog::reject();
}

// Escape reaches a dialog through reject(), so it asks about unsaved changes just as the button
// does.
void TfrmFKeysGUI::reject() { btbtnCancelClick(); }

}  // namespace kv
