/*
 * Lets the user edit thickness limits and a zero-kerf choice for three alloys, one tab each, and
 * saves them for one job. The constructor only lays out the widgets; the first show starts a
 * timer, whose handler reads the stored values into starting_ and fills the boxes. OK passes the
 * typed texts through the entry check and compares the outcome with starting_ to decide about
 * writing. An alloy's index is the same for its tab, radio buttons and note, and each alloy owns
 * two neighbouring thickness boxes.
 */
#include "nesting/forms/shearing_thresholds_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "nesting/shearing_thresholds_entry.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/scrolling_form_size.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/scope_exit.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

struct AlloyNames {
  const char* tab;     // "Carbon Steel"
  const char* lower;   // "carbon steel"
  const char* object;  // "CarbonSteel"
};
// The order here sets the tab and array indexes, which are used unchanged for the entry's
// Thicknesses and ForceZeroKerfs. Moving a row would pair the captions with another alloy's
// values.
constexpr std::array<AlloyNames, 3> kAlloys{{
    {"Carbon Steel", "carbon steel", "CarbonSteel"},
    {"Stainless Steel", "stainless steel", "StainlessSteel"},
    {"Aluminum", "aluminum", "Aluminum"},
}};

}  // namespace

TfrmPlateShearingThresholds::TfrmPlateShearingThresholds(const std::string& dataRoot, int folderNumber,
                                                         int jobNumber, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dataRoot_(dataRoot),
      folderNumber_(folderNumber),
      jobNumber_(jobNumber) {
  setObjectName(QStringLiteral("frmPlateShearingThresholds"));
  setWindowTitle(QStringLiteral("Plate Shearing Thresholds"));
  // The introduction and the tabs scroll on a screen too short for them (a
  // large font on a laptop); the buttons stay in view below them.
  scrollBox_ = NewFormScrollBox(this);
  auto* content = new QWidget(scrollBox_);
  lblIntroduction_ = new QLabel(content);
  lblIntroduction_->setObjectName(QStringLiteral("lblIntroduction"));
  pgctrlAlloy_ = new QTabWidget(content);
  pgctrlAlloy_->setObjectName(QStringLiteral("pgctrlAlloy"));
  for (std::size_t alloy = 0; alloy < kAlloys.size(); ++alloy) {
    const AlloyNames& names = kAlloys[alloy];
    auto* page = new QWidget(pgctrlAlloy_);
    auto* thicknesses = new QGroupBox(QStringLiteral("Thicknesses to Shear for ") + names.tab, page);
    auto* grid = new QGridLayout(thicknesses);
    for (int bound = 0; bound < 2; ++bound) {
      auto* edit = new QLineEdit(QStringLiteral("0.0"), thicknesses);
      edit->setObjectName(
          QStringLiteral("edt%1%2Thickness").arg(names.object, bound == 0 ? "Minimum" : "Maximum"));
      grid->addWidget(new QLabel(bound == 0 ? QStringLiteral("Minimum Thickness to Shear")
                                            : QStringLiteral("Maximum Thickness to Shear"),
                                 thicknesses),
                      bound, 0);
      grid->addWidget(edit, bound, 1);
      grid->addWidget(new QLabel(QStringLiteral("mm"), thicknesses), bound, 2);
      // Minimum and maximum lie side by side: stainless steel is alloy 1, so its boxes are 1 * 2 +
      // 0 = 2 and 1 * 2 + 1 = 3. The entry's Thicknesses use the same numbering.
      edits_[alloy * 2 + static_cast<std::size_t>(bound)] = edit;
    }
    notes_[alloy] = new QLabel(thicknesses);
    notes_[alloy]->setObjectName(QStringLiteral("lblNote%1").arg(names.object));
    grid->addWidget(notes_[alloy], 2, 0, 1, 3);
    auto* kerfs = new QGroupBox(QStringLiteral("Zero Kerfs When Shearing ") + names.tab, page);
    auto* kerfLayout = new QVBoxLayout(kerfs);
    auto* explanation = new QLabel(
        QStringLiteral(
            "When shearing, the system can automatically assume that the kerf (the loss between items) is "
            "zero.  This can be useful when the user has specified a kerf larger than zero, but the items "
            "will be sheared."),
        kerfs);
    explanation->setWordWrap(true);
    leaveAsIs_[alloy] =
        new QRadioButton(QStringLiteral("Leave non-zero kerfs as-is when shearing ") + names.lower, kerfs);
    leaveAsIs_[alloy]->setObjectName(QStringLiteral("rbLeaveKerfs%1").arg(names.object));
    forceZero_[alloy] =
        new QRadioButton(QStringLiteral("Force zero kerf when shearing ") + names.lower, kerfs);
    forceZero_[alloy]->setObjectName(QStringLiteral("rbZeroKerfs%1").arg(names.object));
    // The group is exclusive, so checking one button while loading clears the other.
    auto* group = new QButtonGroup(kerfs);
    group->addButton(leaveAsIs_[alloy]);
    group->addButton(forceZero_[alloy]);
    kerfLayout->addWidget(explanation);
    kerfLayout->addWidget(leaveAsIs_[alloy]);
    kerfLayout->addWidget(forceZero_[alloy]);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(thicknesses);
    pageLayout->addWidget(kerfs);
    pgctrlAlloy_->addTab(page, QString::fromLatin1(names.tab));
  }
  pgctrlAlloy_->setCurrentIndex(0);
  lblIntroduction_->setText(AnsiToQString(ShearingThresholdsIntroduction()));
  // The tabs do not ask their pages for the height of these long texts.
  lblIntroduction_->setMinimumSize(lblIntroduction_->sizeHint());
  for (QLabel* note : notes_) {
    note->setText(AnsiToQString(ShearingThresholdsNote()));
    note->setMinimumSize(note->sizeHint());
  }
  btbtnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btbtnOk_->setObjectName(QStringLiteral("btbtnOk"));
  btbtnOk_->setDefault(true);
  btbtnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btbtnCancel_->setObjectName(QStringLiteral("btbtnCancel"));
  // An auto-default button takes over as default while it has the focus, so Enter there would
  // press Cancel instead of Ok.
  btbtnCancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOk_);
  buttons->addWidget(btbtnCancel_);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(lblIntroduction_);
  contentLayout->addWidget(pgctrlAlloy_, 1);
  scrollBox_->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scrollBox_, 1);
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this, 100);
  // The short delay lets the window appear before the read, which runs in the event handler and
  // holds up painting until it is done.
  Timer1_ = new QTimer(this);
  Timer1_->setSingleShot(true);
  Timer1_->setInterval(200);
  connect(Timer1_, &QTimer::timeout, this, &TfrmPlateShearingThresholds::Timer1Timer);
  connect(btbtnOk_, &QPushButton::clicked, this, &TfrmPlateShearingThresholds::btbtnOkClick);
  connect(btbtnCancel_, &QPushButton::clicked, this, &TfrmPlateShearingThresholds::btbtnCancelClick);
}

