/*
 * Asks for the settings of a conversion between Plates and Bars; the conversion itself is not run
 * here. The constructor builds widgets for both directions, and the first showing fits texts, list
 * and size to ConvertingPlatesToBars, MetricJob and SelCount, which must be set before then. Begin
 * Conversion copies the widgets' states into the result values and accepts, while Cancel merely
 * rejects. The threshold travels as a position in the drop-down list, so the filling of the list
 * and the reading of the choice have to agree.
 */
#include "main/plate_bar_conversion_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "main/conversion_form_parts.h"
#include "processing/plate_bar_conversion.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/scrolling_form_size.h"

namespace kv {
namespace {

constexpr int kLargestThresholdSixteenths = 384;  // 24 in
// 24 in is 609.6 mm, taken down to a whole millimetre.
constexpr int kLargestThresholdMillimetres = 609;
constexpr int kPlatesToBarsThresholdSixteenths = 192;  // 12 in
// 12 in is 304.8 mm, so 305 is the smallest whole millimetre value that still takes in a Plate 12
// in wide, the threshold itself being included.
constexpr int kPlatesToBarsThresholdMillimetres = 305;
// One step above the threshold for the other direction. Both thresholds are inclusive, so with the
// preset values a 12 in width qualifies for Bars and 12 1/16 in for Plates, and no width qualifies
// both ways. The millimetre pair, 305 and 306, keeps the same one-step distance.
constexpr int kBarsToPlatesThresholdSixteenths = 193;  // 12 1/16 in
constexpr int kBarsToPlatesThresholdMillimetres = 306;

}  // namespace

TfrmPlateAndBarConversionGUI::TfrmPlateAndBarConversionGUI(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmPlateAndBarConversionGUI"));
  setWindowTitle(QStringLiteral("Plate and Bar Conversion"));
  auto* scrollBox = NewFormScrollBox(this);
  auto* content = new QWidget(scrollBox);
  // Created empty, like the other labels whose wording depends on the direction or the unit;
  // FormShow supplies the texts.
  lblIntroduction_ = WrappedLabel("lblIntroduction", QString(), content);

  grpbxThresholdWidth_ = new QGroupBox(QStringLiteral("Threshold Width:"), content);
  grpbxThresholdWidth_->setObjectName(QStringLiteral("grpbxThresholdWidth"));
  lblThresholdWidthDescription_ =
      WrappedLabel("lblThresholdWidthDescription", QString(), grpbxThresholdWidth_);
  QLabel* thresholdCaption =
      WrappedLabel("lblThresholdWidth", QStringLiteral("Threshold Width:"), grpbxThresholdWidth_);
  // Wrapping is turned off for the caption and for the unit label so that each stays on one line
  // beside the drop-down list.
  thresholdCaption->setWordWrap(false);
  cbThresholdWidth_ = new QComboBox(grpbxThresholdWidth_);
  cbThresholdWidth_->setObjectName(QStringLiteral("cbThresholdWidth"));
  cbThresholdWidth_->setEditable(false);
  thresholdCaption->setBuddy(cbThresholdWidth_);
  lblThresholdWidthUnit_ = WrappedLabel("lblThresholdWidthUnit", QString(), grpbxThresholdWidth_);
  lblThresholdWidthUnit_->setWordWrap(false);
  auto* thresholdRow = new QHBoxLayout;
  thresholdRow->addWidget(thresholdCaption);
  thresholdRow->addWidget(cbThresholdWidth_);
  thresholdRow->addWidget(lblThresholdWidthUnit_);
  thresholdRow->addStretch(1);
  auto* thresholdLayout = new QVBoxLayout(grpbxThresholdWidth_);
  thresholdLayout->addWidget(lblThresholdWidthDescription_);
  thresholdLayout->addLayout(thresholdRow);

  grpbxBarValidity_ = new QGroupBox(QStringLiteral("Bar Size Validity Check"), content);
  grpbxBarValidity_->setObjectName(QStringLiteral("grpbxBarValidity"));
  lblBarWidthValidityCheck_ = WrappedLabel(
      "lblBarWidthValidityCheck",
      QStringLiteral(
          "Any Bar is a valid Plate size, but not every Plate is a valid Bar size.  A Plate 1/2\" x "
          "10 5/8\" is perfectly legitimate, since Plates are cut to any width, but Bars are normally "
          "sold only in certain width increments.  By checking the box below, you can limit the "
          "conversion to Plates whose sizes are commonly-available Bar sizes."),
      grpbxBarValidity_);
  cbCheckBarsForValidSizes_ = new QCheckBox(
      QStringLiteral("Convert Plate to Bar only for commonly-available Bar widths"), grpbxBarValidity_);
  cbCheckBarsForValidSizes_->setObjectName(QStringLiteral("cbCheckBarsForValidSizes"));
  cbCheckBarsForValidSizes_->setChecked(true);
  lblSwapLengthAndWidthToMakeValidBarSize_ = WrappedLabel(
      "lblSwapLengthAndWidthToMakeValidBarSize",
      QStringLiteral(
          "A short Plate may be a common Bar when its width and length are exchanged.  For example, a "
          "Plate 3/8\" thick x 4 1/16\" wide x 6\" long becomes the common Bar 3/8\" x 6\" x 4 1/16\" "
          "long when its width and length are swapped."),
      grpbxBarValidity_);
  cbSwapLengthAndWidthToMakeValidBarSize_ =
      new QCheckBox(QStringLiteral("Swap Length and Width to Make Valid Bar Size"), grpbxBarValidity_);
  cbSwapLengthAndWidthToMakeValidBarSize_->setObjectName(
      QStringLiteral("cbSwapLengthAndWidthToMakeValidBarSize"));
  cbSwapLengthAndWidthToMakeValidBarSize_->setChecked(true);
  auto* validityLayout = new QVBoxLayout(grpbxBarValidity_);
  validityLayout->addWidget(lblBarWidthValidityCheck_);
  validityLayout->addWidget(cbCheckBarsForValidSizes_);
  validityLayout->addWidget(lblSwapLengthAndWidthToMakeValidBarSize_);
  validityLayout->addWidget(cbSwapLengthAndWidthToMakeValidBarSize_);

  // The helper fills in the three members passed to it. FormShow and btnConvertClick use them, so
  // this call has to come before the dialog is shown.
  grpbxConversionScope_ = ConversionScopeGroup(content, lblConversionScopeDescription_,
                                               rbLimitScopeToJustSelectedItems_, rbBroadenScopeToAllItems_);

  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->addWidget(lblIntroduction_);
  contentLayout->addWidget(grpbxThresholdWidth_);
  contentLayout->addWidget(grpbxBarValidity_);
  contentLayout->addWidget(grpbxConversionScope_);
  // The stretch takes up spare height, which keeps the groups together at the top when the form is
  // taller than its content.
  contentLayout->addStretch(1);
  scrollBox->setWidget(content);

  btnConvert_ = new QPushButton(QStringLiteral("Begin Conversion"), this);
  btnConvert_->setObjectName(QStringLiteral("btnConvert"));
  btnConvert_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnConvert_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scrollBox, 1);
  layout->addLayout(buttons);
  resize(640, 700);

