/*
 * Asks how a conversion between TS and HSS items is to be done; the conversion itself is left to
 * the caller. The constructor builds the controls without knowing the direction, since the caller
 * sets ConvertingTSToHSS and SelCount afterwards. The first show event therefore writes the texts,
 * picks the starting scope and hides the size check where it does not apply. Begin Conversion
 * copies the controls into the public fields and accepts, while leaving by another way keeps
 * Canceled true.
 */
#include "main/tube_hss_conversion_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "main/conversion_form_parts.h"
#include "shared/forms/scrolling_form_size.h"

namespace kv {

// The texts that depend on the direction stay empty here, and the size check is built for both
// directions. FormShow completes the form.
TfrmTSAndHSSConversionGUI::TfrmTSAndHSSConversionGUI(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmTSAndHSSConversionGUI"));
  setWindowTitle(QStringLiteral("TS and HSS Conversion"));
  // showEvent finds this scroll area by the object name ScrollBox1, so the name and that search
  // must stay in step.
  auto* scrollBox = NewFormScrollBox(this);
  auto* content = new QWidget(scrollBox);
  lblIntroduction_ = WrappedLabel("lblIntroduction", QString(), content);
  // The helper hands back the description label and both radio buttons through the member
  // pointers, which FormShow and btnConvertClick use later.
  grpbxConversionScope_ = ConversionScopeGroup(content, lblConversionScopeDescription_,
                                               rbLimitScopeToJustSelectedItems_, rbBroadenScopeToAllItems_);
  grpbxHSSValidity_ = new QGroupBox(QStringLiteral("HSS Size Validity Check"), content);
  grpbxHSSValidity_->setObjectName(QStringLiteral("grpbxHSSValidity"));
  lblHSSValidityCheck_ = WrappedLabel("lblHSSValidityCheck", QString(), grpbxHSSValidity_);
  cbCheckHSSForValidSizes_ =
      new QCheckBox(QStringLiteral("Convert TS to HSS only for actual HSS sizes"), grpbxHSSValidity_);
  cbCheckHSSForValidSizes_->setObjectName(QStringLiteral("cbCheckHSSForValidSizes"));
  cbCheckHSSForValidSizes_->setChecked(true);
  auto* validityLayout = new QVBoxLayout(grpbxHSSValidity_);
  validityLayout->addWidget(lblHSSValidityCheck_);
  validityLayout->addWidget(cbCheckHSSForValidSizes_);

  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->addWidget(lblIntroduction_);
  contentLayout->addWidget(grpbxConversionScope_);
  contentLayout->addWidget(grpbxHSSValidity_);
  // Takes up spare height below the groups, so they stay together at the top.
  contentLayout->addStretch(1);
  scrollBox->setWidget(content);

  btnConvert_ = new QPushButton(QStringLiteral("Begin Conversion"), this);
  btnConvert_->setObjectName(QStringLiteral("btnConvert"));
  btnConvert_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  // With auto-default off, Begin Conversion remains the default button even while Cancel has the
  // focus.
  btnCancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnConvert_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  // Only the content scrolls; the buttons lie outside the scroll area and stay in view on a low
  // screen.
  layout->addWidget(scrollBox, 1);
  layout->addLayout(buttons);
  resize(600, 560);

  connect(btnConvert_, &QPushButton::clicked, this, &TfrmTSAndHSSConversionGUI::btnConvertClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmTSAndHSSConversionGUI::btnCancelClick);
}

// The texts are set before the base class handles the event, and only at the first showing. A form
// object thus serves one direction: changing ConvertingTSToHSS after that has no effect on the
// texts.
void TfrmTSAndHSSConversionGUI::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    FormShow();
    // Its texts set, the form shows them without scrolling where the
    // screen allows.
    GrowScrollingFormToItsContent(this, findChild<QScrollArea*>(QStringLiteral("ScrollBox1")));
  }
  QDialog::showEvent(event);
}

