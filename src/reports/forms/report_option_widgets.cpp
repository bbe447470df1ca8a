/*
 * Makes named check boxes and push buttons, and from them the two button rows shared by the report
 * option dialogs. The rows hold no state: a click runs a callback the caller passed in, rejects
 * the dialog or opens the rounding options. The lambdas keep copies of the callbacks, and the
 * dialog is the receiver of each connection, so the connections end with it.
 */
#include "reports/forms/report_option_widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "reports/forms/report_dialog.h"
#include "reports/forms/rounding_options_form.h"

namespace kv {

// Both strings are read as Latin-1, so a UTF-8 literal with accented letters would show wrongly.
// The parent owns the box.
QCheckBox* OptionBox(QWidget* parent, const char* name, const char* text, bool checked) {
  auto* box = new QCheckBox(QString::fromLatin1(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

QPushButton* OptionButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

void AddSelectAllOkCancelRow(QDialog* dialog, QVBoxLayout* layout, std::function<void(bool)> selectAll,
                             std::function<void()> ok) {
  auto* buttons = new QHBoxLayout;
  auto* selectAllButton = OptionButton(dialog, "bSelectAll", "Select All");
  auto* deselectAllButton = OptionButton(dialog, "bDeselectAll", "Deselect All");
  auto* okButton = OptionButton(dialog, "btbtnOk", "Ok");
  okButton->setDefault(true);
  auto* cancelButton = OptionButton(dialog, "btbtnCancel", "Cancel");
  buttons->addWidget(selectAllButton);
  buttons->addWidget(deselectAllButton);
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  QObject::connect(selectAllButton, &QPushButton::clicked, dialog, [selectAll] { selectAll(true); });
  QObject::connect(deselectAllButton, &QPushButton::clicked, dialog, [selectAll] { selectAll(false); });
  // Ok does not close the dialog by itself: the ok callback has to accept it, whereas Cancel
  // rejects it directly.
  QObject::connect(okButton, &QPushButton::clicked, dialog, [ok] { ok(); });
  QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
}

void AddTypesAndRoundingButtons(TReportDialog* dialog, QWidget* options, QVBoxLayout* layout,
                                std::function<void()> chooseTypes) {
  auto* buttons = new QHBoxLayout;
  auto* typesToPrint = OptionButton(options, "bTypesToPrint", "Material Types To Print");
  auto* rounding = OptionButton(options, "bRoundingOptions", "Rounding Options");
  buttons->addWidget(typesToPrint);
  buttons->addWidget(rounding);
  buttons->addStretch();
  layout->addLayout(buttons);
  QObject::connect(typesToPrint, &QPushButton::clicked, dialog, [chooseTypes] { chooseTypes(); });
  // Info() is called at the click and its two fields go on by reference, so Ok there changes this
  // dialog's options directly.
  QObject::connect(rounding, &QPushButton::clicked, dialog, [dialog] {
    ShowRoundingOptions(dialog->Info().DecimalPlaces, dialog->Info().ForceRoundUp, dialog);
  });
}

}  // namespace kv
