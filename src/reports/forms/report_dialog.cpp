/*
 * Builds the dialog that chooses where a report goes and runs the printing from it. The
 * constructor loads the remembered printer and the info file, and the widgets start from those.
 * Print copies the widgets back into info_, asks for a printer or a PDF file, lets the generator
 * write a print file and gives that to a TPrintJob. Callable members stand for the choosers, the
 * renderers and the hooks around a run, so callers can replace them. While printingInProgress_ is
 * set, Cancel asks the running file to stop and a close is ignored.
 */
#include "reports/forms/report_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "files/file_folder_ops.h"
#include "reports/forms/qt_printer_backend.h"
#include "reports/printer_control.h"
#include "shared/date_time.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_paths.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/start_tag.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/forms/documents.h"
#include "start/startup_checks.h"
#include "store/job_paths.h"

namespace kv {
namespace {

constexpr const char* kNoPrinterText =
    "No printer is installed, so the report cannot be printed.  It can be saved as a PDF file instead.";
constexpr const char* kNoLabelPrinterText =
    "Labels are printed on a dot-matrix printer only, and none is installed.  The labels can be shown on the "
    "screen or written to a text file.";

}  // namespace

// The braces fill TReportRunContext by position, so the order here must follow the order of its
// members.
TReportRunContext OpenJobReportContext(OpenJob& openJob) {
  const TFolderAndJobCombo& slot = openJob.Slot(kOpenJobSlot);
  return {UserSettingsFolder,
          openJob.RootDir,
          PrintoutInfoFileName(slot),
          PrintFileName(PrintFileFolder(), StartTag, slot),
          ProgramFolder,
          std::string(),
          slot.Job.Name,
          openJob.HoldCheck()};
}

// The printer is passed by reference and used until the dialog is gone, so it must outlive the
// dialog. The printer and info_ are settled before the widgets are made, since these take their
// first values from both.
TReportDialog::TReportDialog(TReportDialogSettings settings, TReportRunContext context,
                             TPrinterBackend& printer, TRawSpooler& spooler, TReportGenerator generator,
                             QWidget* parent)
    : QDialog(parent),
      settings_(std::move(settings)),
      context_(std::move(context)),
      printer_(printer),
      spooler_(spooler),
      generator_(std::move(generator)) {
  setWindowTitle(settings_.Caption);
  const bool labels = settings_.LabelsMode;

  // Labels print on a dot-matrix printer only, so only those are offered;
  // they are found before the remembered settings are applied, which asking
  // each printer would undo.
  if (labels) dotMatrixPrinters_ = DotMatrixPrinterIndexes(printer_);
  // The report's printer, else the default of its kind; labels then want a
  // dot-matrix printer, also in place of a remembered one that is not.
  const std::string own = PrinterSettingsFilePath(context_.UserSettingsFolder, settings_.OwnSettings);
  const std::string fallback = PrinterSettingsFilePath(
      context_.UserSettingsFolder, labels ? kDefaultLabelSettingsFile : kDefaultReportSettingsFile);
  const bool loaded = LoadPrinterSettings(printer_, own, fallback);
  // Labels leave the loaded printer when nothing could be loaded, or when it is not in a list that
  // has others to offer. With an empty list a loaded printer is kept, as there is none to change
  // to.
  if (labels && (!loaded || (!dotMatrixPrinters_.empty() && !IsLabelPrinter(printer_.PrinterIndex()))))
    SelectDotMatrixPrinter(printer_);

  ReadPrintoutInfoFile(context_.DataRoot, context_.PrintoutInfoFileName, info_, labels);
  // A reference into info_, so the offered name is also the one the run will use, not just the one
  // shown.
  std::string& textFile = TextFileName();
  textFile = OfferedTextFile(textFile, FilePlaces(), settings_.Caption);

  auto* layout = new QVBoxLayout(this);
  auto* printerRow = new QHBoxLayout;
  cbPrinters_ = new QComboBox(this);
  cbPrinters_->setObjectName(QStringLiteral("cbPrinters"));
  auto* setup = new QPushButton(QStringLiteral("Printer Setup"), this);
  setup->setObjectName(QStringLiteral("btnPrinterSetup"));
  printerRow->addWidget(cbPrinters_, 1);
  printerRow->addWidget(setup);
  layout->addLayout(printerRow);

  auto* destinationBox = new QGroupBox(QStringLiteral("Printout Destination"), this);
  destinationBox->setObjectName(QStringLiteral("rgPrintoutDestination"));
  auto* destinationLayout = new QHBoxLayout(destinationBox);
  destinations_ = new QButtonGroup(this);
  // The position in this list becomes the button's id, and the rest of the dialog goes by it: 0
  // printer, 1 screen, 2 text file, 3 PDF. Labels end at 2, so a stored PDF choice becomes the
  // text file for them. A new destination must go at the end.
  QStringList names{QStringLiteral("Printer"), QStringLiteral("Screen")};
  names << settings_.TextFileDestination;
  if (!labels) names << QStringLiteral("PDF");
  for (int i = 0; i < names.size(); ++i) {
    auto* button = new QRadioButton(names[i], destinationBox);
    destinations_->addButton(button, i);
    destinationLayout->addWidget(button);
  }
  layout->addWidget(destinationBox);

  grpbxTextFileInfo_ = new QGroupBox(QStringLiteral("Text File Info"), this);
  auto* textLayout = new QHBoxLayout(grpbxTextFileInfo_);
  edtTextFileName_ = new QLineEdit(grpbxTextFileInfo_);
  edtTextFileName_->setReadOnly(true);
  btnBrowse_ = new QPushButton(QStringLiteral("Change Filename"), grpbxTextFileInfo_);
  cbAppendExistingTextFile_ = new QCheckBox(QStringLiteral("Append Existing Text File"), grpbxTextFileInfo_);
  textLayout->addWidget(edtTextFileName_, 1);
  textLayout->addWidget(btnBrowse_);
  textLayout->addWidget(cbAppendExistingTextFile_);
  layout->addWidget(grpbxTextFileInfo_);

  auto* form = headerForm_ = new QFormLayout;
  eContract_ = new QLineEdit(AnsiToQString(info_.Contract), this);
  eContract_->setObjectName(QStringLiteral("eContract"));
  // The limit also cuts a longer text that came from the info file, and Print then stores the
  // shortened one.
  eContract_->setMaxLength(14);
  eProject_ = new QLineEdit(AnsiToQString(info_.Project), this);
  eProject_->setObjectName(QStringLiteral("eProject"));
  eProject_->setMaxLength(32);
  eRemarks_ = new QLineEdit(AnsiToQString(info_.RegularReportRemarks), this);
  eRemarks_->setObjectName(QStringLiteral("eRemarks"));
  eRemarks_->setMaxLength(57);
  // The title block's texts show whole as they will print.
  for (QLineEdit* edit : {eContract_, eProject_, eRemarks_}) ReserveRoomForCapitals(edit);
  date_ = new QDateEdit(QDate::currentDate(), this);
  date_->setCalendarPopup(true);
  form->addRow(QStringLiteral("Contract #"), eContract_);
  form->addRow(QStringLiteral("Project"), eProject_);
  form->addRow(QStringLiteral("Remarks"), eRemarks_);
  form->addRow(QStringLiteral("Date"), date_);
  layout->addLayout(form);
  // The box is made for labels too but stays hidden, and Print leaves TitleOnlyOnPage1 alone for
  // them.
  cbFullTitleBlockOnlyOnPage1_ =
      new QCheckBox(QStringLiteral("Print full title block only on Page #1"), this);
  cbFullTitleBlockOnlyOnPage1_->setChecked(info_.TitleOnlyOnPage1);
  if (!labels)
    layout->addWidget(cbFullTitleBlockOnlyOnPage1_);
  else
    cbFullTitleBlockOnlyOnPage1_->hide();

  options_ = new QVBoxLayout;
  layout->addLayout(options_);

  auto* buttons = new QHBoxLayout;
  btnPrint_ = new QPushButton(QStringLiteral("Print"), this);
  btnPrint_->setObjectName(QStringLiteral("btnPrint"));
  btnPrint_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnPrint_);
  buttons->addWidget(btnCancel_);
  layout->addLayout(buttons);