  MakeEnterMoveFocus(cbThresholdWidth_);
  connect(btnConvert_, &QPushButton::clicked, this, &TfrmPlateAndBarConversionGUI::btnConvertClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmPlateAndBarConversionGUI::btnCancelClick);
  // The clicked signal answers the user's clicks but not setChecked. No first call is needed,
  // because both boxes start checked and enabled, which is the state the handler would set.
  connect(cbCheckBarsForValidSizes_, &QCheckBox::clicked, this,
          &TfrmPlateAndBarConversionGUI::cbCheckBarsForValidSizesClick);
}

// Prepares the form on the first showing only. Later showings of the same object keep the user's
// entries, but they also keep the old direction and unit, so a change to those inputs after the
// first showing has no effect on the form.
void TfrmPlateAndBarConversionGUI::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    // Must run before the form is grown: the height of the content depends on the texts set here
    // and on whether the bar size group is hidden.
    FormShow();
    // Its texts set, the form shows them without scrolling where the
    // screen allows.
    GrowScrollingFormToItsContent(this, findChild<QScrollArea*>(QStringLiteral("ScrollBox1")));
  }
  QDialog::showEvent(event);
}

// Fits the form to the direction and the unit and presets the choices. The scope starts at all
// items when fewer than two are selected, and at the selected items from two upward.
void TfrmPlateAndBarConversionGUI::FormShow() {
  const bool toBars = ConvertingPlatesToBars;
  if (!toBars) {
    // Measured before the group is hidden, to know how much height to give back. For example, a
    // form 700 high with a group of 200 shrinks to 500, unless its minimum size hint is larger.
    // The local name hides the method, hence this->height() below.
    const int height = grpbxBarValidity_->sizeHint().height();
    grpbxBarValidity_->hide();
    resize(width(), std::max(minimumSizeHint().height(), this->height() - height));
  }
  setWindowTitle(toBars ? QStringLiteral("Convert Plates to Bars")
                        : QStringLiteral("Convert Bars to Plates"));
  lblIntroduction_->setText(
      toBars ? QStringLiteral(
                   "A Plate is cut from sheet stock by the plate-nesting module, whereas a Bar is cut from "
                   "a stock length by the length-nesting module.  Narrow Plates are often better bought "
                   "and cut as Bars.\n\n"
                   "The Material Type field is the only item field that cannot be edited, so you cannot "
                   "change from Plate to Bar while editing an item.  However, "
                   "this special \u201CConvert Plates to Bars\u201D function allows you to easily make the "
                   "change.")
             : QStringLiteral(
                   "A Bar is cut from a stock length by the length-nesting module, whereas a Plate is cut "
                   "from sheet stock by the plate-nesting module.  Wide Bars are often better bought and "
                   "cut as Plates.\n\n"
                   "The Material Type field is the only field that cannot be edited, so you cannot "
                   "change from Bar to Plate while editing an item.  However, "
                   "this special \u201CConvert Bars to Plates\u201D function allows you to easily make the "
                   "change."));
  lblThresholdWidthDescription_->setText(
      (toBars ? QStringLiteral("Only Plates with widths less")
              : QStringLiteral("Only Bars with widths greater")) +
      QStringLiteral(
          " than or equal to a specified threshold width will be affected by the conversion.  Please use "
          "the drop-down list below to select the desired value in ") +
      (MetricJob ? QStringLiteral("whole millimeters (no decimals permitted).") : QStringLiteral("inches.")));
  lblThresholdWidthUnit_->setText(MetricJob ? QStringLiteral("millimeters") : QStringLiteral("inches"));
  // Either branch fills the list from 1 upward without gaps, so the entry at index n stands for n
  // + 1 units. That is why the presets subtract 1: 192 sixteenths, or 12 in, sits at index 191.
  // Leaving out or reordering entries would make btnConvertClick return the wrong width.
  cbThresholdWidth_->clear();
  if (MetricJob) {
    for (int mm = 1; mm <= kLargestThresholdMillimetres; ++mm)
      cbThresholdWidth_->addItem(QString::number(mm));
    cbThresholdWidth_->setCurrentIndex(
        (toBars ? kPlatesToBarsThresholdMillimetres : kBarsToPlatesThresholdMillimetres) - 1);
  } else {
    for (int sixteenths = 1; sixteenths <= kLargestThresholdSixteenths; ++sixteenths) {
      cbThresholdWidth_->addItem(AnsiToQString(ThresholdWidthText(sixteenths, false)));
    }
    cbThresholdWidth_->setCurrentIndex(
        (toBars ? kPlatesToBarsThresholdSixteenths : kBarsToPlatesThresholdSixteenths) - 1);
  }
  const QString plural = toBars ? QStringLiteral("Plates") : QStringLiteral("Bars");
  lblConversionScopeDescription_->setText(
      QStringLiteral(
          "In addition to specifying a threshold width, you can further limit the scope of the conversion "
          "by restricting it to just to ") +
      plural +
      QStringLiteral(" within the list of currently-selected items at the Material Entry Screen.  ") +
      (toBars ? QStringLiteral("Since any non-Plate") : QStringLiteral("Since any non-Bar")) +
      QStringLiteral(" items will be completely ignored during the conversion and will be left "
                     "unchanged, you are free to include items of other material types (beams, "
                     "angles, etc.) in that selection."));
  (SelCount < 2 ? rbBroadenScopeToAllItems_ : rbLimitScopeToJustSelectedItems_)->setChecked(true);
  cbThresholdWidth_->setFocus();
}

