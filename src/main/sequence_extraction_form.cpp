/*
 * Lets the user divide a job's sequences between two lists and has the chosen ones extracted into
 * another job. The constructor fills the left list from the source job; the arrows or a double
 * click then move entries across through MoveSelected and AddSorted. Each item carries its raw
 * bytes beside the displayed text, and those bytes decide the order and are what the extraction
 * receives. While the extraction runs, busy_ holds off both a second start and Cancel.
 */
#include "main/sequence_extraction_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/form_widgets.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/scope_exit.h"
#include "store/sequence_extraction.h"

namespace kv {
namespace {

// Role under which an item keeps its entry's original bytes. The visible text is a converted copy
// and is never read back.
constexpr int kEntryRole = Qt::UserRole;

QListWidget* List(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return list;
}

std::string EntryOf(const QListWidgetItem* item) {
  return item->data(kEntryRole).toByteArray().toStdString();
}

}  // namespace

TSequenceExtractionForm::TSequenceExtractionForm(std::string dataRoot, TFolderAndJobCombo sourceJob,
                                                 TFolderAndJobCombo targetJob, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dataRoot_(std::move(dataRoot)),
      sourceJob_(std::move(sourceJob)),
      targetJob_(std::move(targetJob)) {
  setObjectName(QStringLiteral("SequenceExtractionForm"));
  setWindowTitle(QStringLiteral("Specify Sequences to Extract"));
  auto* instructions1 = new QLabel(
      QStringLiteral("The \"Sequences NOT to Extract\" list initially shows all job sequences."), this);
  auto* instructions2 =
      new QLabel(QStringLiteral("Move all desired sequences to the \"Sequences TO Extract\" list."), this);
  lbSequencesNotToExtract_ = List(this, "lbSequencesNotToExtract");
  lbSequencesToExtract_ = List(this, "lbSequencesToExtract");
  bLeftToRight_ = Button(this, "bLeftToRight", QStringLiteral(">>"));
  bRightToLeft_ = Button(this, "bRightToLeft", QStringLiteral("<<"));
  bBeginExtraction_ = Button(this, "bBeginExtraction", QStringLiteral("Begin Extraction"));
  bCancel_ = Button(this, "bCancel", QStringLiteral("Cancel"));

  auto* arrows = new QVBoxLayout;
  arrows->addStretch();
  arrows->addWidget(bLeftToRight_);
  arrows->addWidget(bRightToLeft_);
  arrows->addStretch();
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(QStringLiteral("Sequences NOT to Extract"), this), 0, 0);
  lists->addWidget(new QLabel(QStringLiteral("Sequences TO Extract"), this), 0, 2);
  lists->addWidget(lbSequencesNotToExtract_, 1, 0);
  lists->addLayout(arrows, 1, 1);
  lists->addWidget(lbSequencesToExtract_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bBeginExtraction_);
  buttons->addWidget(bCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(instructions1);
  layout->addWidget(instructions2);
  layout->addLayout(lists);
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this);

  // FormCreate.
  bBeginExtraction_->setEnabled(false);
  bLeftToRight_->setEnabled(false);
  bRightToLeft_->setEnabled(false);
  // Reads the members because the constructor's parameters have already been moved from. The
  // entries may come in any order, since AddSorted finds the place of each.
  for (const std::string& entry :
       CollectJobSequences(dataRoot_, sourceJob_.Folder.Index, sourceJob_.Job.Index))
    AddSorted(lbSequencesNotToExtract_, entry);

  connect(bLeftToRight_, &QPushButton::clicked, this, &TSequenceExtractionForm::bLeftToRightClick);
  connect(bRightToLeft_, &QPushButton::clicked, this, &TSequenceExtractionForm::bRightToLeftClick);
  // The slot takes no argument, so the clicked item is dropped and the move works on the
  // selection, which a plain double click has already set to that row.
  connect(lbSequencesNotToExtract_, &QListWidget::itemDoubleClicked, this,
          &TSequenceExtractionForm::bLeftToRightClick);
  connect(lbSequencesToExtract_, &QListWidget::itemDoubleClicked, this,
          &TSequenceExtractionForm::bRightToLeftClick);
  connect(lbSequencesNotToExtract_, &QListWidget::itemSelectionChanged, this,
          [this] { bLeftToRight_->setEnabled(!lbSequencesNotToExtract_->selectedItems().isEmpty()); });
  connect(lbSequencesToExtract_, &QListWidget::itemSelectionChanged, this,
          [this] { bRightToLeft_->setEnabled(!lbSequencesToExtract_->selectedItems().isEmpty()); });
  connect(bBeginExtraction_, &QPushButton::clicked, this, &TSequenceExtractionForm::bBeginExtractionClick);
  connect(bCancel_, &QPushButton::clicked, this, &TSequenceExtractionForm::bCancelClick);
}

// Stops at the first row whose bytes are not less than the entry, so an equal entry goes in ahead
// of its twin. The order is by bytes, not by number: with rows "1", "10" and "2", the entry "11"
// passes the first two and is inserted at row 2, before "2".
void TSequenceExtractionForm::AddSorted(QListWidget* list, const std::string& entry) {
  int row = 0;
  while (row < list->count() && EntryOf(list->item(row)) < entry) ++row;
  auto* item = new QListWidgetItem(AnsiToQString(entry));
  item->setData(kEntryRole, QByteArray::fromStdString(entry));
  list->insertItem(row, item);
}

// Returns the whole list, whether or not its rows are selected.
std::vector<std::string> TSequenceExtractionForm::Entries(bool toExtract) const {
  const QListWidget* list = toExtract ? lbSequencesToExtract_ : lbSequencesNotToExtract_;
  std::vector<std::string> entries;
  for (int row = 0; row < list->count(); ++row) entries.push_back(EntryOf(list->item(row)));
  return entries;
}

void TSequenceExtractionForm::MoveSelected(QListWidget* from, QListWidget* to) {
  // selectedItems returns a list of its own, so taking rows out does not disturb the loop. The row
  // is looked up afresh for each item because earlier removals shift the ones below.
  for (QListWidgetItem* item : from->selectedItems()) {
    AddSorted(to, EntryOf(item));
    // takeItem hands ownership to the caller, so the item has to be deleted here. Its entry must
    // be copied to the other list first.
    delete from->takeItem(from->row(item));
  }
}

void TSequenceExtractionForm::bLeftToRightClick() {
  MoveSelected(lbSequencesNotToExtract_, lbSequencesToExtract_);
  bBeginExtraction_->setEnabled(lbSequencesToExtract_->count() > 0);
  // The move emptied the selection, so the arrow stays off until another row is picked.
  bLeftToRight_->setEnabled(false);
}

void TSequenceExtractionForm::bRightToLeftClick() {
  MoveSelected(lbSequencesToExtract_, lbSequencesNotToExtract_);
  // Moving the last entry back turns Begin Extraction off again.
  bBeginExtraction_->setEnabled(lbSequencesToExtract_->count() > 0);
  bRightToLeft_->setEnabled(false);
}

void TSequenceExtractionForm::bBeginExtractionClick() {
  if (busy_ || lbSequencesToExtract_->count() == 0) return;
  busy_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  // The form comes back however the extraction ends; a failure (told by
  // the file layer) leaves the dialog open for Cancel.
  const ScopeExit restore([this] {
    EnableFormAfterBusyState(this, Qt::ArrowCursor, bCancel_);
    busy_ = false;
  });
  // An exception here skips the two lines below, while restore still runs. On success accept comes
  // first and restore follows as the function is left.
  ExtractSequencesToJob(dataRoot_, sourceJob_, targetJob_, Entries(true));
  Cancel = false;
  accept();
}

void TSequenceExtractionForm::bCancelClick() {
  if (busy_) return;
  Cancel = true;
  // The qualified call is needed: a plain reject() would reach the override below, which calls
  // this method again without end.
  QDialog::reject();
}

void TSequenceExtractionForm::reject() { bCancelClick(); }

}  // namespace kv