  edtTextFileName_->setText(PathToQString(textFile));
  // A name longer than the box shows from its start, not its end.
  edtTextFileName_->setCursorPosition(0);
  cbAppendExistingTextFile_->setChecked(labels ? info_.LabelsAppendExistingTextFile
                                               : info_.ReportAppendExistingTextFile);
  int index = 0;
  switch (DestinationOf(info_, labels)) {
    case TPrintDestination::Pdf:
      index = 3;
      break;
    case TPrintDestination::TextFile:
      index = 2;
      break;
    case TPrintDestination::Screen:
      index = 1;
      break;
    case TPrintDestination::Printer:
      index = 0;
      break;
  }
  // With no printer installed a report is offered as a PDF first; labels
  // without a dot-matrix printer on the screen.
  if (index == 0 && !labels && printer_.PrinterNames().empty()) index = 3;
  if (index == 0 && labels && dotMatrixPrinters_.empty()) index = 1;
  // Labels never go to PDF: a stored PDF destination shows the last entry.
  destinations_->button(std::min(index, static_cast<int>(names.size()) - 1))->setChecked(true);
  // Called by hand, because setChecked does not raise idClicked; that signal comes with a click.
  DestinationChanged();
  FillPrinterComboBox();
  if (labels && dotMatrixPrinters_.empty()) {
    // Nothing here can print labels: only the screen and a text file are
    // offered, and the dialog says why before anything is chosen.
    destinations_->button(0)->setEnabled(false);
    cbPrinters_->setEnabled(false);
    setup->setEnabled(false);
    auto* note = new QLabel(QString::fromLatin1(kNoLabelPrinterText), this);
    note->setObjectName(QStringLiteral("lblNoLabelPrinter"));
    note->setWordWrap(true);
    layout->insertWidget(layout->indexOf(destinationBox), note);
  }

