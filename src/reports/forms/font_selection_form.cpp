/*
 * Lets the user pick a report font face and line pitch. The caller sets FontFace and LinesPerInch
 * before showing the dialog; the first show disables the form and starts a timer, which fills the
 * list, selects those values and enables the form again. Ok copies the controls back into the two
 * fields, and Cancel leaves them untouched.
 */
#include "reports/forms/font_selection_form.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "reports/forms/report_fonts.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {

TfrmFontSelection::TfrmFontSelection(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Default Printer Font"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbFontFace_ = new QComboBox(this);
  cbFontFace_->setObjectName(QStringLiteral("cbFontFace"));
  spnedtLinesPerInch_ = new QSpinBox(this);
  spnedtLinesPerInch_->setObjectName(QStringLiteral("spnedtLinesPerInch"));
  // The spin box clamps what it is given to this range, so a LinesPerInch of 8 shows as 6 and Ok
  // then hands back 6.
  spnedtLinesPerInch_->setRange(5, 6);
  form->addRow(QStringLiteral("Font face of printouts:"), cbFontFace_);
  form->addRow(QStringLiteral("Lines per inch:"), spnedtLinesPerInch_);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* btnDefault = new QPushButton(QStringLiteral("Default"), this);
  btnDefault->setObjectName(QStringLiteral("btnDefault"));
  auto* ok = new QPushButton(QStringLiteral("Ok"), this);
  ok->setObjectName(QStringLiteral("btbtnOk"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("BitBtn1"));
  buttons->addWidget(btnDefault);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(btnDefault, &QPushButton::clicked, this, [this] {
    cbFontFace_->setCurrentIndex(cbFontFace_->findText(QStringLiteral("Courier New")));
    spnedtLinesPerInch_->setValue(5);
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    // The fields are written only here, so a caller that sees the dialog rejected still has its
    // own values in them.
    FontFace = QStringToAnsi(cbFontFace_->currentText());
    LinesPerInch = static_cast<std::uint16_t>(spnedtLinesPerInch_->value());
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFontSelection::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event comes again when a hidden form is shown once more; refilling then would discard
  // the user's current choice.
  if (shownBefore_) return;
  shownBefore_ = true;
  DisableFormForBusyState(this, false, nullptr, Qt::WaitCursor);
  // The delay returns to the event loop, so the window can be drawn before the fonts are listed.
  // Passing this as context drops the call if the form is destroyed first.
  QTimer::singleShot(250, this, [this] {
    FillFontList(ListFixedPitchFonts());
    // The button is found by the object name given in the constructor, so the two strings must
    // stay equal.
    EnableFormAfterBusyState(this, Qt::ArrowCursor, findChild<QPushButton*>(QStringLiteral("btbtnOk")));
  });
}

void TfrmFontSelection::FillFontList(std::vector<std::string> fonts) {
  cbFontFace_->clear();
  // Taken before Courier New is added, because afterwards the list is never empty and the warning
  // below would not show.
  const bool none = fonts.empty();
  // The stored default has no font of its own name here; it is offered while
  // the desktop resolves it to a fixed-pitch font.
  if (none || QFontInfo(ReportFont("Courier New", 20)).fixedPitch()) fonts.push_back("Courier New");
  // The sort must come before unique, which removes only neighbouring duplicates; Courier New may
  // already have been in the list.
  std::sort(fonts.begin(), fonts.end());
  fonts.erase(std::unique(fonts.begin(), fonts.end()), fonts.end());
  for (const std::string& face : fonts) cbFontFace_->addItem(AnsiToQString(face));
  int index = cbFontFace_->findText(AnsiToQString(FontFace));
  // A face that is not in the list falls back to Courier New, and failing that to the first entry,
  // which exists because an empty list was given Courier New above.
  if (index < 0) index = cbFontFace_->findText(QStringLiteral("Courier New"));
  cbFontFace_->setCurrentIndex(std::max(0, index));
  if (none)
    ShowWarningMessage(
        "This application requires a fixed-pitch, TrueType font for printouts as well as screen previews of "
        "printouts.  No such font could be found on this system.  An attempt can be made to use the default "
        "font "
        "face of Courier New, but unpredictable behavior may result since that font does not actually exist "
        "on "
        "this PC." +
        DoubleLineBreak +
        "You may wish to leave the program and install a free fixed-pitch TrueType font, such as Liberation "
        "Mono "
        "or DejaVu Sans Mono, from the software packages of your Linux distribution.");
  spnedtLinesPerInch_->setValue(LinesPerInch);
}

}  // namespace kv