// The flag limits the sizing and the timer start to the first show; hiding and showing the form
// again keeps its size.
void TfrmPlateShearingThresholds::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    GrowScrollingFormToItsContent(this, scrollBox_);
    Timer1_->start();
  }
  QDialog::showEvent(event);
}

void TfrmPlateShearingThresholds::Timer1Timer() {
  Timer1_->stop();
  // A second call must not read again, as that would overwrite what the user has typed since.
  if (loaded_) return;
  loaded_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  try {
    starting_ = ReadShearingThresholds(dataRoot_, folderNumber_, jobNumber_);
    LoadGUIWithShearingThresholds(starting_);
  } catch (const std::exception& e) {
    // The busy state ends before the message opens, so the user does not face it with a wait
    // cursor and a disabled form.
    EnableFormAfterBusyState(this, Qt::ArrowCursor, btbtnOk_);
    ShowErrorMessage(e.what());
    return;
  }
  EnableFormAfterBusyState(this, Qt::ArrowCursor, btbtnOk_);
}

// Shows the given thresholds as texts and checked buttons. It leaves starting_ alone, so loading
// other values does not move the base that OK compares with.
void TfrmPlateShearingThresholds::LoadGUIWithShearingThresholds(const TShearingThresholds& thresholds) {
  const TShearingThresholdsEntry entry = ShearingThresholdsEntryTexts(thresholds);
  for (std::size_t box = 0; box < edits_.size(); ++box)
    edits_[box]->setText(AnsiToQString(entry.Thicknesses[box]));
  for (std::size_t alloy = 0; alloy < 3; ++alloy) {
    (entry.ForceZeroKerfs[alloy] ? forceZero_[alloy] : leaveAsIs_[alloy])->setChecked(true);
  }
}