  connect(destinations_, &QButtonGroup::idClicked, this, [this](int) { DestinationChanged(); });
  connect(btnBrowse_, &QPushButton::clicked, this, &TReportDialog::BrowseTextFile);
  connect(setup, &QPushButton::clicked, this, &TReportDialog::PrinterSetup);
  // The row's data holds the printer's index, since rows are filtered and sorted. This signal
  // comes from the user's choice alone, so setting the row from code does not come back here. The
  // second call shows the printer that is really current, also when the change did not succeed.
  connect(cbPrinters_, &QComboBox::activated, this, [this](int row) {
    ChangePrinterIndex(printer_, cbPrinters_->itemData(row).toInt(), true);
    SelectCurrentPrinterInComboBox();
  });
  connect(btnPrint_, &QPushButton::clicked, this, [this] { Print(); });
  connect(btnCancel_, &QPushButton::clicked, this, &TReportDialog::CancelClicked);

  // False means cancelled, and the name is then untouched. A name without a suffix gets one, so
  // Report becomes Report.Pdf, while Report.txt stays as typed.
  ChoosePdfFile = [this](std::string& pdfFileName) {
    const QString name = QFileDialog::getSaveFileName(
        this, QString(), PathToQString(pdfFileName), QStringLiteral("PDF files (*.Pdf *.PDF);;All files (*)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (name.isEmpty()) return false;
    pdfFileName = QStringToPath(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".Pdf") : name);
    return true;
  };
  // True lets the run go on. A backend that is not Qt's has no dialog: the current printer is
  // taken and collate keeps the value it came with.
  ChoosePrinter = [this](bool& collate) {
    auto* qt = dynamic_cast<TQtPrinterBackend*>(&printer_);
    if (!qt) return true;
    const bool labels = settings_.LabelsMode;
    // Each run starts from a fresh Qt printer: one that printed to a file or
    // could not start keeps what it was given.
    qt->Renew();
    // Only a starting value for the dialog; what the user leaves there is read once it is
    // accepted.
    if (!qt->CanCollate()) qt->Printer().setCollateCopies(true);
    // Printing to a file starts in the user's documents, not in the working
    // folder (a job's data folder), with the job's and the report's name.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(PathToQString(FilePlaces().DocumentsFolder));
    QPrintDialog dialog(&qt->Printer(), this);
    // Labels go raw to a dot-matrix printer, never to a file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, !labels);
    // The field is found by its object name inside Qt's dialog. When there is none by that name,
    // the dialog just opens with its own file name.
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")); file && !labels)
      file->setText(PathToQString(OfferedPdfFile(info_.ReportPDFFileName, FilePlaces(), settings_.Caption)));
    const int chosen = dialog.exec();
    // The working folder holds for the whole process, so it is put back before either outcome is
    // handled.
    QDir::setCurrent(workingFolder);
    if (chosen != QDialog::Accepted) {
      // The dialog sets the Qt printer as the user picks: a cancelled choice
      // leaves the current printer as it was.
      qt->Renew();
      return false;
    }
    // Read before the loop below, which may change the current printer and with it the QPrinter
    // asked here.
    collate = qt->Printer().collateCopies();
    const std::vector<std::string> names = printer_.PrinterNames();
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
      if (names[i] == qt->Printer().printerName().toStdString() && i != printer_.PrinterIndex()) {
        // The dialog chose another printer: it becomes the current one,
        // with what the dialog set on it.
        const int copies = qt->Printer().copyCount();
        // SelectPrinter puts a fresh QPrinter in place of the old one, so the copies are read
        // before a change of printer and set again after it.
        ChangePrinterIndex(printer_, i, true);
        printer_.SetCopies(copies);
      }
    if (labels && !IsLabelPrinter(printer_.PrinterIndex())) {
      // Refused before anything is made, and back to a printer that can.
      ShowErrorMessage(kLabelsNeedADotMatrixPrinter);
      SelectDotMatrixPrinter(printer_);
      SelectCurrentPrinterInComboBox();
      return false;
    }
    SelectCurrentPrinterInComboBox();
    return true;
  };
  Renderers = RendererForms(this);
}

// Goes by the list gathered in the constructor. That list is filled for labels only, so for an
// ordinary report the answer is false for every index.
bool TReportDialog::IsLabelPrinter(int index) const {
  return std::find(dotMatrixPrinters_.begin(), dotMatrixPrinters_.end(), index) != dotMatrixPrinters_.end();
}

// Used by Print before a run and handed to the job for use during one. The offered name is written
// to pdfFileName before the question, so it stays there even when the user cancels.
bool TReportDialog::OfferPdfWithoutPrinter(std::string& pdfFileName) {
  ShowWarningMessage(kNoPrinterText);
  pdfFileName = OfferedPdfFile(pdfFileName, FilePlaces(), settings_.Caption);
  return ChoosePdfFile(pdfFileName);
}

TReportDialog::~TReportDialog() = default;

// An empty DocumentsFolder in the context stands for the user's own documents folder, looked up on
// each call.
TReportFilePlaces TReportDialog::FilePlaces() const {
  return {context_.DataRoot, context_.ProgramFolder,
          context_.DocumentsFolder.empty() ? QStringToPath(UserDocumentsFolder()) : context_.DocumentsFolder,
          context_.JobName};
}

// Labels and reports keep separate names. The result refers into info_, so assigning to it changes
// what Print uses.
std::string& TReportDialog::TextFileName() {
  return settings_.LabelsMode ? info_.LabelsTextFileName : info_.ReportTextFileName;
}

// Changes the file for both directions: its settings are loaded now, and Print saves under the new
// name. The box is filled again because loading may have changed the current printer.
void TReportDialog::UseOwnSettingsFile(const std::string& name) {
  settings_.OwnSettings = name;
  const bool labels = settings_.LabelsMode;
  const std::string own = PrinterSettingsFilePath(context_.UserSettingsFolder, name);
  const std::string fallback = PrinterSettingsFilePath(
      context_.UserSettingsFolder, labels ? kDefaultLabelSettingsFile : kDefaultReportSettingsFile);
  if (!LoadPrinterSettings(printer_, own, fallback) && labels) SelectDotMatrixPrinter(printer_);
  FillPrinterComboBox();
}

// Sorting parts the row from the printer's index, so each row carries the index as its data. With
// Beta as printer 0 and Alpha as printer 1, row 0 shows Alpha and holds 1.
void TReportDialog::FillPrinterComboBox() {
  cbPrinters_->clear();
  const std::vector<std::string> names = printer_.PrinterNames();
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    if (!settings_.LabelsMode || IsLabelPrinter(i)) cbPrinters_->addItem(QString::fromStdString(names[i]), i);
  cbPrinters_->model()->sort(0);
  SelectCurrentPrinterInComboBox();
}

// A current printer that is not in the box, or none at all, gives row -1 and leaves the selection
// alone.
void TReportDialog::SelectCurrentPrinterInComboBox() {
  const int row = cbPrinters_->findData(printer_.PrinterIndex());
  if (row >= 0 && row != cbPrinters_->currentIndex()) cbPrinters_->setCurrentIndex(row);
}

void TReportDialog::DestinationChanged() {
  // Id 2 is the text file. The check box keeps its state while disabled, and Print stores it for
  // the other destinations too.
  const bool text = destinations_->checkedId() == 2;
  for (QWidget* w : {static_cast<QWidget*>(grpbxTextFileInfo_), static_cast<QWidget*>(edtTextFileName_),
                     static_cast<QWidget*>(btnBrowse_), static_cast<QWidget*>(cbAppendExistingTextFile_)})
    w->setEnabled(text);
}

// The name in info_ and the name shown are changed together, and a cancelled choice changes
// neither. A name without a suffix gets .Txt.
void TReportDialog::BrowseTextFile() {
  const QString name = QFileDialog::getSaveFileName(this, QString(), edtTextFileName_->text(),
                                                    QStringLiteral("Text files (*.Txt *.TXT);;All files (*)"),
                                                    nullptr, QFileDialog::DontUseNativeDialog);
  if (name.isEmpty()) return;
  const QString chosen = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".Txt") : name;
  TextFileName() = QStringToPath(chosen);
  edtTextFileName_->setText(chosen);
  edtTextFileName_->setCursorPosition(0);
}

