/*
 * Lets the user edit one grade text per material type in a table and stores the result for the
 * open job and, on request, as the system-wide defaults. The first show turns the three public
 * lists into row texts, and the load buttons overwrite those texts with fixed sets. Ok parses the
 * rows into copies, asks about the wider scope, asks for the job hold, writes, and only then
 * replaces the public lists. Ok and Cancel both compare the rows with those lists to see whether
 * there is anything to save or lose, so the lists must not be altered while the form is open.
 */
#include "main/default_grades_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "shared/ask_until_answered.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/default_grades.h"
#include "store/material_grades.h"
#include "store/material_item.h"
#include "store/material_types.h"

namespace kv {
namespace {

constexpr int kValueColumn = 1;
// These values index LoadedGrades::texts, so their order must match the order of the texts in
// LoadedGradesOf. For a round tube kUS picks "A513" and kCanadian, the third text, picks "50W".
enum DefaultsColumn { kUS = 0, kMultiCert = 1, kCanadian = 2 };

// The grade each load button puts in a type's row: U.S., multi-cert, Canadian.
struct LoadedGrades {
  const char* texts[3];
};

// A type without a case of its own falls to the default set, so a newly added type loads A36, A992
// or 44W until it is given a case here.
LoadedGrades LoadedGradesOf(int type) {
  switch (type) {
    case kTypeBarGrating:
      return {{"A569", "A569", "A569"}};
    case kTypeTube:
    case kTypeRectHSS:
    case kTypeRoundHSS:
      return {{"A500", "A500", "50W"}};
    case kTypeRoundTube:
      return {{"A513", "A513", "50W"}};
    case kTypePipe:
      return {{"A53", "A53", "A53"}};
    case kTypeRebar:
      return {{"A615", "A615", "G60"}};
    case kTypeBolt:
      return {{"A325", "A325", "A325"}};
    case kTypeMiscItem:
      return {{"", "", ""}};
    default:  // the rolled shapes, plates, bars, angles and rods
      return {{"A36", "A992", "44W"}};
  }
}

// Qt makes the push buttons of a dialog auto-default, which lets a focused one take over Enter.
// Turning that off leaves Enter to the button marked with setDefault, here Ok.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The window flags give a title bar without a close button. The table gets its columns here but no
// rows: those wait for FormShow, because the caller sets the public lists after construction.
TfrmSetDefaultGrades::TfrmSetDefaultGrades(const std::string& dataRoot, int folderNumber, int jobNumber,
                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dataRoot_(dataRoot),
      folderNumber_(folderNumber),
      jobNumber_(jobNumber) {
  setObjectName(QStringLiteral("frmSetDefaultGrades"));
  setWindowTitle(QStringLiteral("Set Default Material Grade"));
  setMinimumSize(620, 447);
  ValueListEditor1_ = new QTableWidget(this);
  ValueListEditor1_->setObjectName(QStringLiteral("ValueListEditor1"));
  ValueListEditor1_->setColumnCount(2);
  ValueListEditor1_->setHorizontalHeaderLabels({QStringLiteral("Material Type"), QStringLiteral("Grade")});
  ValueListEditor1_->verticalHeader()->setVisible(false);
  ValueListEditor1_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  ValueListEditor1_->horizontalHeader()->setStretchLastSection(true);
  ValueListEditor1_->setSelectionMode(QAbstractItemView::SingleSelection);
  ValueListEditor1_->setAutoScroll(false);
  btbtnOk_ = Button("btbtnOk", QStringLiteral("Ok"), this);
  btbtnOk_->setDefault(true);
  btbtnCancel_ = Button("btbtnCancel", QStringLiteral("Cancel"), this);
  btnLoadMultiCertDefaults_ =
      Button("btnLoadMultiCertDefaults", QStringLiteral("Load Multi-Cert Defaults"), this);
  btnLoadUSDefaults_ = Button("btnLoadUSDefaults", QStringLiteral("Load U.S. Defaults"), this);
  btnLoadCanadianDefaults_ =
      Button("btnLoadCanadianDefaults", QStringLiteral("Load Canadian Defaults"), this);

  auto* loaders = new QHBoxLayout;
  loaders->addWidget(btnLoadUSDefaults_);
  loaders->addWidget(btnLoadMultiCertDefaults_);
  loaders->addWidget(btnLoadCanadianDefaults_);
  loaders->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOk_);
  buttons->addWidget(btbtnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ValueListEditor1_, 1);
  layout->addLayout(loaders);
  layout->addLayout(buttons);

  connect(btbtnOk_, &QPushButton::clicked, this, &TfrmSetDefaultGrades::btbtnOkClick);
  connect(btbtnCancel_, &QPushButton::clicked, this, &TfrmSetDefaultGrades::btbtnCancelClick);
  connect(btnLoadUSDefaults_, &QPushButton::clicked, this, [this] { LoadDefaults(kUS); });
  connect(btnLoadMultiCertDefaults_, &QPushButton::clicked, this, [this] { LoadDefaults(kMultiCert); });
  connect(btnLoadCanadianDefaults_, &QPushButton::clicked, this, [this] { LoadDefaults(kCanadian); });
}

// Only the first show fills the table. Hiding the form and showing it again keeps the texts in the
// rows, and does not read the public lists anew.
void TfrmSetDefaultGrades::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmSetDefaultGrades::FormShow() {
  // Starting from the minimum of 447, the height becomes 497 on a primary screen taller than 480
  // pixels and stays 447 on a smaller one or when no screen is known.
  int height = minimumHeight();
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().height() > 480) {
    height += 50;
  }
  // Wide enough for the buttons at whatever font the desktop uses.
  resize(std::max(minimumWidth(), sizeHint().width()), height);
  // Types count from 1 and rows from 0, so type 1 sits in row 0 and type 23 in row 22.
  // LoadDefaults relies on this loop having put an item into the grade column of each row.
  ValueListEditor1_->setRowCount(kTypesWithDefaultGrade);
  for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
    auto* key = new QTableWidgetItem(AnsiToQString(MaterialTypeName(type, true, true, false)));
    // Without the editable flag the type name cannot be overwritten; the grade item below keeps
    // its default flags and can be.
    key->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1_->setItem(type - 1, 0, key);
    ValueListEditor1_->setItem(type - 1, kValueColumn, new QTableWidgetItem(StoredGradeText(type)));
  }
}

