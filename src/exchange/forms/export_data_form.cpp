/*
 * Lets the user pick a target file and a delimiter choice, then runs the job export from inside
 * the dialog. RunDelimitedExportCommand is the entry: it asks the quantity question for a Master
 * Shipper, sets the form's public flags and shows it. The Export button checks the name, locks the
 * form and calls RunExport, which processes window events while it writes so that Cancel can be
 * pressed. The flags busy_, exporting_ and cancel_ carry the state between these nested calls. The
 * form closes after a successful export and stays open otherwise, so that the user can try again.
 */
#include "exchange/forms/export_data_form.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "exchange/delimited_export.h"
#include "exchange/forms/choose_major_mark_quantity_form.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/share_locks.h"
#include "shared/file_error_messages.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/scrolling_form_size.h"
#include "shared/forms/text_room.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "store/open_job.h"

namespace kv {
namespace {

// Both the object name and the key under which the last folder is stored; another text here would
// lose the folder saved so far.
constexpr char kExportDataFormName[] = "ExportDataForm";
constexpr char kPathSetting[] = "ExternalDataInterfaceExportFilePath";
constexpr int kHomeFolder = 40;
// The box shows this much of a name whole; longer names scroll.
constexpr int kFileNameRoomInCharacters = 80;
constexpr int kExplanationWidthInCharacters = 120;

// The position in this list is the button's number and also the numeric value of
// TExportDelimitingMethod, so the order must match the enum. A new method needs an entry here,
// room in rbMethods_ and a higher limit in the two loops that run to 7.
const char* const kMethodCaptions[] = {
    "Tab delimiter, no text qualifier.",
    "Tilde (~) delimiter, no text qualifier.",
    "CSV, comma delimiter, quote text qualifier.  Commas in job data are left intact; quotes in job data get "
    "doubled.",
    "CSV, comma delimiter, quote text qualifier.  Commas and quotes in job data are left intact without "
    "doubling "
    "quotes.",
    "CSV, comma delimiter, quote text qualifier.  Commas and quotes in job data are converted to spaces.",
    "CSV, comma delimiter, no text qualifier.  Commas in job data are converted to spaces.",
    "Semicolon delimiter, no text qualifier.  Semicolons in job data are converted to spaces.",
};

std::string DelimiterExplanation() {
  return "A \"delimiter\" character simply separates each field of the text file from the next.  This system "
         "supports tilde (~), tab, comma and semicolon delimiters." +
         DoubleLineBreak +
         "A \"text qualifier\" is an optional character marking the beginning and end of a text field.  "
         "Since it "
         "encapsulates a field, the text qualifier is sometimes referred to as an \"encapsulator.\"  It "
         "allows job "
         "data to contain the delimiter character without that character accidentally being considered a "
         "field "
         "separator.  A quote mark is the most common text qualifier and is the only one supported here.  If "
         "a "
         "quote mark happens to be in the job data, most applications (such as Excel) expect the quote to be "
         "doubled (two adjacent quotes) in the text file to indicate that the quote is part of the data and "
         "is "
         "not a text qualifier." +
         DoubleLineBreak +
         "The tilde (~) makes an excellent delimiter since it rarely occurs in English job data.  The tab "
         "character is also an excellent delimiter since it never occurs in job data.  No text qualifier "
         "quote "
         "is thus needed when using either of those delimiters." +
         DoubleLineBreak +
         "The term \"Comma Separated Values\" (CSV) means that a comma is the delimiter.  By itself, a comma "
         "is "
         "not a good delimiter since it is likely to occur in job data.  Used in conjunction with a quote as "
         "a "
         "text qualifier, however, the comma works quite well, and the pair is a very common combination." +
         DoubleLineBreak +
         "Various combinations of delimiter and text qualifier characters are listed below.  The first (3) "
         "combinations are best in most cases, and the remaining ones should only be used in special "
         "circumstances.  Please select one of the following:";
}

// Gives a usable absolute folder even when the lookup throws, because callers put "/" and a file
// name behind the result.
std::string HomeFolder() {
  try {
    return GetSpecialFolderPath(kHomeFolder, false);
  } catch (const KvError&) {
    return "/";
  }
}

// "/home/user/Test.Txt" gives "/home/user". A file directly under the root gives "/", since
// cutting at position 0 would leave an empty text; a name without a slash gives an empty one.
std::string FolderOfFile(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : name.substr(0, slash);
}

}  // namespace

TExportDataForm::TExportDataForm(const OpenJob& openJob, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), openJob_(openJob) {
  setObjectName(QString::fromLatin1(kExportDataFormName));
  setWindowTitle(QStringLiteral("Export Job to ASCII-Delimited File"));

  auto* fileGroup = new QGroupBox(QStringLiteral("File Name"), this);
  lblIncludePath_ = new QLabel(
      QStringLiteral(
          "Include path information when specifying a file name.  For example, /home/user/Test.Txt "
          "should be used rather than simply Test.Txt.  Click the \"Browse Files\" button to view all "
          "drives, directories and files."),
      fileGroup);
  lblIncludePath_->setWordWrap(true);
  auto* lblFile = new QLabel(QStringLiteral("File to Receive Exported Job:"), fileGroup);
  edtFileName_ = new QLineEdit(fileGroup);
  edtFileName_->setObjectName(QStringLiteral("edtFileName"));
  // No length limit: Qt's limit would also cut a name the program puts in
  // (the default name, a Browse result), and Linux paths run past 80.
  ReserveRoomForCapitals(edtFileName_, kFileNameRoomInCharacters);
  btnBrowseFiles_ = new QPushButton(QStringLiteral("Browse Files"), fileGroup);
  btnBrowseFiles_->setObjectName(QStringLiteral("btnBrowseFiles"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edtFileName_, 1);
  fileRow->addWidget(btnBrowseFiles_);
  auto* fileLayout = new QVBoxLayout(fileGroup);
  fileLayout->addWidget(lblIncludePath_);
  fileLayout->addWidget(lblFile);
  fileLayout->addLayout(fileRow);

  // The methods scroll on a screen too short for them (a large font on a
  // laptop); the file name above them and the buttons below stay in view.
  scrollBox_ = NewFormScrollBox(this);
  auto* methodGroup = new QGroupBox(QStringLiteral("Delimiters and Text Qualifiers"), scrollBox_);
  lblDelimiters_ = new QLabel(methodGroup);
  lblDelimiters_->setObjectName(QStringLiteral("lblDelimiters"));
  lblDelimiters_->setWordWrap(true);
  auto* methodLayout = new QVBoxLayout(methodGroup);
  methodLayout->addWidget(lblDelimiters_);
  for (int i = 0; i < 7; ++i) {
    rbMethods_[i] = new QRadioButton(QString::fromLatin1(kMethodCaptions[i]), methodGroup);
    rbMethods_[i]->setObjectName(QStringLiteral("rbMethod%1").arg(i));
    methodLayout->addWidget(rbMethods_[i]);
  }
  // One button is checked from the start, and a click can only move the check to another one, so
  // CheckedMethod finds a method without the user having chosen.
  rbMethods_[0]->setChecked(true);

  btnExport_ = new QPushButton(QStringLiteral("Export"), this);
  btnExport_->setObjectName(QStringLiteral("btnExport"));
  // The name is still empty here. The button is enabled through FileNameChanged as soon as
  // showEvent or the user puts in a text.
  btnExport_->setEnabled(false);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnExport_);
  buttons->addWidget(btnCancel_);

  // The group already has its layout and all its buttons at this point. Qt wants the layout in
  // place before setWidget is called; otherwise the contents would not show.
  scrollBox_->setWidget(methodGroup);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileGroup);
  layout->addWidget(scrollBox_, 1);
  layout->addLayout(buttons);
  // The explanation goes in before the form is first sized, around it.
  lblDelimiters_->setText(AnsiToQString(DelimiterExplanation()));
  // As wide as the file name and the methods' captions make the form, so
  // that it fits a laptop's screen in height.
  ReserveRoomForWrappedText(this, kExplanationWidthInCharacters);

