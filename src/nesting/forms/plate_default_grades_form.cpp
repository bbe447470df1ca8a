/*
 * Lets the user edit three plate grades in a two-column table, or fill them from one of three
 * presets. The public arrays are the exchange with the caller: FormShow turns them into grade
 * texts, and OK passes the edited texts back for checking and storing. Presets change the table
 * only, so Cancel drops them. Closing empties the table, and the next show fills it again from the
 * arrays.
 */
#include "nesting/forms/plate_default_grades_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "nesting/forms/form_buttons.h"
#include "nesting/plate_default_grades.h"
#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "store/material_types.h"

namespace kv {

TfrmSetDefaultGradesForPlateNestingStocks::TfrmSetDefaultGradesForPlateNestingStocks(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmSetDefaultGradesForPlateNestingStocks"));
  setWindowTitle(QStringLiteral("Set Default Material Grades for Plate-Nesting Stocks"));
  ValueListEditor1_ = new QTableWidget(this);
  ValueListEditor1_->setObjectName(QStringLiteral("ValueListEditor1"));
  ValueListEditor1_->setColumnCount(2);
  ValueListEditor1_->setHorizontalHeaderLabels({QStringLiteral("Material Type"), QStringLiteral("Grade")});
  ValueListEditor1_->verticalHeader()->setVisible(false);
  ValueListEditor1_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  ValueListEditor1_->horizontalHeader()->setStretchLastSection(true);
  auto* multiCert = Button("btnLoadMultiCertDefaults", QStringLiteral("Load Multi-Cert Defaults"), this);
  auto* us = Button("btnLoadUSDefaults", QStringLiteral("Load U.S. Defaults"), this);
  auto* canadian = Button("btnLoadCanadianDefaults", QStringLiteral("Load Canadian Defaults"), this);
  auto* ok = Button("btbtnOk", QStringLiteral("Ok"), this);
  ok->setDefault(true);
  auto* cancel = Button("btbtnCancel", QStringLiteral("Cancel"), this);

  auto* side = new QVBoxLayout;
  side->addWidget(multiCert);
  side->addWidget(us);
  side->addWidget(canadian);
  side->addStretch(1);
  side->addWidget(ok);
  side->addWidget(cancel);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ValueListEditor1_, 1);
  layout->addLayout(side);
  resize(520, 200);

  connect(multiCert, &QPushButton::clicked, this,
          [this] { LoadPreset(static_cast<int>(TPlateGradePreset::MultiCert)); });
  connect(us, &QPushButton::clicked, this, [this] { LoadPreset(static_cast<int>(TPlateGradePreset::US)); });
  connect(canadian, &QPushButton::clicked, this,
          [this] { LoadPreset(static_cast<int>(TPlateGradePreset::Canadian)); });
  connect(ok, &QPushButton::clicked, this, &TfrmSetDefaultGradesForPlateNestingStocks::btbtnOkClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmSetDefaultGradesForPlateNestingStocks::btbtnCancelClick);
}

// FormShow sets the flag and done() clears it, so the table is filled once per opening and a
// repeated show event leaves edits alone.
void TfrmSetDefaultGradesForPlateNestingStocks::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) FormShow();
  QDialog::showEvent(event);
}

void TfrmSetDefaultGradesForPlateNestingStocks::FormShow() {
  OnShowEventPreviouslyEncountered_ = true;
  const std::array<std::string, 3> texts =
      PlateDefaultGradeTexts(default_grade_prefix, default_grade, default_grade_suffix);
  // The rows must exist before setItem() can place anything; the table then owns the items and
  // deletes them when done() removes the rows.
  ValueListEditor1_->setRowCount(3);
  for (int row = 0; row < 3; ++row) {
    auto* key = new QTableWidgetItem(AnsiToQString(
        MaterialTypeName(kPlateDefaultGradeTypes[static_cast<std::size_t>(row)], true, true, false)));
    // Enabled but not editable: the type names can be read but not typed over, unlike the grades
    // beside them.
    key->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1_->setItem(row, 0, key);
    ValueListEditor1_->setItem(row, 1,
                               new QTableWidgetItem(AnsiToQString(texts[static_cast<std::size_t>(row)])));
  }
}

// The int is cast back to TPlateGradePreset, so pass only that enum's values. Filling first
// matters when the dialog has not been shown: without rows, item(row, 1) is null.
void TfrmSetDefaultGradesForPlateNestingStocks::LoadPreset(int preset) {
  if (!OnShowEventPreviouslyEncountered_) FormShow();
  const std::array<std::string, 3> texts = PlateGradePreset(static_cast<TPlateGradePreset>(preset));
  for (int row = 0; row < 3; ++row) {
    ValueListEditor1_->item(row, 1)->setText(AnsiToQString(texts[static_cast<std::size_t>(row)]));
  }
}

void TfrmSetDefaultGradesForPlateNestingStocks::btbtnOkClick() {
  if (!OnShowEventPreviouslyEncountered_) FormShow();
  std::array<std::string, 3> texts;
  for (int row = 0; row < 3; ++row) {
    // The row number is the array index here as in FormShow, so the rows must stay in the order of
    // kPlateDefaultGradeTypes.
    texts[static_cast<std::size_t>(row)] = QStringToAnsi(ValueListEditor1_->item(row, 1)->text());
  }
  std::string message;
  // An invalid grade is reported and the dialog closes with nothing changed.
  if (!StorePlateDefaultGrades(texts, default_grade_prefix, default_grade, default_grade_suffix, message)) {
    ShowErrorMessage(message);
    reject();
    return;
  }
  accept();
}

// accept() and reject() both end here, so the grades must be read before either is called.
// Clearing the rows and clearing the flag belong together: with the flag left set, the next show
// would present an empty table.
void TfrmSetDefaultGradesForPlateNestingStocks::done(int result) {
  ValueListEditor1_->setRowCount(0);
  OnShowEventPreviouslyEncountered_ = false;
  QDialog::done(result);
}

}  // namespace kv