// The dialog works on the QPrinter itself, so nothing has to be copied back when it is accepted.
// With any other backend the button does nothing.
void TReportDialog::PrinterSetup() {
  auto* qt = dynamic_cast<TQtPrinterBackend*>(&printer_);
  if (!qt) return;
  QPageSetupDialog dialog(&qt->Printer(), this);
  if (dialog.exec() == QDialog::Accepted) SelectCurrentPrinterInComboBox();
}

void TReportDialog::AddOwnOptions(QWidget* options) {
  // The last entry of the dialog's layout is the row of Print and Cancel.
  auto* box = static_cast<QVBoxLayout*>(layout());
  // Inserting at the index of the button row pushes that row down by one. With the buttons at
  // index 5, the new widget takes 5 and they move to 6, so several calls keep their order.
  box->insertWidget(box->count() - 1, options);
}

// During a run the dialog must stay, because Print is still at work beneath the events that
// brought this click. The print file is told to stop, and Print itself ends the run. Otherwise
// ConfirmCancel, when set, can keep the dialog open.
void TReportDialog::CancelClicked() {
  if (printingInProgress_) {
    if (runningFile_) runningFile_->SetCancelPrinting();
    return;
  }
  if (ConfirmCancel && !ConfirmCancel()) return;
  reject();
}