// Builds the text a row shows for the current lists. FormShow and GradesWereChanged both go
// through it, so an untouched row compares equal; formatting them differently would report changes
// nobody made.
QString TfrmSetDefaultGrades::StoredGradeText(int type) const {
  const auto t = static_cast<std::size_t>(type);
  return AnsiToQString(TrimLeadingSpaces(
      FormatGradeText(true, default_grade_prefix[t], default_grade[t], default_grade_suffix[t])));
}

QString TfrmSetDefaultGrades::RowText(int type) const {
  const QTableWidgetItem* item = ValueListEditor1_->item(type - 1, kValueColumn);
  return item ? item->text() : QString();
}

void TfrmSetDefaultGrades::LoadDefaults(int column) {
  // Before FormShow has run there are no items, and item() below would return null.
  if (ValueListEditor1_->rowCount() < kTypesWithDefaultGrade) return;
  for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
    // Only the row texts change. The public lists keep their values until Ok, so Cancel still sees
    // loaded grades that differ as changes to ask about.
    ValueListEditor1_->item(type - 1, kValueColumn)
        ->setText(QString::fromLatin1(LoadedGradesOf(type).texts[column]));
  }
}

bool TfrmSetDefaultGrades::GradesWereChanged() const {
  // A table that was not filled yet counts as unchanged, so Ok then closes without parsing its
  // missing rows.
  if (ValueListEditor1_->rowCount() < kTypesWithDefaultGrade) return false;
  for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
    if (RowText(type) != StoredGradeText(type)) return true;
  }
  return false;
}

void TfrmSetDefaultGrades::btbtnOkClick() {
  if (!GradesWereChanged()) {
    accept();
    return;
  }
  // Parsing goes into copies, so an invalid row found after several valid ones leaves the public
  // lists as they were.
  TDefaultGradePrefixList prefixes = default_grade_prefix;
  TDefaultGradeList grades = default_grade;
  TDefaultGradeSuffixList suffixes = default_grade_suffix;
  // Unchanged rows are parsed too, and the first error ends the attempt: with bad texts for types
  // 3 and 7 the message names type 3 only.
  for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
    const auto t = static_cast<std::size_t>(type);
    const std::string text = QStringToAnsi(RowText(type));
    int error = 0;
    ParseGradeText(text, type == kTypeMiscItem, prefixes[t], grades[t], suffixes[t], error);
    if (error != 0) {
      ShowErrorMessage("The grade of " + text + " that you have specified for " +
                       MaterialTypeName(type, true, true, false) + " is invalid." + DoubleLineBreak +
                       "Grades must be whole numbers, and they can have an optional prefix as " +
                       "long as that prefix is a letter A..Z.  Suffixes are not permitted.  Some " +
                       "examples of valid grades are A36, A325, A992, 304 and 6061.");
      return;
    }
  }

  // The form stays up, busy, until the files are written; a failed write
  // leaves it open with the user's texts so nothing typed is lost.
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  // Ends the busy state on whichever way the function is left from here, after the error message
  // as well as after accept().
  const ScopeExit leave([this] { EnableFormAfterBusyState(this, Qt::ArrowCursor, nullptr); });
  const bool systemWide = AskUntilYesOrNo(
      "One or more default grades have been changed.  These changes will of course automatically become "
      "defaults "
      "for this particular job, but you have the option to also make them system-wide defaults for all other "
      "jobs "
      "that do not already have job-specific grades set up." +
          DoubleLineBreak + "Do you want to make these new defaults apply to all jobs for which " +
          "you have not already defined specific grades?",
      MessageButton::No);
  try {
    // Asked after the question, which may stay open for long, and inside the try, so that an
    // exception from it skips both writes and is shown like a failed write.
    AskJobHold(AskHold, JobWrite::Entries);
    // The bool argument picks the target: true for the system-wide defaults, false for this job,
    // whose grades are written in either case.
    if (systemWide)
      WriteDefaultGrades(dataRoot_, folderNumber_, jobNumber_, true, prefixes, grades, suffixes);
    WriteDefaultGrades(dataRoot_, folderNumber_, jobNumber_, false, prefixes, grades, suffixes);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return;
  }
  // Reached only when nothing above threw, so the caller does not take over grades whose write
  // failed.
  default_grade_prefix = prefixes;
  default_grade = grades;
  default_grade_suffix = suffixes;
  accept();
}

void TfrmSetDefaultGrades::btbtnCancelClick() {
  if (GradesWereChanged() &&
      !AskUntilYesOrNo(
          "Changes have been made to the grades.  If you cancel now, the changes will be lost.  Are you "
          "sure you want to cancel?" +
              DoubleLineBreak + "Click Yes to cancel this dialog and discard changes, or click No " +
              "remain in this dialog.",
          MessageButton::No)) {
    return;
  }
  // Names the base class because this class's own reject() calls this method; an unqualified call
  // would recurse without end.
  QDialog::reject();
}

void TfrmSetDefaultGrades::reject() { btbtnCancelClick(); }

}  // namespace kv
