/*
 * Builds the options dialog shown before an automatic pricing run and turns its two radio groups
 * into public fields. The caller runs the dialog with exec and then reads Cancel first, since the
 * other fields take the user's choices only when Button1Click has run. Each button's place in its
 * array carries its meaning, so the captions, the preselected buttons and the tests in
 * Button1Click must keep the same order.
 */
#include "processing/forms/apply_prices_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {
namespace {

const char* const kConfirmationItems[] = {
    "You are never asked for confirmation; all Master Price List prices are automatically used. ",
    "You are asked for confirmation only the first time each price is used in this pricing session.",
    "You are always asked for confirmation, even for prices already confirmed in this pricing session.",
};
const char* const kUpdateItems[] = {
    "No price changes made while pricing this job will be recorded in the Master Price List.",
    "Existing Master Price List items will be updated, but no new items will be added.",
};

// Both arrays share N, so a caption list and a button array of different lengths do not compile.
// The group box is the parent of its buttons, which makes them exclude each other without
// affecting the other group.
template <std::size_t N>
QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& caption,
                      const char* const (&items)[N], QRadioButton* (&buttons)[N]) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(group);
  for (std::size_t i = 0; i < N; ++i) {
    buttons[i] = new QRadioButton(QString::fromLatin1(items[i]), group);
    // The index completes the object name: the second confirmation button is
    // rgPriceConfirmationModeItem1.
    buttons[i]->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item%1").arg(i));
    layout->addWidget(buttons[i]);
  }
  return group;
}

}  // namespace

TApplyPricesForm::TApplyPricesForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ApplyPricesForm"));
  setWindowTitle(QStringLiteral("Apply Material Prices"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RadioGroup(this, "rgPriceConfirmationMode", QStringLiteral("Price Confirmation Options"),
                               kConfirmationItems, confirmationItems_));
  layout->addWidget(RadioGroup(this, "rgMasterPriceListUpdate",
                               QStringLiteral("Master Price List Update Options"), kUpdateItems,
                               updateItems_));
  // One button per group is checked from the start, so Button1Click finds a choice in both groups.
  // Accepting the dialog unchanged gives OncePerSession and updates existing items.
  confirmationItems_[1]->setChecked(true);
  updateItems_[1]->setChecked(true);

  Button1_ = new QPushButton(QStringLiteral("Apply Material Prices"), this);
  Button1_->setObjectName(QStringLiteral("Button1"));
  Button1_->setDefault(true);
  bCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  bCancel_->setObjectName(QStringLiteral("bCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1_);
  buttons->addWidget(bCancel_);
  layout->addLayout(buttons);

  connect(Button1_, &QPushButton::clicked, this, &TApplyPricesForm::Button1Click);
  connect(bCancel_, &QPushButton::clicked, this, &TApplyPricesForm::bCancelClick);
}

void TApplyPricesForm::Button1Click() {
  Cancel = false;
  PriceConfirmationMode = confirmationItems_[0]->isChecked()   ? TPriceConfirmationMode::Never
                          : confirmationItems_[1]->isChecked() ? TPriceConfirmationMode::OncePerSession
                                                               : TPriceConfirmationMode::Always;
  UpdateExistingMasterPriceListPrices = updateItems_[1]->isChecked();
  // Neither update choice offers adding items, so an accepted dialog always reports false here.
  AddNewItemsToMasterPriceList = false;
  done(QDialog::Accepted);
}

void TApplyPricesForm::bCancelClick() {
  Cancel = true;
  // Uses done rather than reject, because reject is overridden to call this method and would
  // recurse.
  done(QDialog::Rejected);
}

}  // namespace kv