  // Connected before the form is shown, because the default name that showEvent sets must reach
  // FileNameChanged to enable Export.
  connect(edtFileName_, &QLineEdit::textChanged, this, &TExportDataForm::FileNameChanged);
  connect(btnBrowseFiles_, &QPushButton::clicked, this, &TExportDataForm::btnBrowseFilesClick);
  connect(btnExport_, &QPushButton::clicked, this, &TExportDataForm::btnExportClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TExportDataForm::btnCancelClick);
}

QRadioButton* TExportDataForm::MethodButton(TExportDelimitingMethod method) const {
  // Valid only for the seven enum values 0 to 6; the index is not checked.
  return rbMethods_[static_cast<int>(method)];
}

void TExportDataForm::showEvent(QShowEvent* event) {
  // A dialog can get more than one show event, for instance when it is hidden and shown again.
  // Without shown_ the name the user has typed would be replaced by the default.
  if (!shown_) {
    shown_ = true;
    const std::string folder = ReadStatePath(kExportDataFormName, kPathSetting, HomeFolder(), AppStateList);
    const std::string jobName = openJob_.Slot(kOpenJobSlot).Job.Name;
    // A folder "/home/user" and a job "Bridge" give "/home/user/Bridge.Txt". The job's name goes
    // through SanitizeFileName because it is free text and not made to be a file name.
    edtFileName_->setText(AnsiToQString(folder + "/" + SanitizeFileName(jobName, true) + ".Txt"));
    GrowScrollingFormToItsContent(this, scrollBox_);
  }
  QDialog::showEvent(event);
}