// Moves the existing fields into two group boxes at the place of the old form. The widgets
// themselves are kept, so the member pointers and the texts typed so far stay valid.
void TReportDialog::GroupHeaderEntries(const QString& entriesTitle, const QString& dateTitle,
                                       const QString& dateGroupName) {
  auto* box = static_cast<QVBoxLayout*>(layout());
  // Looked up first, while the old form is still part of the layout.
  const int at = box->indexOf(headerForm_);
  auto* entries = new QGroupBox(entriesTitle, this);
  auto* entriesForm = new QFormLayout(entries);
  for (QLineEdit* edit : {eContract_, eProject_, eRemarks_}) {
    // takeRow gives up ownership of the two layout items, which is why they are deleted by hand
    // after their widgets have found a new place.
    const QFormLayout::TakeRowResult row = headerForm_->takeRow(edit);
    entriesForm->addRow(row.labelItem->widget(), row.fieldItem->widget());
    delete row.labelItem;  // the layout items, not their widgets
    delete row.fieldItem;
  }
  const QFormLayout::TakeRowResult dateRow = headerForm_->takeRow(date_);
  delete dateRow.labelItem->widget();  // the group's title names the date
  delete dateRow.labelItem;
  delete dateRow.fieldItem;
  dateGroup_ = new QGroupBox(dateTitle, this);
  dateGroup_->setObjectName(dateGroupName);
  (new QVBoxLayout(dateGroup_))->addWidget(date_);
  // removeItem only takes the form out of the layout, so the object still has to be deleted.
  // headerForm_ then points to the new form, which has no date row.
  box->removeItem(headerForm_);
  delete headerForm_;
  headerForm_ = entriesForm;
  box->insertWidget(at, entries);
  box->insertWidget(at + 1, dateGroup_);
}

