/*
 * Builds the two dialogs that ask whether width or thickness comes first in bar or plate
 * descriptions. The base class lays out the scrolling text, the two choices and the buttons from a
 * Texts record, while each derived form supplies its wording, listing order and default.
 * Standardize passes the answer to the derived form through TakeChoice before the dialog closes.
 * No description is changed here: the outcome is left in Canceled and in the derived form's own
 * flag.
 */
#include "main/standardize_descriptions_forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "main/conversion_form_parts.h"
#include "shared/forms/scrolling_form_size.h"

namespace kv {

// Runs before the derived part of the object exists, so everything that differs between the forms
// has to come in through texts; TakeChoice cannot be called from here.
StandardizeDescriptionsForm::StandardizeDescriptionsForm(const Texts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QString::fromLatin1(texts.objectName));
  setWindowTitle(texts.caption);
  auto* scrollBox = NewFormScrollBox(this);
  auto* content = new QWidget(scrollBox);
  lblInstructions_ = WrappedLabel("lblInstructions", texts.instructions, content);
  // Both radio buttons need the same parent: Qt makes sibling radio buttons exclusive, and
  // BitBtn1Click relies on that when it asks only one of them.
  widthFirst_ = new QRadioButton(texts.widthFirstChoice, content);
  thicknessFirst_ = new QRadioButton(texts.thicknessFirstChoice, content);
  QLabel* note = WrappedLabel("lblClosingNote", texts.closingNote, content);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->addWidget(lblInstructions_);
  // The flag swaps only the places on screen. With false, as for plates, the thickness choice
  // stands above the width choice, but each pointer keeps its meaning.
  contentLayout->addWidget(texts.widthFirstListedFirst ? widthFirst_ : thicknessFirst_);
  contentLayout->addWidget(texts.widthFirstListedFirst ? thicknessFirst_ : widthFirst_);
  contentLayout->addWidget(note);
  // Takes up spare height, so that the texts and choices stay together at the top.
  contentLayout->addStretch(1);
  scrollBox->setWidget(content);
  (texts.widthFirstByDefault ? widthFirst_ : thicknessFirst_)->setChecked(true);

  BitBtn1_ = new QPushButton(QStringLiteral("Standardize"), this);
  BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1_->setDefault(true);
  BitBtn2_ = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
  // A push button in a dialog is auto-default unless told otherwise, and would become the default
  // on gaining focus. Turning that off keeps Enter with Standardize.
  BitBtn2_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1_);
  buttons->addWidget(BitBtn2_);
  auto* layout = new QVBoxLayout(this);
  // Only the scroll box stretches, and the buttons lie outside it, so they stay in view however
  // long the texts are.
  layout->addWidget(scrollBox, 1);
  layout->addLayout(buttons);
  resize(580, 560);

  connect(BitBtn1_, &QPushButton::clicked, this, &StandardizeDescriptionsForm::BitBtn1Click);
  // Cancel goes straight to reject and leaves Canceled at its initial true.
  connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
}

void StandardizeDescriptionsForm::BitBtn1Click() {
  Canceled = false;
  // One flag carries the answer: width not checked means thickness first. It is stored before
  // accept, so it is in place when the dialog returns.
  TakeChoice(widthFirst_->isChecked());
  accept();
}

namespace {

// Joins the four paragraphs of the instructions with a blank line between them, so that one label
// can show them all.
const QString kParagraph = QStringLiteral("\n\n");

}  // namespace

// The braces fill Texts by position, so a field added or moved there must be changed in both
// forms. The closing true, true lists width first at the top and preselects it, in line with the
// initial value of BarWidthBeforeThickness.
TfrmStandardizeBarDescriptions::TfrmStandardizeBarDescriptions(QWidget* parent)
    : StandardizeDescriptionsForm(
          {"frmStandardizeBarDescriptions", QStringLiteral("Standardize Bar Descriptions"),
           QStringLiteral(
               "The standard nomenclature for a Bar gives its width before its thickness, as in "
               "4\" x 1/2\".  Keeping Bars in that order also helps the size checks made during entry "
               "and import.  It is the preferred order.") +
               kParagraph +
               QStringLiteral("Some companies write Bars the way Plates are written, thickness first, as in "
                              "1/2\" x 4\".  This is technically incorrect, but it is common.") +
               kParagraph +
               QStringLiteral(
                   "Weights and areas come out right in either order, but mixing the two orders within "
                   "one job makes otherwise identical Bars sort and nest apart.") +
               kParagraph + QStringLiteral("You can choose the desired order below:"),
           QStringLiteral("Width before thickness, as in 4\" x 1/2\""),
           QStringLiteral("Thickness before width, as in 1/2\" x 4\""),
           QStringLiteral(
               "Clicking the Standardize button below will cause the descriptions of all Bars in this job "
               "to conform to the chosen order.  While this does not automatically affect future Bars "
               "entered or imported into this job, it does convert any Bars that already exist."),
           true, true},
          parent) {
  // The base creates the radio buttons without object names, so each form names its own once the
  // base is built.
  widthFirst_->setObjectName(QStringLiteral("rbBarWidthBeforeThickness"));
  thicknessFirst_->setObjectName(QStringLiteral("rbBarThicknessBeforeWidth"));
}

// The closing false, false puts thickness first at the top and preselects it. The width text still
// precedes the thickness text in the braces, because the fields of Texts set that order and not
// the screen.
TfrmStandardizePlateDescriptions::TfrmStandardizePlateDescriptions(QWidget* parent)
    : StandardizeDescriptionsForm(
          {"frmStandardizePlateDescriptions",
           QStringLiteral("Standardize Plate and Checkered Plate Descriptions"),
           QStringLiteral(
               "It is common practice to give a Plate's thickness before its width, as in 1/2\" x 24\".  "
               "That order is the standard, and it helps the size checks made during entry and import.") +
               kParagraph +
               QStringLiteral("Some CAD systems write Plates backwards, width first, as in 24\" x 1/2\".") +
               kParagraph +
               QStringLiteral(
                   "Weights and areas come out right in either order, but mixing the two orders within "
                   "one job makes otherwise identical Plates sort and nest apart.") +
               kParagraph + QStringLiteral("You can choose the desired order below:"),
           QStringLiteral("Width before thickness, as in 24\" x 1/2\""),
           QStringLiteral("Thickness before width, as in 1/2\" x 24\""),
           QStringLiteral(
               "Clicking the Standardize button below will cause the descriptions of all Plates in this "
               "job to conform to the chosen order.  While this does not automatically affect future "
               "Plates entered or imported into this job, it does convert any Plates that already "
               "exist."),
           false, false},
          parent) {
  widthFirst_->setObjectName(QStringLiteral("rbPlateWidthBeforeThickness"));
  thicknessFirst_->setObjectName(QStringLiteral("rbPlateThicknessBeforeWidth"));
}

}  // namespace kv