// Message boxes run their own event loop, so another click can arrive while one is open. OK and
// Cancel share the flag, and whichever comes second is ignored.
void TfrmPlateShearingThresholds::btbtnOkClick() {
  if (ButtonClickIsAlreadyBeingProcessed_) return;
  ButtonClickIsAlreadyBeingProcessed_ = true;
  btbtnOk_->setEnabled(false);
  // Runs on every way out, whether the entry is refused, the save fails or the form is accepted,
  // so no return can leave the button disabled.
  const ScopeExit release([this] {
    btbtnOk_->setEnabled(true);
    ButtonClickIsAlreadyBeingProcessed_ = false;
  });

  TShearingThresholdsEntry entry;
  for (std::size_t box = 0; box < edits_.size(); ++box)
    entry.Thicknesses[box] = QStringToAnsi(edits_[box]->text());
  for (std::size_t alloy = 0; alloy < 3; ++alloy)
    entry.ForceZeroKerfs[alloy] = forceZero_[alloy]->isChecked();
  const TShearingThresholdsEntryResult result = ReadShearingThresholdsEntry(entry, starting_);
  if (result.ErrorCode != 0) {
    // Box 3, for example, is the stainless steel maximum. Its tab is brought up first so that the
    // box given the focus is on the visible page.
    pgctrlAlloy_->setCurrentIndex(result.Alloy());
    edits_[static_cast<std::size_t>(result.Box)]->setFocus();
    ShowErrorMessage(ShearingThresholdErrorText(result.ErrorCode));
    return;
  }
  // Nothing read (the read failed) counts as a change: what is shown is
  // then saved only on purpose.
  if (!loaded_ || ShearingThresholdsDiffer(result.Thresholds, starting_)) {
    DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
    // The answer decides only about the defaults; after No the code still goes on to save the
    // job's own thresholds.
    const bool makeDefault = AskYesNo(kSaveShearingThresholdsAsDefaultsQuestion, MessageButton::No);
    try {
      // Sits in the same try as the save and before it, so an exception from the hold check skips
      // the write and keeps the dialog open.
      AskJobHold(AskHold, JobWrite::Entries);
      SaveShearingThresholds(dataRoot_, folderNumber_, jobNumber_, result.Thresholds, makeDefault);
    } catch (const std::exception& e) {
      EnableFormAfterBusyState(this, Qt::ArrowCursor, btbtnOk_);
      ShowErrorMessage(e.what());
      return;
    }
    EnableFormAfterBusyState(this, Qt::ArrowCursor, btbtnOk_);
  }
  // Also reached directly when nothing differs from starting_; the form then closes without a
  // question or a write.
  accept();
}

// The overridden reject() leads here, so Esc asks the same question as the button.
void TfrmPlateShearingThresholds::btbtnCancelClick() {
  if (ButtonClickIsAlreadyBeingProcessed_) return;
  ButtonClickIsAlreadyBeingProcessed_ = true;
  btbtnCancel_->setEnabled(false);
  const bool leave = AskYesNo(kCancelShearingThresholdsQuestion, MessageButton::No);
  // Both are restored before leaving, so after No the form can be used as before.
  btbtnCancel_->setEnabled(true);
  ButtonClickIsAlreadyBeingProcessed_ = false;
  // Names the base class on purpose: the form's own reject() would come back here and ask again.
  if (leave) QDialog::reject();
}

}  // namespace kv