// Moves the default button along with the text: Enter opens Browse Files while the name is empty
// and starts the export once there is one. A name of blanks alone counts as text here and is
// refused later by btnExportClick.
void TExportDataForm::FileNameChanged(const QString& text) {
  const bool named = !text.isEmpty();
  btnExport_->setEnabled(named);
  btnExport_->setDefault(named);
  btnBrowseFiles_->setDefault(!named);
}

void TExportDataForm::btnBrowseFilesClick() {
  // "*" and not "*.*": on Linux many files have no extension.
  QFileDialog dialog(this, QStringLiteral("Select File To Receive Exported Job"), AnsiToQString(HomeFolder()),
                     QStringLiteral("All Files (*)"));
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile lets the user enter a name that does not exist yet, which is the usual case for an
  // export.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Leaving the dialog without a choice keeps the name already in the box.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  edtFileName_->setText(dialog.selectedFiles().front());
  btnExport_->setEnabled(true);
  btnExport_->setFocus();
}

// The inverse of MethodButton: the number of the checked button is cast back to the enum. The last
// return is only a fallback for the case that no button is checked.
TExportDelimitingMethod TExportDataForm::CheckedMethod() const {
  for (int i = 0; i < 7; ++i) {
    if (rbMethods_[i]->isChecked()) return static_cast<TExportDelimitingMethod>(i);
  }
  return TExportDelimitingMethod::TabDelimitedNoEncapsulator;
}