// Fits the form to the direction and the selection. With SelCount 0 or 1 the conversion starts out
// set to all items, with 2 or more to the selected ones; the user can still switch.
void TfrmTSAndHSSConversionGUI::FormShow() {
  const bool toHSS = ConvertingTSToHSS;
  if (!toHSS) {
    // Measured before the group is hidden; the 12 stands for the gap around it. The local name
    // hides the member function, hence this->height() below. With a hint of 150 a form 560 high
    // shrinks to 560 - 162 = 398, unless its minimum is larger.
    const int height = grpbxHSSValidity_->sizeHint().height() + 12;
    grpbxHSSValidity_->hide();
    resize(width(), std::max(minimumSizeHint().height(), this->height() - height));
  }
  setWindowTitle(toHSS ? QStringLiteral("Convert TS to HSS") : QStringLiteral("Convert HSS to TS"));
  lblIntroduction_->setText(
      toHSS ? QStringLiteral(
                  "The length-nesting module cuts a TS item only from TS stock, never from HSS stock.  If "
                  "the material you will cut from is HSS, the items must be HSS too.\n\n"
                  "The Material Type field is the only item field that cannot be edited, so you cannot "
                  "change from TS to HSS while editing an item.  However, "
                  "this special \u201CConvert TS to HSS\u201D function allows you to easily make the change.")
            : QStringLiteral(
                  "The length-nesting module cuts an HSS item only from HSS stock, never from TS stock.  If "
                  "the material you will cut from is TS, the items must be TS too.\n\n"
                  "The Material Type field is the only field that cannot be edited, so you cannot "
                  "change from HSS to TS while editing an item.  However, "
                  "this special \u201CConvert HSS to TS\u201D function allows you to easily make the "
                  "change."));
  // In the other direction the group is hidden, so its label can stay empty.
  if (toHSS) {
    lblHSSValidityCheck_->setText(QStringLiteral(
        "Any HSS item is a valid TS size, but not every TS item is a valid HSS size.  A rectangular "
        "TS 1\" x 1/2\" x 16 ga. is perfectly legitimate, but it should not be considered HSS.\n\n"
        "Remember: HSS stands for Hollow Structural Section, and "
        "not all TS sizes are for structural use.\n\n"
        "By checking the box below, you can limit the "
        "TS-to-HSS conversion to include only sizes commonly considered to be HSS."));
  }
  // One sentence pattern serves both directions; only the name of the material changes.
  lblConversionScopeDescription_->setText(
      QStringLiteral("You can limit the scope of the conversion by restricting it to just to ") +
      (toHSS ? QStringLiteral("TS") : QStringLiteral("HSS")) +
      QStringLiteral(" within the list of currently-selected items at the Material Entry Screen.  ") +
      (toHSS ? QStringLiteral("Since any non-TS") : QStringLiteral("Since any non-HSS")) +
      QStringLiteral(" items will be completely ignored during the conversion and will be left "
                     "unchanged, you are free to include items of other material types (beams, "
                     "angles, etc.) in that selection."));
  (SelCount < 2 ? rbBroadenScopeToAllItems_ : rbLimitScopeToJustSelectedItems_)->setChecked(true);
  // Puts the focus on the button, so Enter or the space bar starts with the options as offered.
  btnConvert_->setFocus();
}

void TfrmTSAndHSSConversionGUI::btnConvertClick() {
  // From HSS to TS the hidden box is still ticked, so this field comes out true there and carries
  // no choice of the user.
  CheckHSSForValidSizes = cbCheckHSSForValidSizes_->isChecked();
  OnlyConvertSelectedItems = rbLimitScopeToJustSelectedItems_->isChecked();
  // The one place that clears Canceled. Nothing sets it back to true, so a new run needs a new
  // form or a reset by the caller.
  Canceled = false;
  accept();
}

// Leaves the public fields as they were before the form was shown.
void TfrmTSAndHSSConversionGUI::btnCancelClick() { reject(); }

}  // namespace kv
