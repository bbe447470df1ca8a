/*
 * Edits one price unit per material type in a two-column table, with a combo box in each row. The
 * constructor reads the stored units into PriceUnit and builds the rows from them. PriceUnit then
 * stays the baseline: the pickers hold the user's choices, and both buttons compare the two to
 * decide whether to ask anything. Only a Yes after Ok copies the pickers into PriceUnit and writes
 * the file. Closing empties the table, so the pickers must be read before that.
 */
#include "processing/forms/price_units_form.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "processing/price_unit_routines.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/material_types.h"

namespace kv {
namespace {

constexpr int kPriceUnitColumn = 1;

// Relies on the material type numbers being ordered: whatever lies from kTypePlate to kTypeBar,
// both ends included, is offered square feet.
bool TypeMayBePricedBySquareFoot(int type) { return type >= kTypePlate && type <= kTypeBar; }

}  // namespace

TfrmPriceUnits::TfrmPriceUnits(const std::string& dataRoot, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dataRoot_(dataRoot) {
  setObjectName(QStringLiteral("frmPriceUnits"));
  setWindowTitle(QStringLiteral("Set Up Estimating Price Units"));
  ValueListEditor1_ = new QTableWidget(this);
  ValueListEditor1_->setObjectName(QStringLiteral("ValueListEditor1"));
  ValueListEditor1_->setColumnCount(2);
  ValueListEditor1_->setHorizontalHeaderLabels(
      {QStringLiteral("Material Type"), QStringLiteral("Price Unit")});
  ValueListEditor1_->verticalHeader()->setVisible(false);
  ValueListEditor1_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  ValueListEditor1_->horizontalHeader()->setStretchLastSection(true);
  ValueListEditor1_->setSelectionMode(QAbstractItemView::SingleSelection);
  btbtnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btbtnOk_->setObjectName(QStringLiteral("btbtnOk"));
  btbtnOk_->setDefault(true);
  btbtnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btbtnCancel_->setObjectName(QStringLiteral("btbtnCancel"));
  connect(btbtnOk_, &QPushButton::clicked, this, &TfrmPriceUnits::btbtnOkClick);
  connect(btbtnCancel_, &QPushButton::clicked, this, &TfrmPriceUnits::btbtnCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOk_);
  buttons->addWidget(btbtnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ValueListEditor1_, 1);
  layout->addLayout(buttons);

  // FormCreate
  int height = 560;
  // On a screen 1080 high the form becomes 560 + 70 = 630 high; at 480 or less, or with no primary
  // screen, it stays at 560.
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().height() > 480) {
    height += 70;
  }
  resize(420, height);
  ReadPriceUnitsFile(dataRoot_, PriceUnit);
  // The rows must exist before the loop, because setItem ignores a row outside the table.
  ValueListEditor1_->setRowCount(kMaterialTypeCount);
  // RowUnit turns these texts back into units through PriceUnitFromText, so a text added here must
  // be one that function understands.
  const QStringList pickList = {QStringLiteral("Each"), QStringLiteral("100"), QStringLiteral("Lb."),
                                QStringLiteral("CWT"), QStringLiteral("Foot")};
  // Types count from 1 and table rows from 0, so type 1 sits in row 0 and the last type in row
  // kMaterialTypeCount - 1.
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    auto* key = new QTableWidgetItem(AnsiToQString(MaterialTypeName(type, true, true, false)));
    key->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1_->setItem(type - 1, 0, key);
    // The unit can only be picked, never typed.
    auto* picker = new QComboBox(ValueListEditor1_);
    picker->setObjectName(QStringLiteral("PriceUnitPicker%1").arg(type));
    picker->setEditable(false);
    picker->addItems(pickList);
    if (TypeMayBePricedBySquareFoot(type)) picker->addItem(QStringLiteral("Sq Ft"));
    const QString current = AnsiToQString(PriceUnitText(PriceUnit[type], false, false));
    // A stored unit that this type's list doesn't offer is added to it. Without that, findText
    // would give -1 and the row would show no unit at all.
    if (picker->findText(current) < 0) picker->addItem(current);
    picker->setCurrentIndex(picker->findText(current));
    ValueListEditor1_->setCellWidget(type - 1, kPriceUnitColumn, picker);
  }
}

// Reads the unit picked for a type, counted from 1. A row without a picker gives puError, which is
// the case for every row once CloseForm has emptied the table.
TPriceUnitInteger TfrmPriceUnits::RowUnit(int type) const {
  const auto* picker =
      qobject_cast<const QComboBox*>(ValueListEditor1_->cellWidget(type - 1, kPriceUnitColumn));
  return picker ? PriceUnitFromText(QStringToAnsi(picker->currentText())) : puError;
}

// Compares the picks with the baseline, so a unit changed and then set back doesn't count as a
// change.
bool TfrmPriceUnits::PriceUnitsWereChanged() const {
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    if (RowUnit(type) != PriceUnit[type]) return true;
  }
  return false;
}

void TfrmPriceUnits::CloseForm(bool accepted) {
  ValueListEditor1_->setRowCount(0);
  if (accepted) {
    QDialog::accept();
  } else {
    // The base class is called by name because this form's own reject() leads back to
    // btbtnCancelClick.
    QDialog::reject();
  }
}

void TfrmPriceUnits::btbtnOkClick() {
  if (!PriceUnitsWereChanged()) {
    CloseForm(true);
    return;
  }
  const MessageButton answer =
      AskYesNoCancel("Changes have been made to the price units.  Do you want to save these changes?");
  // Yes saves and closes. No also closes as accepted but leaves PriceUnit and the file as they
  // were, so an accepted result doesn't mean that something was saved. Any other answer keeps the
  // form open with the picks intact.
  if (answer == MessageButton::Yes) {
    // The picks are copied before CloseForm, which removes the pickers they are read from.
    for (int type = 1; type <= kMaterialTypeCount; ++type) PriceUnit[type] = RowUnit(type);
    WritePriceUnitsFile(dataRoot_, PriceUnit);
    CloseForm(true);
  } else if (answer == MessageButton::No) {
    CloseForm(true);
  }
}

void TfrmPriceUnits::btbtnCancelClick() {
  if (!PriceUnitsWereChanged()) {
    CloseForm(false);
    return;
  }
  const std::string question =
      "Changes have been made to the price units.  If you cancel now, the changes will be lost.  Are you "
      "sure "
      "you want to cancel?" +
      DoubleLineBreak + "Click Yes to cancel this dialog and discard changes, or click No " +
      "remain in this dialog.";
  MessageButton answer;
  // Asks again until the answer is Yes or No, so a message closed in some other way never discards
  // the changes. No leaves the form open with the picks as they are.
  do {
    answer = Messages().Show({MessageKind::Confirmation,
                              question,
                              {MessageButton::Yes, MessageButton::No},
                              {},
                              MessageButton::No});
  } while (answer != MessageButton::Yes && answer != MessageButton::No);
  if (answer == MessageButton::Yes) CloseForm(false);
}

// Sends Escape through the same question as the Cancel button, so changed units aren't dropped
// silently.
void TfrmPriceUnits::reject() { btbtnCancelClick(); }

}  // namespace kv
