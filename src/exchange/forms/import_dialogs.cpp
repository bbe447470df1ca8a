/*
 * Builds four modal import dialogs directly in code. Each constructor creates its widgets, presets
 * the choices, connects the buttons to small lambdas or to QDialog's own slots, and ends by
 * reserving room for the wrapped texts. Answers leave through public members: some are copied from
 * the controls when the dialog closes, others are the controls themselves, which the caller reads
 * while the dialog object still exists. The import dialog is the one that checks its input, and it
 * stays open until the file name has passed the checks for an empty name, a missing file and a
 * locked file.
 */
#include "exchange/forms/import_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "files/file_folder_ops.h"
#include "files/share_locks.h"
#include "shared/file_error_messages.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"

namespace kv {
namespace {

// Owner and key together address the stored file name. The constructor reads with this pair and
// btnImportClick writes with it, so changing either one loses the names users have already stored.
constexpr char kOwner[] = "ImportData";
constexpr char kFileNameKey[] = "ExternalDataInterfaceImportFileName";
// The box shows a name of this length whole; longer names scroll.
constexpr int kLongestFileName = 80;

// The parent owns the label. A wrapped label's height depends on its width, so the constructors
// that use this helper call ReserveRoomForWrappedText once their layout is complete.
QLabel* WrappedLabel(QWidget* parent, const std::string& text, const char* name) {
  auto* label = new QLabel(AnsiToQString(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

// The parent owns the button, so the dialogs never delete one. The caption is read as Latin-1, so
// it has to stay within that character set.
QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Neighbouring literals are joined without a gap, so each piece needs its own trailing space: "the
// " followed by "thickness " reads correctly only because of it. DoubleLineBreak separates the
// three paragraphs.
std::string StandardizationText() {
  return "Plate and Checkered Plate descriptions are normally expressed as thickness x width such that the "
         "thickness "
         "is the smaller of the dimensions.  That convention is applied nearly universally; there are few "
         "cases in "
         "which a width x thickness format is used for Plates and Checkered Plates." +
         DoubleLineBreak +
         "Standard nomenclature for Bar descriptions places the width before the thickness.  That is, the "
         "smaller "
         "dimension is to be last, and the format is width x thickness.  Although the reverse format of "
         "thickness x "
         "width is also commonly encountered, width x thickness is the technically-correct Bar format." +
         DoubleLineBreak +
         "During import, descriptions of Plates, Checkered Plates and Bars can be automatically checked for "
         "standard "
         "description order, and that order can be reversed if necessary.  Whether automatic checking and "
         "reversal "
         "occurs depends on the options you choose below:";
}

// The text after a radio button: a click on it chooses the button.
class ChoiceText final : public QLabel {
 public:
  // Created without a parent: the text is adopted by the dialog when the row layout holding it is
  // added to the dialog's own layout.
  ChoiceText(QRadioButton* choice, const char* text) : QLabel(QString::fromLatin1(text)), choice_(choice) {
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Uses setChecked(true) and not a toggle, so a second click on the same text keeps the choice.
  // The sibling radio button is switched off by Qt's automatic exclusion, and the label's normal
  // mouse handling still runs afterwards.
  void mousePressEvent(QMouseEvent* event) override {
    choice_->setChecked(true);
    QLabel::mousePressEvent(event);
  }

 private:
  // Not owned here; the button and this text are both children of the same dialog.
  QRadioButton* choice_;
};

}  // namespace

// settings is kept as a reference and has to outlive the dialog. dataRoot is moved into the
// member, so the body must use dataRoot_; the parameter no longer holds a usable path.
TImportData::TImportData(std::string dataRoot, TAppStateList& settings, QWidget* parent)
    : QDialog(parent), dataRoot_(std::move(dataRoot)), settings_(settings) {
  setObjectName(QStringLiteral("ImportData"));
  setWindowTitle(QStringLiteral("Import External Data"));
  setModal(true);
  auto* intro =
      WrappedLabel(this,
                   "In order for a data file to be imported, it must be in the format expected by the "
                   "External Data Interface.  Refer to the External Data Interface chapter of the User's "
                   "Guide for more information.",
                   "lblIntro");
  auto* pathHint =
      WrappedLabel(this,
                   "Include path information when typing a file name.  For example, "
                   "/home/shop/Morvane/Sample.Txt should be specified rather than simply Sample.Txt.  "
                   "Click the \"Browse Files\" button to most easily select a file.",
                   "lblPathHint");
  edtFileName_ = new QLineEdit(this);
  edtFileName_->setObjectName(QStringLiteral("edtFileName"));
  // No length limit: Qt's limit would also cut a name the program puts in
  // (a Browse result, the stored name), and Linux paths run past 80.
  ReserveRoomForCapitals(edtFileName_, kLongestFileName);
  btnBrowse_ = Button(this, "Browse Files", "btnBrowse");
  btnImport_ = Button(this, "Import", "btnImport");
  btnCancel_ = Button(this, "Cancel", "btnCancel");
  auto* group = new QGroupBox(QStringLiteral("Standardization of Plate and Bar Descriptions"), this);
  group->setObjectName(QStringLiteral("grpStandardization"));
  auto* groupText = WrappedLabel(group, StandardizationText(), "lblStandardization");
  cbPlate_ = new QCheckBox(
      QStringLiteral("Place Plate thicknesses before widths in a thickness x width order"), group);
  cbPlate_->setObjectName(QStringLiteral("cbPlate"));
  cbCheckeredPlate_ = new QCheckBox(
      QStringLiteral("Place Checkered Plate thicknesses before widths in a thickness x width order"), group);
  cbCheckeredPlate_->setObjectName(QStringLiteral("cbCheckeredPlate"));
  cbBar_ = new QCheckBox(QStringLiteral("Place Bar widths before thicknesses in a width x thickness order"),
                         group);
  cbBar_->setObjectName(QStringLiteral("cbBar"));
  // Plate and Checkered Plate start ticked while Bar starts unticked. btnImportClick copies all
  // three boxes over the fields' initial true, so the ticks set here, not the initial values in
  // the header, are what an untouched dialog gives to the import.
  cbPlate_->setChecked(true);
  cbCheckeredPlate_->setChecked(true);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(groupText);
  groupLayout->addWidget(cbPlate_);
  groupLayout->addWidget(cbCheckeredPlate_);
  groupLayout->addWidget(cbBar_);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edtFileName_, 1);
  fileRow->addWidget(btnBrowse_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnImport_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(pathHint);
  layout->addLayout(fileRow);
  layout->addWidget(group);
  layout->addLayout(buttons);

  // textChanged also fires for names set by the program, so a Browse result or the stored name
  // updates the buttons just as typing does.
  connect(edtFileName_, &QLineEdit::textChanged, this, [this] { FileNameEdited(); });
  connect(btnImport_, &QPushButton::clicked, this, [this] { btnImportClick(); });
  connect(btnBrowse_, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
  // Escape and the window's close button reach reject() without this lambda. Canceled reads true
  // then as well, because it starts true and btnImportClick clears it only just before accept().
  connect(btnCancel_, &QPushButton::clicked, this, [this] {
    Canceled = true;
    reject();
  });
  // The last file imported when it still exists, else the example file.
  edtFileName_->setText(AnsiToQString(
      ReadStateFileName(kOwner, kFileNameKey, dataRoot_ + "/DelimitedExampleStandard.Csv", settings_)));
  // setText emits no signal when the text stays the same. If the lookup gave an empty name, the
  // box would not change, so this direct call is what brings the buttons into a correct first
  // state.
  FileNameEdited();
  edtFileName_->setFocus();
  ReserveRoomForWrappedText(this);
}

// Moves the Enter key between two buttons: with an empty box it opens Browse Files, with text it
// starts the import. Spaces count as text here, so a box holding only two blanks enables Import;
// btnImportClick trims the name and refuses it.
void TImportData::FileNameEdited() {
  const bool any = !edtFileName_->text().isEmpty();
  btnImport_->setEnabled(any);
  btnImport_->setDefault(any);
  btnBrowse_->setDefault(!any);
}

// Browsing starts in the folder of the name already in the box. "/home/shop/Morvane/Sample.Txt"
// gives "/home/shop/Morvane"; a bare "Sample.Txt" has no folder part and falls back to dataRoot_,
// as does a folder that does not exist.
void TImportData::btnBrowseClick() {
  const std::string typed = QStringToAnsi(edtFileName_->text());
  std::string start = std::filesystem::path(typed).parent_path().string();
  if (start.empty() || !std::filesystem::is_directory(start)) start = dataRoot_;
  // "*" and not "*.*": on Linux many files (a detailer's "bom") have no extension.
  const QString chosen =
      QFileDialog::getOpenFileName(this, QStringLiteral("Select File To Import"), AnsiToQString(start),
                                   QStringLiteral("All Files (*);;Text Files (*.Txt *.txt)"));
  // An empty result means the user cancelled; the name typed before stays in the box.
  if (chosen.isEmpty()) return;
  edtFileName_->setText(chosen);
  // A disabled widget cannot take the focus, so the button is enabled first. With the focus on
  // Import, the user can go straight on from the keyboard.
  btnImport_->setEnabled(true);
  btnImport_->setFocus();
}

// Validates the name and either keeps the dialog open or publishes the answers and accepts. The
// text is trimmed before anything else, so the checks, the stored setting and FileToImport all use
// the same name.
void TImportData::btnImportClick() {
  const std::string name = TrimSpaces(QStringToAnsi(edtFileName_->text()));
  bool stays = false;
  if (name.empty()) {
    ShowErrorMessage("You must specify a file name.");
    stays = true;
  } else {
    // Stored before the file is checked, so a name that turns out to be missing or locked is
    // remembered too. If it is still missing the next time the dialog opens, the constructor shows
    // the example file instead.
    StoreStateFileName(kOwner, kFileNameKey, name, settings_);
    // Existence is tested before the lock, so that a missing file gets its own message and not the
    // one about a file in use.
    if (FileExists(name).Absent()) {
      ShowFileNotFoundMessage(name);
      stays = true;
    } else if (FileIsLockedInShareExclusiveMode(name)) {
      ShowFileInUseMessage(name);
      stays = true;
    }
  }
  // On a refused name the public fields are left untouched, and the user can correct the text at
  // once.
  if (stays) {
    edtFileName_->setFocus();
    return;
  }
  // The fields are filled before accept(), because accept() ends the modal run and the caller may
  // read them right after it.
  FileToImport = name;
  Canceled = false;
  AttemptToPlacePlateThicknessBeforeWidth = cbPlate_->isChecked();
  AttemptToPlaceCheckeredPlateThicknessBeforeWidth = cbCheckeredPlate_->isChecked();
  AttemptToPlaceBarWidthBeforeThickness = cbBar_->isChecked();
  accept();
}

// A question without a cancel answer: whichever way the dialog is closed, one of the two radio
// buttons gives the result.
TfrmImportDefaultSequence::TfrmImportDefaultSequence(const std::string& defaultSequence, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmImportDefaultSequence"));
  setWindowTitle(QStringLiteral("Default Sequence During Import"));
  setModal(true);
  auto* applied =
      WrappedLabel(this, "The following default sequence has been applied to this job:", "lblApplied");
  auto* sequence = new QLabel(AnsiToQString(defaultSequence), this);
  sequence->setObjectName(QStringLiteral("lblDefaultSequence"));
  auto* choices =
      WrappedLabel(this,
                   "You may decide whether to apply this sequence upon importing items that do not "
                   "explicitly contain a sequence field.  Here are your choices:",
                   "lblChoices");
  // The radio buttons have no caption of their own because QRadioButton does not wrap long text; a
  // ChoiceText beside each one carries the explanation and passes clicks on.
  rbApply_ = new QRadioButton(this);
  rbApply_->setObjectName(QStringLiteral("rbApply"));
  rbIgnore_ = new QRadioButton(this);
  rbIgnore_->setObjectName(QStringLiteral("rbIgnore"));
  auto* applyText =
      new ChoiceText(rbApply_,
                     "The default sequence will automatically be applied to each item as it is imported "
                     "unless the item already contains sequence information.  Of course, if an item "
                     "explicitly contains sequence information, that sequence will override the default "
                     "during the import.");
  auto* ignoreText =
      new ChoiceText(rbIgnore_,
                     "The default sequence will be ignored during the import session.  If an item "
                     "contains sequence info, it will be imported using that sequence.  However, if an "
                     "item does not contain such info, it will be imported with a blank sequence.");
  rbApply_->setChecked(true);
  auto* ok = Button(this, "Ok", "btnOk");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // finished is emitted on both accept and reject, so Escape or the close button also takes over
  // the button checked at that moment. Connecting to Ok alone would miss those ways out.
  connect(this, &QDialog::finished, this,
          [this] { ApplyDefaultSequenceToImportedItems = rbApply_->isChecked(); });
  auto* applyRow = new QHBoxLayout;
  // Top alignment keeps the button beside the first line of its text when the text wraps over
  // several lines; the stretch of 1 gives the spare width to the text.
  applyRow->addWidget(rbApply_, 0, Qt::AlignTop);
  applyRow->addWidget(applyText, 1);
  auto* ignoreRow = new QHBoxLayout;
  ignoreRow->addWidget(rbIgnore_, 0, Qt::AlignTop);
  ignoreRow->addWidget(ignoreText, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(applied);
  layout->addWidget(sequence);
  layout->addWidget(choices);
  layout->addLayout(applyRow);
  layout->addLayout(ignoreRow);
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this);
}

// CustomizeWindowHint with only a title hint leaves out the close button. Escape still rejects the
// dialog, so the result code does not tell what the user decided; the answer is in the public
// controls, which are destroyed together with the dialog.
TfrmImportHandleBadItem::TfrmImportHandleBadItem(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmImportHandleBadItem"));
  setWindowTitle(QStringLiteral("Import Error"));
  setModal(true);
  auto* intro =
      WrappedLabel(this,
                   "An item was not able to be imported.  You can now decide whether a placeholder will be "
                   "added to the list and whether the import operation should be aborted.",
                   "lblIntro");
  auto* placeholder = new QGroupBox(QStringLiteral("Placeholder "), this);
  auto* placeholderText = WrappedLabel(
      placeholder,
      "A Miscellaneous Item can optionally be inserted into the list at the position at which the erroneous "
      "item "
      "would have been imported.  This serves as a placeholder that later allows you to easily find the "
      "position "
      "where a manual correction should be made.  The placeholder can of course be deleted after that manual "
      "correction is made.",
      "lblPlaceholder");
  // Starts unticked, so no placeholder is requested unless the caller presets the box or the user
  // ticks it.
  cbAddPlaceHolderItem =
      new QCheckBox(QStringLiteral("Insert a Miscellaneous Item as placeholder"), placeholder);
  cbAddPlaceHolderItem->setObjectName(QStringLiteral("cbAddPlaceHolderItem"));
  auto* placeholderLayout = new QVBoxLayout(placeholder);
  placeholderLayout->addWidget(placeholderText);
  placeholderLayout->addWidget(cbAddPlaceHolderItem);
  auto* goOn = new QGroupBox(QStringLiteral("Continue / Abort"), this);
  auto* goOnText =
      WrappedLabel(goOn,
                   "Aborting the rest of the import is recommended only when every (or nearly every) "
                   "item has been rejected due to errors.",
                   "lblContinue");
  // Both radio buttons have the group box as parent, which makes them exclude each other without a
  // QButtonGroup.
  rbContinueImport = new QRadioButton(QStringLiteral("Continue Importing Items"), goOn);
  rbContinueImport->setObjectName(QStringLiteral("rbContinueImport"));
  rbCancelImport = new QRadioButton(QStringLiteral("Cancel Import"), goOn);
  rbCancelImport->setObjectName(QStringLiteral("rbCancelImport"));
  // Continuing is the preset, so pressing Enter on the default Ok button lets the import go on.
  rbContinueImport->setChecked(true);
  auto* goOnLayout = new QVBoxLayout(goOn);
  goOnLayout->addWidget(goOnText);
  goOnLayout->addWidget(rbContinueImport);
  goOnLayout->addWidget(rbCancelImport);
  auto* ok = Button(this, "Ok", "btnOk");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(placeholder);
  layout->addWidget(goOn);
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this);
}

// The two buttons map to accept and reject, and the rejected signal alone sets CancelKISSImport.
// Continuing therefore leaves it at its initial false.
TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable::TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable(
    const std::string& userMessage, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmAskWhetherToCancelKISSImportWhenMorvaneAvailable"));
  setWindowTitle(QStringLiteral("Cancel KISS File Import?"));
  setModal(true);
  auto* message = WrappedLabel(this, userMessage, "lblUserMessage");
  // Read by the caller after the dialog closes. It is independent of the two buttons, so it can be
  // ticked when the import is cancelled as well as when it continues.
  cbHideDialogInFuture = new QCheckBox(QStringLiteral("Do not show this message again"), this);
  cbHideDialogInFuture->setObjectName(QStringLiteral("cbHideDialogInFuture"));
  auto* goOn = Button(this, "Continue with KISS Import Anyway", "btnContinue");
  auto* cancel = Button(this, "Cancel KISS File Import", "btnCancel");
  // Enter continues with the import; cancelling takes a deliberate click or Escape.
  goOn->setDefault(true);
  connect(goOn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Escape cancels the import as the Cancel button does.
  connect(this, &QDialog::rejected, this, [this] { CancelKISSImport = true; });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbHideDialogInFuture);
  buttons->addStretch(1);
  buttons->addWidget(goOn);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message);
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this);
}

}  // namespace kv
