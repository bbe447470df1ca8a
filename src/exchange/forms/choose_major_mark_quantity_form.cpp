/*
 * Asks how major marks with a quantity above 1 are to be exported and remembers the answer. The
 * constructor builds the window and checks the button that matches the stored setting; done copies
 * the button's state into the public result and stores it again. The caller runs the dialog and
 * then reads that result, without needing the dialog's return code.
 */
#include "exchange/forms/choose_major_mark_quantity_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "start/app_state.h"

namespace kv {
namespace {

// Serves as the window's object name and as the key the setting is stored under, so changing this
// text would lose the choices already saved.
constexpr char kFormName[] = "frmChooseMajorMarkQuantityExport";
constexpr char kSettingName[] = "ExportMasterShipperQuantityRepeatedly";

std::string ExplanationText() {
  return "If a major mark has a quantity of (2) or more, that quantity can be exported in a couple different "
         "ways." +
         DoubleLineBreak +
         "One possibility is to export the entire quantity on a single line.  If mark 1B1 has a quantity of "
         "(5), "
         "it will be exported as one line showing 1B1 with quantity (5)." +
         DoubleLineBreak +
         "The other option is to export multiple lines all having quantity (1).  In keeping with the example "
         "of "
         "mark 1B1 having a quantity of (5), this choice causes the 1B1 line to be exported (5) times with "
         "each of "
         "those lines listing the quantity as (1)." +
         DoubleLineBreak +
         "When exporting assemblies to produce a Q-A/Q-C Traveler, the first option assumes you'll be "
         "assigning "
         "the same fabrication status to all items with the same major mark.  The second choice allows you "
         "to "
         "assign different statuses to items' individual assemblies even though they have the same major "
         "mark." +
         DoubleLineBreak + "Please select the desired export method, and click Ok.";
}

}  // namespace

TfrmChooseMajorMarkQuantityExport::TfrmChooseMajorMarkQuantityExport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Choose How Major Mark Quantities Are Exported"));
  lblExplanation_ = new QLabel(AnsiToQString(ExplanationText()), this);
  lblExplanation_->setObjectName(QStringLiteral("lblExplanation"));
  lblExplanation_->setWordWrap(true);
  rbSingleLine_ = new QRadioButton(
      QStringLiteral(
          "Export a single line representing the entire quantity (e.g., 3 main members exported on one "
          "line with quantity 3)"),
      this);
  rbSingleLine_->setObjectName(QStringLiteral("rbSingleLine"));
  rbIndividualLines_ = new QRadioButton(
      QStringLiteral("Export individual lines each of quantity 1 (e.g., 3 main members exported 3 times "
                     "individually)"),
      this);
  rbIndividualLines_->setObjectName(QStringLiteral("rbIndividualLines"));
  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  // accept ends in done, so the button needs no handler of its own to save the choice.
  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblExplanation_);
  layout->addWidget(rbSingleLine_);
  layout->addWidget(rbIndividualLines_);
  layout->addLayout(buttons);
  resize(560, sizeHint().height());

  // The two radio buttons share one parent, which makes them exclude each other in Qt. One is
  // checked here, so a choice exists even if the user just presses Enter on Ok.
  const bool repeated = ReadStateBoolean(kFormName, kSettingName, AppStateList);
  (repeated ? rbIndividualLines_ : rbSingleLine_)->setChecked(true);
}

// Ok, Escape and the window's close all pass through here in QDialog, which makes this the one
// place that covers them. The result is set before the base call, so it is ready when exec
// returns. Cancelling therefore does not bring back the earlier setting: with individual lines
// checked, Escape still stores true.
void TfrmChooseMajorMarkQuantityExport::done(int result) {
  // Closing in any way takes the choice shown.
  ExportMasterShipperQuantityRepeatedly = rbIndividualLines_->isChecked();
  StoreStateBoolean(kFormName, kSettingName, ExportMasterShipperQuantityRepeatedly, AppStateList);
  QDialog::done(result);
}

}  // namespace kv
