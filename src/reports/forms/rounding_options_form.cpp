/*
 * Lets the user choose the number of decimals and the kind of rounding, starting from values the
 * caller passes in. The widgets hold the choice while the dialog is open, and the getters read it
 * from them. ShowRoundingOptions ties this together: it builds the dialog, runs it and copies the
 * choice back after Ok.
 */
#include "reports/forms/rounding_options_form.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

namespace kv {

TRoundingOptions::TRoundingOptions(int decimalPlaces, bool forceRoundUp, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RoundingOptions"));
  setWindowTitle(QStringLiteral("Rounding Options"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  seDecimalPlaces_ = new QSpinBox(this);
  seDecimalPlaces_->setObjectName(QStringLiteral("seDecimalPlaces"));
  seDecimalPlaces_->setRange(0, 2);
  // A value outside the range is shown as the nearest limit: a stored 3 appears as 2. Ok then
  // writes 2 back, while Cancel leaves the 3.
  seDecimalPlaces_->setValue(std::clamp(decimalPlaces, 0, 2));
  form->addRow(QStringLiteral("Decimal Places To Round To:"), seDecimalPlaces_);
  layout->addLayout(form);

  auto* action = new QGroupBox(QStringLiteral("Rounding Action at Specified Decimal Place"), this);
  action->setObjectName(QStringLiteral("rgRoundingAction"));
  auto* actionLayout = new QVBoxLayout(action);
  rgRoundingAction_ = new QButtonGroup(this);
  const QString choices[] = {QStringLiteral("Normal 4/5 rounding (0..4 round down, 5..9 round up)"),
                             QStringLiteral("Forced Round-Up (round all non-zero decimals up)")};
  // The index doubles as the button's id: 0 is normal rounding and 1 forced round-up. ForceRoundUp
  // and SetDefaults rely on these ids, so the order of choices must not change alone.
  for (int i = 0; i < 2; ++i) {
    auto* button = new QRadioButton(choices[i], action);
    rgRoundingAction_->addButton(button, i);
    actionLayout->addWidget(button);
  }
  rgRoundingAction_->button(forceRoundUp ? 1 : 0)->setChecked(true);
  layout->addWidget(action);

  auto* buttons = new QHBoxLayout;
  auto* bDefault = new QPushButton(QStringLiteral("Default"), this);
  bDefault->setObjectName(QStringLiteral("bDefault"));
  auto* ok = new QPushButton(QStringLiteral("Ok"), this);
  ok->setObjectName(QStringLiteral("btbtnOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btbtnCancel"));
  buttons->addWidget(bDefault);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(bDefault, &QPushButton::clicked, this, &TRoundingOptions::SetDefaults);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TRoundingOptions::DecimalPlaces() const { return seDecimalPlaces_->value(); }
bool TRoundingOptions::ForceRoundUp() const { return rgRoundingAction_->checkedId() == 1; }

// Changes the widgets and nothing else; the caller's values stay as they were until Ok. Checking
// button 0 clears the other, as a QButtonGroup is exclusive by default.
void TRoundingOptions::SetDefaults() {
  seDecimalPlaces_->setValue(2);
  rgRoundingAction_->button(0)->setChecked(true);
}

void ShowRoundingOptions(std::uint16_t& decimalPlaces, bool& forceRoundUp, QWidget* parent) {
  TRoundingOptions dialog(decimalPlaces, forceRoundUp, parent);
  // Cancel, Esc and closing the window end here with both references untouched.
  if (dialog.exec() != QDialog::Accepted) return;
  decimalPlaces = static_cast<std::uint16_t>(dialog.DecimalPlaces());
  forceRoundUp = dialog.ForceRoundUp();
}

}  // namespace kv
