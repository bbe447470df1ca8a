/*
 * Lets the user pick an absolute and a preferred longest stock from two drop-down lists; one class
 * serves both length and plate nesting. At the first show the caller's two public values are
 * copied into the Original fields and turned into list positions. OK turns the positions back into
 * lengths and hands them out unless they are refused, while Cancel puts the copies back. The
 * caller must therefore set both values before showing the dialog.
 */
#include "nesting/forms/nesting_shop_limits_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/forms/qt_text.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

QComboBox* LimitList(const char* name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setEditable(false);
  return list;
}

// The list arrives as a child of the dialog. Once its row joins the group's layout, Qt makes the
// group its parent, so the group deletes it along with the labels.
QGroupBox* LimitGroup(const std::string& title, const std::string& instructions, const char* labelName,
                      const QString& currentCaption, QComboBox* list, QWidget* parent) {
  auto* group = new QGroupBox(AnsiToQString(title), parent);
  auto* label = new QLabel(AnsiToQString(instructions), group);
  label->setObjectName(QString::fromLatin1(labelName));
  label->setWordWrap(true);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(currentCaption, group));
  row->addWidget(list);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(label);
  layout->addLayout(row);
  return group;
}

}  // namespace

TNestingShopLimitsDialog::TNestingShopLimitsDialog(TShopLimitsKind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), kind_(kind) {
  const TShopLimitsTexts& texts = ShopLimitsTexts(kind);
  setWindowTitle(AnsiToQString(texts.Caption));
  cbAbsoluteLongestLength_ = LimitList("cbAbsoluteLongestLength", this);
  cbPreferredLongestLength_ = LimitList("cbPreferredLongestLength", this);
  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  // Keeps Ok the default button while Cancel has the focus; an auto-default Cancel would take that
  // role over.
  btnCancel_->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LimitGroup(texts.AbsoluteGroup, texts.AbsoluteInstructions,
                               "lblAbsoluteLongestStockInstructions", QStringLiteral("Current Value:"),
                               cbAbsoluteLongestLength_, this));
  layout->addWidget(LimitGroup(texts.PreferredGroup, texts.PreferredInstructions,
                               "lblPreferredLongestStockInstructions", QStringLiteral("Current Value"),
                               cbPreferredLongestLength_, this));
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this, 100);

  for (QComboBox* list : {cbAbsoluteLongestLength_, cbPreferredLongestLength_})
    list->installEventFilter(this);
  connect(btnOk_, &QPushButton::clicked, this, &TNestingShopLimitsDialog::btnOkClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TNestingShopLimitsDialog::btnCancelClick);
}

// Fills the lists at the first show only, so hiding and showing the dialog again keeps what is
// selected.
void TNestingShopLimitsDialog::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

void TNestingShopLimitsDialog::FormShow() {
  for (QComboBox* list : {cbAbsoluteLongestLength_, cbPreferredLongestLength_}) {
    // Emptied first because FormShow can run twice, from an OK before the dialog was shown and
    // again at the first show; the entries would otherwise double.
    list->clear();
    for (const std::string& entry : ShopLimitEntries()) list->addItem(AnsiToQString(entry));
  }
  // Zero means not yet taken: a second run keeps the values the caller first handed in.
  if (OriginalAbsoluteLongestStock_ == 0) {
    OriginalAbsoluteLongestStock_ = AbsoluteLongestStock;
    OriginalPreferredLongestStock_ = PreferredLongestStock;
  }
  cbAbsoluteLongestLength_->setCurrentIndex(ShopLimitEntryIndex(OriginalAbsoluteLongestStock_));
  cbPreferredLongestLength_->setCurrentIndex(ShopLimitEntryIndex(OriginalPreferredLongestStock_));
  btnOk_->setFocus();
}

void TNestingShopLimitsDialog::btnOkClick() {
  // Without a show the lists are still empty and both indexes are -1, so they are filled before
  // being read.
  if (!OnShowEventPreviouslyEncountered_) FormShow();
  const TShopLimits limits =
      ChosenShopLimits({cbAbsoluteLongestLength_->currentIndex(), cbPreferredLongestLength_->currentIndex(),
                        OriginalAbsoluteLongestStock_, OriginalPreferredLongestStock_});
  // Checked before the public fields are touched: 40 feet (7680) absolute with 60 feet (11520)
  // preferred leaves the dialog open and the caller's values as they were.
  if (ShopLimitsAreRefused(limits)) {
    ShowErrorMessage(ShopLimitsTexts(kind_).RefusedText);
    return;
  }
  AbsoluteLongestStock = limits.Absolute;
  PreferredLongestStock = limits.Preferred;
  accept();
}

// Before the first show the copies may still be 0, and restoring them would wipe the caller's
// values. The base reject() is named explicitly because this class's own reject() calls this
// method and would recurse without end.
void TNestingShopLimitsDialog::btnCancelClick() {
  if (OnShowEventPreviouslyEncountered_) {
    AbsoluteLongestStock = OriginalAbsoluteLongestStock_;
    PreferredLongestStock = OriginalPreferredLongestStock_;
  }
  QDialog::reject();
}

// Enter and Tab in a list move on to the next control (Shift+Tab back).
bool TNestingShopLimitsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is swallowed after moving the focus; passed on, it would reach the dialog and press
    // the default button Ok.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TfrmLengthNestingValuesShopLimits::TfrmLengthNestingValuesShopLimits(QWidget* parent)
    : TNestingShopLimitsDialog(TShopLimitsKind::LengthNesting, parent) {
  setObjectName(QStringLiteral("frmLengthNestingValuesShopLimits"));
}

TfrmPlateNestingValuesShopLimits::TfrmPlateNestingValuesShopLimits(QWidget* parent)
    : TNestingShopLimitsDialog(TShopLimitsKind::PlateNesting, parent) {
  setObjectName(QStringLiteral("frmPlateNestingValuesShopLimits"));
}

}  // namespace kv
