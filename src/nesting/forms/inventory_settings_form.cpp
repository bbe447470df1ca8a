/*
 * Shows a modal dialog where the user picks stock sources and decides how cutting updates the
 * in-house inventory. The caller's choices are copied into the form's public fields, the first
 * show event turns those fields into widget states, and each click or spin change writes straight
 * back to the fields. The fields must therefore be set before the form is shown. On acceptance
 * they are copied back to the caller, while a cancel leaves the caller's choices alone. Source
 * names are read from the open job's slots, and picking a source is handed to a callback.
 */
#include "nesting/forms/inventory_settings_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

#include "nesting/inventory_source_rules.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

const QString kNotApplicable = QStringLiteral("(not applicable)");
// Shown when the source applies but its slot has no folder or job chosen, unlike the text above,
// which means the source plays no part.
const QString kNotYetSpecified = QStringLiteral("(not yet specified; click Select to do so)");

// Returns the widget with its own type, so creation, naming and assignment to a member fit in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Builds one source row. Adding the label and button to the group's layout makes the group their
// Qt parent, although the constructor created them under the dialog. The stretch of 1 gives spare
// width to the source name.
QGroupBox* SourceGroup(const QString& title, QLabel* source, QPushButton* select, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QHBoxLayout(group);
  layout->addWidget(new QLabel(QStringLiteral("Current Source:"), group));
  layout->addWidget(source, 1);
  layout->addWidget(select);
  return group;
}

}  // namespace

