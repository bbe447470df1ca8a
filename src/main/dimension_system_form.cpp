/*
 * Makes the user pick one of three dimension systems and hands the choice back as a letter in
 * ReturnValue. Ok is the only way out: reject() does nothing, and close events are ignored until
 * Ok has set finished_.
 */
#include "main/dimension_system_form.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

TDimensionSystemForm::TDimensionSystemForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("DimensionSystemForm"));
  setWindowTitle(QStringLiteral("Select Dimension System for New Job"));
  auto* label =
      new QLabel(QStringLiteral("A dimension system must be selected whenever a new job is created."), this);
  label->setObjectName(QStringLiteral("Label1"));
  rgDimensionSystem_ = new QGroupBox(QStringLiteral("Dimension System"), this);
  rgDimensionSystem_->setObjectName(QStringLiteral("rgDimensionSystem"));
  choices_ = new QButtonGroup(this);
  const QString items[] = {
      QStringLiteral("Feet and Inches"),
      QStringLiteral("Inches only (i.e., 12'-0 is expressed as 144\")"),
      QStringLiteral("Millimeters for item lengths and plate widths, but English units for steel sizes"),
  };
  auto* groupLayout = new QVBoxLayout(rgDimensionSystem_);
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(items[i], rgDimensionSystem_);
    radio->setObjectName(QStringLiteral("rgDimensionSystemItem%1").arg(i));
    // The button's id is its position in items, and btbtnOkClick switches on that id, so
    // reordering the texts means reordering its cases.
    choices_->addButton(radio, i);
    groupLayout->addWidget(radio);
  }
  // With one button checked from the start, Ok has a choice to read even if the user touches
  // nothing: id 0, which gives 'E'.
  choices_->button(0)->setChecked(true);
  btbtnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btbtnOk_->setObjectName(QStringLiteral("btbtnOk"));
  btbtnOk_->setDefault(true);
  connect(btbtnOk_, &QPushButton::clicked, this, &TDimensionSystemForm::btbtnOkClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOk_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(rgDimensionSystem_);
  layout->addLayout(buttons);
}

void TDimensionSystemForm::btbtnOkClick() {
  switch (choices_->checkedId()) {
    case 0:
      ReturnValue = 'E';
      break;
    case 1:
      ReturnValue = 'I';
      break;
    // Takes id 2, the millimetre choice; a fourth button would also end up as 'M' without a case
    // of its own.
    default:
      ReturnValue = 'M';
      break;
  }
  // Set before accept(), so that a close event arriving from then on is let through.
  finished_ = true;
  accept();
}

// QDialog answers Escape by calling reject(), so the empty body is what keeps the form up.
void TDimensionSystemForm::reject() {}

void TDimensionSystemForm::closeEvent(QCloseEvent* event) {
  if (finished_) {
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

}  // namespace kv
