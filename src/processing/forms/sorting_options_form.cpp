/*
 * Lets the user pick one of three permanent sorts, asks for confirmation with a warning written
 * for that sort, and hands the job to the sorting window. The choice travels as an item number
 * from 0 to 2: the captions, the radio buttons, ConfirmationText and the switch in btnSortClick
 * all depend on the same numbering. The constructor builds the widgets, showEvent fills in the
 * instructions and sizes the form, and the two button handlers each end the dialog through done().
 */
#include "processing/forms/sorting_options_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "processing/forms/sorting_engine_form.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/scrolling_form_size.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// The position of a caption is its item number: 0 major marks, 1 all marks, 2 size. Reordering the
// captions alone would make a button confirm and run a different sort from the one it names.
const char* const kMethodCaptions[] = {
    "By major piece marks only (detail items stay with their major mark)",
    "By all piece marks (whether major marks or detail marks)",
    "By material type and size",
};

std::string InstructionsText() {
  return std::string(
             "Harmless, \"non-physical\" sorting by size is automatically performed for each job.  This is "
             "done by always keeping a sorted copy of the material list \"behind the scenes.\"  This "
             "preserves the original order of the unsorted material list, yet it allows you to print a "
             "sorted report without ever explicitly sorting the job.") +
         DoubleLineBreak +
         "You have chosen a \"physical\" sort that actually sorts the unsorted material list into a new "
         "order, whether by size or piece mark.  Used properly, this sort can be beneficial since the "
         "material list will be in the new order when later viewed for entry and/or editing of items.  "
         "Using this non-reversible sort without discretion, however, is not advised, as there is no "
         "way to return the list to its original unsorted order.";
}

std::string SortedReportsNote() {
  return "Please note that Sorted Reports are available for jobs without ever using this \"Sorting | Sort "
         "Material\" "
         "function.  You may go directly to the \"Sorting | Print Sorted\" menu item in order to obtain a "
         "sorted list "
         "as either a report or a set of adhesive labels.";
}

}  // namespace

// Builds the whole question for one item as a warning, the consequences of that sort, the note on
// sorted reports and the closing question. It is static and uses no form state, so the text can be
// had without a dialog.
std::string TfrmSortingOptions::ConfirmationText(int item) {
  const std::string& blank = DoubleLineBreak;
  // The note carries a blank line on both sides, so the cases append it and the closing question
  // without separators of their own.
  const std::string note = blank + SortedReportsNote() + blank;
  switch (item) {
    case 0:
      return "Warning!" + blank +
             "Sorting physically by major piece mark permanently rearranges the job's items, so do not sort "
             "if items "
             "must remain in the exact order in which they were entered!  This type of sort distinguishes "
             "between "
             "major marks and minor marks (detail items are carried along with their original major marks "
             "during the "
             "sorting process) so it is relatively safe as compared to other types of physical sorts.  "
             "Still, keep in "
             "mind that there is no way to return the list to its original unsorted order." +
             note + "Do you still want to physically sort this job by major piece mark?";
    case 1:
      return "Warning!" + blank +
             "Sorting physically by piece mark permanently rearranges the job's items, so do not sort if "
             "items "
             "must remain in the order in which they were entered!  This type of sort does not distinguish "
             "between "
             "major marks and minor marks.  If you physically sort a job by piece mark, and that job was "
             "entered "
             "in piece-mark sequence for shipping purposes (i.e., major marks on main items and minor marks "
             "on "
             "detail items), you will never again be able to produce shipping reports for that job." +
             note + "Do you still want to physically sort this job by piece mark?";
    // Item 2 and any number outside 0 to 2 get the size warning. The switch in btnSortClick has
    // the same default, so the question and the sort that follows agree.
    default:
      return "Warning!" + blank +
             "Sorting physically by size permanently rearranges the job's items, so do not sort if items "
             "must remain in the order in which they were entered!  If you physically sort a job by size, "
             "and that "
             "job was entered in piece-mark sequence for shipping purposes, you will never again "
             "be able to produce shipping reports for that job." +
             blank +
             "Any items of the \"Main Member\" material type will be stripped from the job by this type of "
             "sort.  "
             "Main Members are simply assembly headings that bear major marks for shipping purposes and have "
             "no "
             "relevance in a list physically sorted by size." +
             blank +
             "Sorting in this manner causes the items to appear in sorted order by size the next time you "
             "enter or "
             "edit material for that job.  This is usually desirable only for inventory lists and price "
             "lists, as "
             "there is generally no need to preserve the original order of such lists." +
             note + "Do you still want to physically sort this job by size?";
  }
}

