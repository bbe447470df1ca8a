#include "reports/forms/rounding_options_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv {

TRoundingOptions::TRoundingOptions(int decimalPlaces, bool forceRoundUp, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Rounding Options"));
  setObjectName(QStringLiteral("RoundingOptions"));
  auto* layout = new QVBoxLayout(this);
  auto* places = new QHBoxLayout;
  places->addWidget(new QLabel(QStringLiteral("Decimal Places To Round To:"), this));
  seDecimalPlaces_ = new QSpinBox(this);
  seDecimalPlaces_->setObjectName(QStringLiteral("seDecimalPlaces"));
  seDecimalPlaces_->setRange(0, 2);
  places->addWidget(seDecimalPlaces_);
  layout->addLayout(places);

  auto* action = new QGroupBox(QStringLiteral("Rounding Action at Specified Decimal Place"), this);
  action->setObjectName(QStringLiteral("rgRoundingAction"));
  auto* actionLayout = new QVBoxLayout(action);
  normal_ = new QRadioButton(QStringLiteral("Normal 4/5 rounding (0..4 round down, 5..9 round up)"), action);
  roundUp_ = new QRadioButton(QStringLiteral("Forced Round-Up (round all non-zero decimals up)"), action);
  actionLayout->addWidget(normal_);
  actionLayout->addWidget(roundUp_);
  layout->addWidget(action);

  auto* buttons = new QHBoxLayout;
  auto* bDefault = new QPushButton(QStringLiteral("Default"), this);
  bDefault->setObjectName(QStringLiteral("bDefault"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btbtnOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btbtnCancel"));
  buttons->addWidget(bDefault);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  seDecimalPlaces_->setValue(decimalPlaces);
  (forceRoundUp ? roundUp_ : normal_)->setChecked(true);
  connect(bDefault, &QPushButton::clicked, this, &TRoundingOptions::SetDefaults);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TRoundingOptions::DecimalPlaces() const { return seDecimalPlaces_->value(); }
bool TRoundingOptions::ForceRoundUp() const { return roundUp_->isChecked(); }

void TRoundingOptions::SetDefaults() {
  seDecimalPlaces_->setValue(2);
  normal_->setChecked(true);
}

void ShowRoundingOptions(TPrintoutInfo& info, QWidget* parent) {
  TRoundingOptions dialog(info.DecimalPlaces, info.ForceRoundUp, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  info.DecimalPlaces = static_cast<std::uint16_t>(dialog.DecimalPlaces());
  info.ForceRoundUp = dialog.ForceRoundUp();
}

}  // namespace kv