// Builds and wires the widgets only; the public fields are not read here, because the caller sets
// them after construction. The form keeps a reference to openJob, which must outlive it.
TInventoryForm::TInventoryForm(OpenJob& openJob, TSelectStockList selectStockList, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      openJob_(openJob),
      selectStockList_(std::move(selectStockList)) {
  setObjectName(QStringLiteral("InventoryForm"));
  setWindowTitle(QStringLiteral("Inventory Settings"));
  setMinimumWidth(576);

  lblInHouseSource_ = Named(new QLabel(this), "lblInHouseSource");
  btnSelectInHouseInventorySource_ =
      Named(new QPushButton(QStringLiteral("Select"), this), "btnSelectInHouseInventorySource");
  lblSupplierStockSource_ = Named(new QLabel(this), "lblSupplierStockSource");
  btnSelectSupplierStockSource_ =
      Named(new QPushButton(QStringLiteral("Select"), this), "btnSelectSupplierStockSource");
  cbRemoveInHouseStocks_ =
      Named(new QCheckBox(QStringLiteral("Remove Stocks from In-House Inventory as they are used."), this),
            "cbRemoveInHouseStocks");
  rbNoDrops_ = Named(new QRadioButton(QStringLiteral("No drops are added back to in-house inventory."), this),
                     "rbNoDrops");
  rbInHouseDropsOnly_ = Named(
      new QRadioButton(
          QStringLiteral("In-house inventory receives only drops that result from cutting in-house stocks."),
          this),
      "rbInHouseDropsOnly");
  rbInHouseAndSupplierDrops_ = Named(
      new QRadioButton(
          QStringLiteral("In-house inventory receives drops from both in-house and supplier stocks."), this),
      "rbInHouseAndSupplierDrops");
  lblMinDropLengthMainCaption_ =
      Named(new QLabel(QStringLiteral("Minimum length to add back to inventory:"), this),
            "lblMinDropLengthMainCaption");
  seMinDropLengthToAddBack_ = Named(new QSpinBox(this), "seMinDropLengthToAddBack");
  // Whole feet from 0 to 10. Qt clamps values outside the range, so a stored 12 would show as 10,
  // and the change signal would write 10 back to the field.
  seMinDropLengthToAddBack_->setRange(0, 10);
  seMinDropLengthToAddBack_->setValue(5);
  lblMinDropLengthFeetCaption_ =
      Named(new QLabel(QStringLiteral("Feet"), this), "lblMinDropLengthFeetCaption");
  btnOk_ = Named(new QPushButton(QStringLiteral("Ok"), this), "btnOk");
  btnOk_->setDefault(true);
  BitBtn1_ = Named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn1");
  // Without auto-default, Cancel does not take over the default role from Ok when it gets the
  // focus.
  BitBtn1_->setAutoDefault(false);

  auto* options = new QGroupBox(QStringLiteral("Inventory Update Options"), this);
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->addWidget(cbRemoveInHouseStocks_);
  auto* modes = new QVBoxLayout;
  modes->setContentsMargins(20, 0, 0, 0);
  // The three buttons end up under the same group box, which is what makes Qt treat them as
  // mutually exclusive.
  for (QRadioButton* button : {rbNoDrops_, rbInHouseDropsOnly_, rbInHouseAndSupplierDrops_})
    modes->addWidget(button);
  optionsLayout->addLayout(modes);
  auto* minimum = new QHBoxLayout;
  minimum->setContentsMargins(20, 0, 0, 0);
  minimum->addWidget(lblMinDropLengthMainCaption_);
  minimum->addWidget(seMinDropLengthToAddBack_);
  minimum->addWidget(lblMinDropLengthFeetCaption_);
  minimum->addStretch(1);
  optionsLayout->addLayout(minimum);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(BitBtn1_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SourceGroup(QStringLiteral("In-House Inventory Source"), lblInHouseSource_,
                                btnSelectInHouseInventorySource_, this));
  layout->addWidget(SourceGroup(QStringLiteral("Supplier Stock Source"), lblSupplierStockSource_,
                                btnSelectSupplierStockSource_, this));
  layout->addWidget(options);
  layout->addLayout(buttons);
  // The choices are long single lines: the window is never narrower than
  // they are at the user's font.
  layout->setSizeConstraint(QLayout::SetMinimumSize);

  // The clicked signal comes from user clicks and not from setChecked, so code that checks a box
  // or button must call the handler itself.
  connect(cbRemoveInHouseStocks_, &QCheckBox::clicked, this, &TInventoryForm::cbRemoveInHouseStocksClick);
  connect(rbNoDrops_, &QRadioButton::clicked, this, &TInventoryForm::rbNoDropsClick);
  connect(rbInHouseDropsOnly_, &QRadioButton::clicked, this, &TInventoryForm::rbInHouseDropsOnlyClick);
  connect(rbInHouseAndSupplierDrops_, &QRadioButton::clicked, this,
          &TInventoryForm::rbInHouseAndSupplierDropsClick);
  // Connected after the initial value of 5 is set, so that value does not reach
  // MinDropLengthToAddBack through the handler.
  connect(seMinDropLengthToAddBack_, &QSpinBox::valueChanged, this,
          &TInventoryForm::seMinDropLengthToAddBackChange);
  connect(btnSelectInHouseInventorySource_, &QPushButton::clicked, this,
          &TInventoryForm::btnSelectInHouseInventorySourceClick);
  connect(btnSelectSupplierStockSource_, &QPushButton::clicked, this,
          &TInventoryForm::btnSelectSupplierStockSourceClick);
  connect(btnOk_, &QPushButton::clicked, this, &TInventoryForm::btnOkClick);
  connect(BitBtn1_, &QPushButton::clicked, this, &TInventoryForm::BitBtn1Click);
}

// The fields are loaded on the first show event only. A dialog can get further show events, and
// loading again would run the checkbox logic over choices the user has already made.
void TInventoryForm::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered) {
    OnShowEventPreviouslyEncountered = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

// Both the folder and the job index must be at least 1 for the slot's name to count; otherwise the
// placeholder text is returned.
QString TInventoryForm::JobNameOfSlot(int slot) const {
  const TFolderAndJobCombo& record = openJob_.Slot(slot);
  if (record.Folder.Index >= 1 && record.Job.Index >= 1) return AnsiToQString(record.Job.Name);
  return kNotYetSpecified;
}

// Turns the fields set by the caller into widget states. InventorySource decides which sources
// apply, then RemoveInHouseStocks decides whether the add-back options are open.
void TInventoryForm::FormShow() {
  seMinDropLengthToAddBack_->setValue(MinDropLengthToAddBack);
  if (SourceUsesInHouseInventory(InventorySource)) {
    lblInHouseSource_->setText(JobNameOfSlot(kSecondJobSlot));
  } else {
    cbRemoveInHouseStocks_->setEnabled(false);
    btnSelectInHouseInventorySource_->setEnabled(false);
    lblInHouseSource_->setText(kNotApplicable);
  }
  // Slot 0 means that the inventory source has no supplier stock.
  if (const int slot = SupplierStockSlotOf(InventorySource); slot != 0) {
    lblSupplierStockSource_->setText(JobNameOfSlot(slot));
  } else {
    lblSupplierStockSource_->setText(kNotApplicable);
    btnSelectSupplierStockSource_->setEnabled(false);
  }
  if (RemoveInHouseStocks) {
    cbRemoveInHouseStocks_->setChecked(true);
    // Called by hand because setChecked does not emit clicked. It enables the offered modes and
    // selects the stored or default one.
    cbRemoveInHouseStocksClick();
  } else {
    DisableInventoryAddBackButtons();
    DisableMinDropLengthControls();
  }
}

QRadioButton* TInventoryForm::AddBackButton(TInventoryAddBackMode mode) const {
  switch (mode) {
    case TInventoryAddBackMode::NoDrops:
      return rbNoDrops_;
    case TInventoryAddBackMode::InHouseDropsOnly:
      return rbInHouseDropsOnly_;
    case TInventoryAddBackMode::InHouseAndSupplierDrops:
      return rbInHouseAndSupplierDrops_;
  }
  // Reached only if mode holds a value outside the three enumerators.
  return rbNoDrops_;
}

// Only enables, and never disables a mode that is not offered, so callers switching modes must
// disable the buttons first.
void TInventoryForm::EnableInventoryAddBackButtons(TInventorySource source) {
  for (auto mode : {TInventoryAddBackMode::NoDrops, TInventoryAddBackMode::InHouseDropsOnly,
                    TInventoryAddBackMode::InHouseAndSupplierDrops})
    if (AddBackModeIsOffered(source, mode)) AddBackButton(mode)->setEnabled(true);
}

void TInventoryForm::DisableInventoryAddBackButtons() {
  for (QRadioButton* button : {rbNoDrops_, rbInHouseDropsOnly_, rbInHouseAndSupplierDrops_})
    button->setEnabled(false);
}

// Does nothing for a mode without a minimum length; it does not disable the controls in that case.
void TInventoryForm::EnableMinDropLengthControls(TInventoryAddBackMode mode) {
  if (!AddBackModeTakesMinimumLength(mode)) return;
  lblMinDropLengthMainCaption_->setEnabled(true);
  seMinDropLengthToAddBack_->setEnabled(true);
  lblMinDropLengthFeetCaption_->setEnabled(true);
}

// Only greys out the controls. The length itself is kept and is still copied back to the caller on
// Ok.
void TInventoryForm::DisableMinDropLengthControls() {
  lblMinDropLengthMainCaption_->setEnabled(false);
  seMinDropLengthToAddBack_->setEnabled(false);
  lblMinDropLengthFeetCaption_->setEnabled(false);
}

// Checking a button in code runs its handler, as a click does.
void TInventoryForm::CheckAddBackButton(TInventoryAddBackMode mode) {
  AddBackButton(mode)->setChecked(true);
  switch (mode) {
    case TInventoryAddBackMode::NoDrops:
      rbNoDropsClick();
      break;
    case TInventoryAddBackMode::InHouseDropsOnly:
      rbInHouseDropsOnlyClick();
      break;
    case TInventoryAddBackMode::InHouseAndSupplierDrops:
      rbInHouseAndSupplierDropsClick();
      break;
  }
}

// Leaves no mode selected while stock removal is off. Exclusivity is restored button by button, so
// later clicks again select a single mode.
void TInventoryForm::UncheckAddBackButtons() {
  // Buttons of one group cannot all be unchecked while they exclude each other.
  for (QRadioButton* button : {rbNoDrops_, rbInHouseDropsOnly_, rbInHouseAndSupplierDrops_}) {
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
  }
}

// Runs for a user's click and from FormShow. Unchecking resets the mode to NoDrops and closes the
// dependent options; checking opens those the source offers and selects one.
void TInventoryForm::cbRemoveInHouseStocksClick() {
  if (!cbRemoveInHouseStocks_->isChecked()) {
    RemoveInHouseStocks = false;
    InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
    UncheckAddBackButtons();
    // Forgets the earlier choice: a user who picked InHouseDropsOnly, unchecks the box and checks
    // it again gets the source's default mode, not the earlier pick.
    RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = false;
    DisableInventoryAddBackButtons();
    DisableMinDropLengthControls();
    return;
  }
  RemoveInHouseStocks = true;
  DisableInventoryAddBackButtons();
  EnableInventoryAddBackButtons(InventorySource);
  // The stored mode is used only if the flag is already set, as when the form opens on choices
  // saved with removal on. The selected button's handler also writes InventoryAddBackMode, so the
  // next line sees the new mode.
  CheckAddBackButton(RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource
                         ? InventoryAddBackMode
                         : DefaultAddBackMode(InventorySource));
  EnableMinDropLengthControls(InventoryAddBackMode);
  RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = true;
}

// Disables the length controls explicitly, since EnableMinDropLengthControls never turns them off.
void TInventoryForm::rbNoDropsClick() {
  InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
  DisableMinDropLengthControls();
}

void TInventoryForm::rbInHouseDropsOnlyClick() {
  InventoryAddBackMode = TInventoryAddBackMode::InHouseDropsOnly;
  EnableMinDropLengthControls(InventoryAddBackMode);
}

void TInventoryForm::rbInHouseAndSupplierDropsClick() {
  InventoryAddBackMode = TInventoryAddBackMode::InHouseAndSupplierDrops;
  EnableMinDropLengthControls(InventoryAddBackMode);
}

// Also runs when FormShow sets a value that differs from the initial 5.
void TInventoryForm::seMinDropLengthToAddBackChange(int value) { MinDropLengthToAddBack = value; }

// An empty callback makes the click do nothing. The label is re-read from the slot only when the
// callback returns true, so an abandoned selection keeps the old text.
void TInventoryForm::btnSelectInHouseInventorySourceClick() {
  if (selectStockList_ && selectStockList_("Select In-House Inventory Source", kSecondJobSlot))
    lblInHouseSource_->setText(AnsiToQString(openJob_.Slot(kSecondJobSlot).Job.Name));
}

void TInventoryForm::btnSelectSupplierStockSourceClick() {
  // When both sources are in use, the second slot belongs to the in-house inventory and supplier
  // stock gets its own slot. Otherwise supplier stock takes the second slot.
  const int slot = InventorySource == TInventorySource::InHouseInventoryThenSupplierStock ? kSupplierStockSlot
                                                                                          : kSecondJobSlot;
  if (selectStockList_ && selectStockList_("Select Supplier Stock Source", slot))
    lblSupplierStockSource_->setText(AnsiToQString(openJob_.Slot(slot).Job.Name));
}

void TInventoryForm::btnOkClick() { accept(); }

// Sets the flag that ShowInventorySettings checks, since the result of exec is not used.
void TInventoryForm::BitBtn1Click() {
  Cancel = true;
  QDialog::reject();
}

// Returns true when choices were updated, false on cancel. InventorySource goes in but is not
// copied back, because the form only reads it.
bool ShowInventorySettings(
    OpenJob& openJob, TInventoryChoices& choices,
    const std::function<bool(const std::string& titleBarCaption, int jobSlot)>& selectStockList,
    QWidget* parent) {
  TInventoryForm form(openJob, selectStockList, parent);
  form.InventorySource = choices.InventorySource;
  form.RemoveInHouseStocks = choices.RemoveInHouseStocks;
  form.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource =
      choices.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource;
  form.InventoryAddBackMode = choices.InventoryAddBackMode;
  form.MinDropLengthToAddBack = choices.MinDropLengthToAddBack;
  form.exec();
  // Returns before anything is written to choices. Only choices are held back this way; a source
  // is picked through selectStockList at the moment of the click.
  if (form.Cancel) return false;
  choices.RemoveInHouseStocks = form.RemoveInHouseStocks;
  choices.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource =
      form.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource;
  choices.InventoryAddBackMode = form.InventoryAddBackMode;
  choices.MinDropLengthToAddBack = form.MinDropLengthToAddBack;
  return true;
}

}  // namespace kv