TfrmSortingOptions::TfrmSortingOptions(TJobToSort openJob, QWidget* parent)
    : QDialog(parent), openJob_(std::move(openJob)) {
  setObjectName(QStringLiteral("frmSortingOptions"));
  setWindowTitle(QStringLiteral("Physical Sorting Options"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  ScrollBox1_ = new QScrollArea(this);
  ScrollBox1_->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1_->setWidgetResizable(true);
  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it together with the labels and buttons inside.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  lblInstructions_ = new QLabel(content);
  lblInstructions_->setObjectName(QStringLiteral("lblInstructions"));
  lblInstructions_->setWordWrap(true);
  column->addWidget(lblInstructions_);

  auto* group = new QGroupBox(QStringLiteral("Physical Sorting Method"), content);
  group->setObjectName(QStringLiteral("rdgrpSortingMethod"));
  auto* groupLayout = new QVBoxLayout(group);
  // The bound must match both the methods_ array and the number of captions. Radio buttons that
  // share the group box as parent exclude one another, so checking one clears the others.
  for (int i = 0; i < 3; ++i) {
    methods_[i] = new QRadioButton(QString::fromLatin1(kMethodCaptions[i]), group);
    methods_[i]->setObjectName(QStringLiteral("rdgrpSortingMethodItem%1").arg(i));
    groupLayout->addWidget(methods_[i]);
  }
  // One method is checked from the start, so Begin Sort has a choice to act on even if the user
  // touches nothing.
  methods_[0]->setChecked(true);
  column->addWidget(group);

  column->addStretch(1);
  ScrollBox1_->setWidget(content);

  // The buttons stay below the scrolling text, in view at any font.
  btnSort_ = new QPushButton(QStringLiteral("Begin Sort"), this);
  btnSort_->setObjectName(QStringLiteral("btnSort"));
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(12, 8, 12, 8);
  buttons->addStretch();
  buttons->addWidget(btnSort_);
  buttons->addWidget(btnCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch factor of 1 gives spare height to the scroll area, while the button row keeps its
  // own height.
  layout->addWidget(ScrollBox1_, 1);
  layout->addLayout(buttons);
  resize(620, 420);

  connect(btnSort_, &QPushButton::clicked, this, &TfrmSortingOptions::btnSortClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmSortingOptions::btnCancelClick);
}

void TfrmSortingOptions::showEvent(QShowEvent* event) {
  // The text goes in before the sizing step, so that the form is fitted to a label that already
  // holds its wrapped paragraphs.
  lblInstructions_->setText(AnsiToQString(InstructionsText()));
  // Sizing happens on the first show only; a later show keeps whatever size the form has by then.
  if (!sized_) {
    sized_ = true;
    GrowScrollingFormToItsContent(this, ScrollBox1_);
  }
  QDialog::showEvent(event);
}

void TfrmSortingOptions::btnSortClick() {
  int item = 0;
  // Turns the checked button back into its item number. If the third button is checked, i ends as
  // the match at 2, and the question and the sort both take their default branch.
  for (int i = 0; i < 3; ++i)
    if (methods_[i]->isChecked()) item = i;
  if (AskYesNo(ConfirmationText(item), MessageButton::No)) {
    // The bool results are not needed here: RunSortingModule has already shown an error if the
    // sort did not finish. Passing this as parent places the sorting window over the options form.
    switch (item) {
      case 0:
        SortJobByMajorMarkOnly(openJob_, this);
        break;
      case 1:
        SortJobByAnyPieceMark(openJob_, this);
        break;
      default:
        SortJobPhysicallyBySize(openJob_, this);
        break;
    }
  }
  // The dialog closes with Accepted after a sort, after a failed sort and after a No to the
  // question, so a caller must not read Accepted as proof that the order changed.
  done(QDialog::Accepted);
}

// Also reached from Escape, because reject() is overridden to call this. It must end with done():
// calling reject() from here would come straight back and recurse without end.
void TfrmSortingOptions::btnCancelClick() {
  ShowInformationMessage("Operation canceled; the job has not been sorted or changed in any way.");
  done(QDialog::Rejected);
}

}  // namespace kv