// Serves both arrangements: the group box, when GroupHeaderEntries has made one, and the plain
// form row, whose label does not hide along with its field. Forms that do not hold the date give
// no label and are passed over.
void TReportDialog::SetDateRowVisible(bool visible) {
  if (dateGroup_) dateGroup_->setVisible(visible);
  date_->setVisible(visible);
  for (QFormLayout* form : findChildren<QFormLayout*>())
    if (QWidget* label = form->labelForField(date_)) label->setVisible(visible);
}

// Print handles events during a run and goes on using the dialog afterwards, so a close from those
// events is refused.
void TReportDialog::closeEvent(QCloseEvent* event) {
  if (printingInProgress_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

// Returns 1 when the user backs out before the run, else what the job's End gives. On 0 the dialog
// closes; on any other value it stays open for another try. An error leaves the dialog usable
// again and is passed on to the caller.
int TReportDialog::Print() {
  const bool labels = settings_.LabelsMode;
  info_.Contract = QStringToAnsi(eContract_->text());
  info_.Project = QStringToAnsi(eProject_->text());
  info_.RegularReportRemarks = QStringToAnsi(eRemarks_->text());
  const QDate d = date_->date();
  info_.Date =
      FormatDateWithPattern({static_cast<std::uint16_t>(d.year()), static_cast<std::uint16_t>(d.month()),
                             static_cast<std::uint16_t>(d.day())},
                            ProcessDateSettings().ShortDateFormat, ProcessDateSettings().DateSeparator);
  // A local copy, because a missing printer can turn 0 into 3 further down without moving the
  // radio buttons.
  int destination = destinations_->checkedId();
  (labels ? info_.LabelsScreenOutput : info_.ReportScreenOutput) = destination == 1;
  (labels ? info_.LabelsRedirectToTextFile : info_.ReportRedirectToTextFile) = destination == 2;
  (labels ? info_.LabelsRedirectToPDF : info_.ReportRedirectToPDF) = destination == 3;
  (labels ? info_.LabelsAppendExistingTextFile : info_.ReportAppendExistingTextFile) =
      cbAppendExistingTextFile_->isChecked();
  if (!labels) info_.TitleOnlyOnPage1 = cbFullTitleBlockOnlyOnPage1_->isChecked();
  // Runs after the widgets are copied, so the hook sees the user's entries and what it changes in
  // info_ is not overwritten by them.
  if (PrepareRun) PrepareRun(info_);

  if (BeforeChoosingDestination && !BeforeChoosingDestination()) return 1;

  bool collate = false;
  if (destination == 0 && !labels && printer_.PrinterNames().empty()) {
    // Nothing to print on: the report is offered as a PDF file instead.
    if (!OfferPdfWithoutPrinter(info_.ReportPDFFileName)) return 1;
    destination = 3;
    // The flags were set from the radio button above, so the change to PDF has to be entered by
    // hand.
    info_.ReportRedirectToPDF = true;
  } else if (destination == 3) {
    std::string& pdf = labels ? info_.LabelsPDFFileName : info_.ReportPDFFileName;
    pdf = OfferedPdfFile(pdf, FilePlaces(), settings_.Caption);
    if (!ChoosePdfFile(pdf)) return 1;
  } else if (destination == 0) {
    if (!ChoosePrinter(collate)) return 1;
  }

  // From here on there is no early return: each way out either enables the form again or closes
  // the dialog.
  DisableFormForBusyState(this, false, btnCancel_, Qt::WaitCursor);
  int result = -1;
  TPrintFile file;
  // Points to a local, so both ways out must clear it before the file is gone.
  runningFile_ = &file;
  try {
    TPrintJob job(printer_, spooler_, Renderers);
    job.OfferPdfWithoutPrinter = [this](std::string& pdf) { return OfferPdfWithoutPrinter(pdf); };
    // The PDF page also serves the screen and text file when no printer is selected, as there is
    // then no printer page to set up.
    if (destination == 3 || printer_.PrinterIndex() < 0)
      job.SetUpPdfPage(info_);
    else
      job.SetUpPrinterPage(info_, labels);
    // Saved before the report is generated, so the user's choice of printer and settings is kept
    // even when the run fails.
    const std::string own = PrinterSettingsFilePath(context_.UserSettingsFolder, settings_.OwnSettings);
    SavePrinterSettings(
        printer_, own,
        PrinterSettingsFilePath(context_.UserSettingsFolder,
                                labels ? kDefaultLabelSettingsFile : kDefaultReportSettingsFile));
    if (AfterSettingsSaved) AfterSettingsSaved();
    job.Begin(info_, collate, labels, context_.PrintoutInfoFileName, context_.AskHold);
    // Set only now that the job has begun; from the next handled event on, Cancel means stopping
    // the file, not leaving the dialog.
    printingInProgress_ = true;
    QApplication::processEvents();
    int status = generator_(file, context_.PrintFileName, info_);
    QApplication::processEvents();
    // A following generator gets the same file while it is still open, and its status replaces the
    // first one. Without one the status becomes the plain done, so End does not see the special
    // value.
    if (status == kPrintStatusDoneWithPlateReport && FollowingGenerator)
      status = FollowingGenerator(file, context_.PrintFileName, info_);
    else if (status == kPrintStatusDoneWithPlateReport)
      status = kPrintStatusDone;
    // The generator may have closed the file already. It has to be closed by now, because End is
    // given only its name.
    if (file.IsOpen()) file.Close();
    result = job.End(status, labels, info_, context_.PrintFileName);
  } catch (...) {
    AbandonPrintFile(file, context_.PrintFileName);
    printingInProgress_ = false;
    runningFile_ = nullptr;
    EnableFormAfterBusyState(this, Qt::ArrowCursor, btnPrint_);
    // Called after the form is enabled, so that the text-file fields follow the chosen destination
    // again.
    DestinationChanged();
    throw;
  }
  printingInProgress_ = false;
  runningFile_ = nullptr;
  if (result == 0) {
    accept();
  } else {
    EnableFormAfterBusyState(this, Qt::ArrowCursor, btnPrint_);
    DestinationChanged();
  }
  return result;
}

}  // namespace kv