void TExportDataForm::btnExportClick() {
  // The export processes window events while it runs, so a second click could arrive inside the
  // first one; this keeps it from starting another export.
  if (busy_) return;
  std::string name = TrimSpaces(QStringToAnsi(edtFileName_->text()));
  if (name.empty()) {
    ShowErrorMessage("You must specify a file name.");
    edtFileName_->setFocus();
    return;
  }
  // A name without a folder would land wherever the program was started.
  if (name.front() != '/') name = HomeFolder() + "/" + name;
  FileName = name;
  // Stored before the questions below, so the folder is remembered even when the user declines to
  // overwrite or the export fails.
  StoreStatePath(kExportDataFormName, kPathSetting, FolderOfFile(name), AppStateList);
  if (FileExists(name).Present()) {
    // The lock is tested before the overwrite question, so the user is not asked about a file that
    // cannot be written at the moment.
    if (FileIsLockedInSomeSharingMode(name)) {
      ShowFileInUseMessage(name);
      return;
    }
    if (!AskYesNo("This file exists.  Do you want to overwrite it?")) return;
  }
  DelimitingMethod = CheckedMethod();
  // These flags must be set before RunExport starts processing events. exporting_ makes Cancel
  // mean stop instead of close, and cancel_ is cleared because a stopped earlier run leaves it
  // true, which would end the new run at once.
  exporting_ = true;
  busy_ = true;
  cancel_ = false;
  DisableFormForBusyState(this, true, btnCancel_, Qt::WaitCursor);
  // RunExport turns a KvError into a message and false, so the lines below still run and release
  // the form after such a failure.
  const bool written = RunExport();
  exporting_ = false;
  EnableFormAfterBusyState(this, Qt::ArrowCursor, btnCancel_);
  busy_ = false;
  // Comes last, when the form is enabled again and no flag is set. After a failure or a stop the
  // form stays open with the name and method as they were.
  if (written) accept();
}

bool TExportDataForm::RunExport() {
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  TExportOptions options;
  options.DelimitingMethod = DelimitingMethod;
  options.RegularMasterShipper = ExportingRegularMasterShipper;
  options.AlphaSortedMasterShipper = ExportingAlphaSortedMasterShipper;
  options.QuantityRepeatedly = ExportMasterShipperQuantityRepeatedly;
  // Reading the settings is inside the try as well, so an error there is shown in the same way as
  // one during writing.
  try {
    const TExportJobSettings settings = ReadExportJobSettings(
        openJob_.RootDir, job.Folder.Index, job.Job.Index, openJob_.Shipping.JobUsesNormalPieceMarkScheme);
    // Cancel is pressed between the blocks of lines.
    const TExportOutcome outcome = ExportJobToDelimitedFile(
        openJob_.RootDir, job.Folder.Index, job.Job.Index, settings, FileName, options,
        [](int, int) { QCoreApplication::processEvents(); }, &cancel_);
    // Only Written gives true and lets the form close. A cancelled export shows no message, since
    // the user asked for it.
    switch (outcome) {
      case TExportOutcome::Written:
        ShowInformationMessage(kExportSucceededMessage);
        return true;
      case TExportOutcome::FirstLineNotMajor:
        ShowErrorMessage(kFirstLineNotMajorMessage);
        return false;
      case TExportOutcome::Cancelled:
        return false;
    }
  } catch (const KvError& error) {
    ShowErrorMessage(error.what());
  }
  return false;
}

void TExportDataForm::btnCancelClick() {
  // During an export this runs inside the processEvents call of RunExport. It may only set the
  // flag, whose address the export was given; closing the form here would pull it away from under
  // the running code.
  if (exporting_) {
    cancel_ = true;
    return;
  }
  // Calls the base class by name. A plain reject() would reach the override below, which calls
  // this method again without end.
  if (!busy_) QDialog::reject();
}

void TExportDataForm::reject() {
  // Escape and the close button act as Cancel; a running export only stops.
  btnCancelClick();
}

void RunDelimitedExportCommand(const OpenJob& openJob, QWidget* parent, bool masterShipper,
                               bool alphaSorted) {
  bool repeated = false;
  // The question comes before the export form and has no way to call off the command: however it
  // is closed, its choice is used and the export form follows.
  if (masterShipper) {
    TfrmChooseMajorMarkQuantityExport choice(parent);
    choice.exec();
    repeated = choice.ExportMasterShipperQuantityRepeatedly;
  }
  TExportDataForm form(openJob, parent);
  // At most one of the two flags is true. Without masterShipper both are false, whatever
  // alphaSorted says. They must be set before exec, because RunExport reads them while the dialog
  // is open.
  form.ExportingRegularMasterShipper = masterShipper && !alphaSorted;
  form.ExportingAlphaSortedMasterShipper = masterShipper && alphaSorted;
  form.ExportMasterShipperQuantityRepeatedly = repeated;
  form.exec();
}

}  // namespace kv