// Swapping applies only along with the size check, so its label and box are greyed out when the
// check is off. The box keeps its tick while disabled, and the earlier choice is back when the
// check is turned on again.
void TfrmPlateAndBarConversionGUI::cbCheckBarsForValidSizesClick() {
  const bool checking = cbCheckBarsForValidSizes_->isChecked();
  lblSwapLengthAndWidthToMakeValidBarSize_->setEnabled(checking);
  cbSwapLengthAndWidthToMakeValidBarSize_->setEnabled(checking);
}

// Hands the choices over before accept(), so they are in place when the caller sees the dialog
// end.
void TfrmPlateAndBarConversionGUI::btnConvertClick() {
  // Turns the index back into a width, in whole millimetres for a metric job and in sixteenths of
  // an inch otherwise. Index 191 gives 192, which is 192 mm or 12 in.
  ThresholdWidth = cbThresholdWidth_->currentIndex() + 1;
  OnlyConvertSelectedItems = rbLimitScopeToJustSelectedItems_->isChecked();
  // Both boxes are read as they stand, even when disabled or hidden. When converting Bars to
  // Plates the user cannot reach them, so they pass on their initial ticks.
  CheckBarsForValidSizes = cbCheckBarsForValidSizes_->isChecked();
  SwapLengthAndWidthToMakeValidBarSize = cbSwapLengthAndWidthToMakeValidBarSize_->isChecked();
  // Cleared only on this path; Cancel and Escape leave the value as it was.
  Canceled = false;
  accept();
}

// Leaves the result values untouched, so they must not be taken as choices after a rejected
// dialog.
void TfrmPlateAndBarConversionGUI::btnCancelClick() { reject(); }

}  // namespace kv
