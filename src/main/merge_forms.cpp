/*
 * Builds two modal-style dialogs from plain widgets and hands their results over through public
 * members. The first reads a repeat count from a spin box and ends either accepted or, by every
 * way of cancelling, rejected with Cancel set. The second fills its list when it is first shown,
 * so its caller must set the history and the duplicate positions before showing it.
 */
#include "main/merge_forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "main/form_widgets.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/wrapped_text_room.h"

namespace kv {

TNumTimesToMergeForm::TNumTimesToMergeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("NumTimesToMergeForm"));
  setWindowTitle(QStringLiteral("Number of Times to Perform Merge"));
  auto* instructions = new QLabel(
      QStringLiteral(
          "The merge may be repeated as many times as you wish.  This is useful in cases where a "
          "sub-assembly of a project has been entered into its own job, separate from the project's main "
          "job.  Assuming that the sub-assembly is needed (4) times in the main job, the merging feature "
          "can simply merge it into the main job (4) times without any extra effort on your part."),
      this);
  instructions->setObjectName(QStringLiteral("lblInstructions"));
  instructions->setWordWrap(true);
  auto* label = new QLabel(QStringLiteral("Number of times to perform the merge"), this);
  seNumTimesToMerge_ = new QSpinBox(this);
  seNumTimesToMerge_->setObjectName(QStringLiteral("seNumTimesToMerge"));
  // The lower bound keeps NumTimesToMerge at 1 or more, so an accepted dialog stands for at least
  // one merge.
  seNumTimesToMerge_->setRange(1, kMaxTimesToMerge);
  seNumTimesToMerge_->setValue(1);
  label->setBuddy(seNumTimesToMerge_);
  bMerge_ = Button(this, "bMerge", QStringLiteral("Merge"));
  bCancel_ = Button(this, "bCancel", QStringLiteral("Cancel"));

  auto* count = new QHBoxLayout;
  count->addWidget(label);
  count->addWidget(seNumTimesToMerge_);
  count->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bMerge_);
  buttons->addWidget(bCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(instructions);
  layout->addLayout(count);
  layout->addLayout(buttons);
  setMinimumWidth(420);
  ReserveRoomForWrappedText(this);

  connect(bMerge_, &QPushButton::clicked, this, &TNumTimesToMergeForm::bMergeClick);
  connect(bCancel_, &QPushButton::clicked, this, &TNumTimesToMergeForm::bCancelClick);
}

int TNumTimesToMergeForm::NumTimesToMerge() const { return seNumTimesToMerge_->value(); }

void TNumTimesToMergeForm::bMergeClick() {
  // A value typed but not yet taken by the box counts.
  seNumTimesToMerge_->interpretText();
  accept();
}

// The flag is set before the dialog ends, so it is in place when exec returns. The base class is
// named in the call below because the override of reject leads back here, and a plain reject()
// would recurse without end.
void TNumTimesToMergeForm::bCancelClick() {
  Cancel = true;
  QDialog::reject();
}

// Qt calls reject for Escape; without this override the dialog would end with Cancel still false.
void TNumTimesToMergeForm::reject() { bCancelClick(); }

TDuplicatePieceMarksForm::TDuplicatePieceMarksForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("DuplicatePieceMarksForm"));
  setWindowTitle(QStringLiteral("Error: Shipping Mark Duplication"));
  auto* label = new QLabel(
      QStringLiteral(
          "The following Piece Marks are duplicated between the two jobs and are stored in the "
          "Production-Control history.  These jobs cannot be merged due to this problem.  Eliminate "
          "duplicate marks, and try again."),
      this);
  label->setWordWrap(true);
  lbDuplicatePieceMarks_ = new QListWidget(this);
  lbDuplicatePieceMarks_->setObjectName(QStringLiteral("lbDuplicatePieceMarks"));
  auto* ok = Button(this, "btbtnOk", QStringLiteral("Ok"));
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(lbDuplicatePieceMarks_);
  layout->addLayout(buttons);
  setMinimumWidth(400);
  ReserveRoomForWrappedText(this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TDuplicatePieceMarksForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again gets another show event, and filling again would list each
  // mark twice. Changes to the public fields after the first showing therefore have no effect on
  // the list.
  if (OnShowEventPreviouslyEncountered) return;
  OnShowEventPreviouslyEncountered = true;
  // However large NumDupeMarks is, at most kMaxDupeMarks entries are read; zero or less leaves the
  // list empty.
  const int count = std::min(NumDupeMarks, kMaxDupeMarks);
  for (int i = 0; i < count; ++i) {
    // Positions count from 1: position 1 is MajorMarkHistory[0], and with 10 marks in the history
    // position 10 is the last. Zero or 11 names no mark and is passed over.
    const int position = DupeMarkList[static_cast<std::size_t>(i)];
    if (position < 1 || position > static_cast<int>(MajorMarkHistory.size())) continue;
    lbDuplicatePieceMarks_->addItem(AnsiToQString(MajorMarkHistory[static_cast<std::size_t>(position - 1)]));
  }
}

}  // namespace kv
