#pragma once
// The option dialog every report and every set of labels starts from, and
// the one sequence they all run:
//
//   created   the report's remembered printer made current (its own .Rec
//             file, else the default for reports or labels; labels then
//             look for a dot-matrix printer), the printer list, the job's
//             printout options
//   Print     the entries into the options; a PDF file or a printer chosen
//             (Cancel returns to the dialog, nothing saved); the page set
//             up; the printer settings saved (before the report is made,
//             so a cancelled run still remembers the printer); the print
//             run begun; the report's generator writes the print file; the
//             run ends by rendering it. The dialog closes when the run ended
//             well, and stays for another try after an error status.
//   Cancel    while the generator runs, cancels it; otherwise closes.
//
// With no printer installed, a report meant for the printer (from Print or
// from the preview's Print) is not sent to one: the user is warned and
// offered the report as a PDF in the documents folder. Labels offer only
// dot-matrix printers; without one, only the screen and a text file.
//
// The report's own options (types, rounding, dupe modes...) are the
// generator's business; this dialog carries the controls every report has.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/forms/print_job.h"
#include "reports/forms/report_file_places.h"
#include "reports/print_file.h"
#include "reports/printout_info.h"
#include "store/open_job.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

struct TReportDialogSettings {
  QString Caption;          // "Nested Report", ...
  std::string OwnSettings;  // "Nested.Rec", ...
  bool LabelsMode = false;  // labels: no PDF, labels' options and settings
  // The nested labels' dialog spells its text-file destination as one word.
  QString TextFileDestination = QStringLiteral("Text File");
};

// Where the run's files are.
struct TReportRunContext {
  std::string UserSettingsFolder;
  std::string DataRoot;              // the data tree: no report file is offered inside it
  std::string PrintoutInfoFileName;  // the open job's printout options
  std::string PrintFileName;         // this run's print file
  std::string ProgramFolder;         // no report file is offered inside it either
  std::string DocumentsFolder;       // where report files are offered (empty: the user's documents folder)
  std::string JobName;               // names the offered files
  // Asked right before the printout options are written (OpenJob::HoldCheck).
  JobHoldCheck AskHold;
};

// The context of a report on the open job: this user's settings, the job's
// printout options and a print file named for this run and the job.
TReportRunContext OpenJobReportContext(OpenJob& openJob);

// Writes the print file (opening it with OpenPrintFile) and returns the
// generator status (9 cancelled, 10 done, 11 done with the plate report to
// follow; anything else an error).
using TReportGenerator =
    std::function<int(TPrintFile& file, const std::string& printFileName, const TPrintoutInfo& info)>;

class TReportDialog final : public QDialog {
  Q_OBJECT
 public:
  TReportDialog(TReportDialogSettings settings, TReportRunContext context, TPrinterBackend& printer,
                TRawSpooler& spooler, TReportGenerator generator, QWidget* parent = nullptr);
  ~TReportDialog() override;

  // btnPrint; the result of the run's End (0 closes the dialog), or 1 when
  // the user cancelled a file or printer choice.
  int Print();
  TPrintoutInfo& Info() { return info_; }
  bool PrintingInProgress() const { return printingInProgress_; }

  // Seams: choosing the PDF file and the printer (Qt's dialogs by default)
  // and the renderers of the run (the renderer forms by default).
  std::function<bool(std::string& pdfFileName)> ChoosePdfFile;
  std::function<bool(bool& collate)> ChoosePrinter;
  TRenderers Renderers;
  // The plate-nesting report that follows a nested report with status 11.
  TReportGenerator FollowingGenerator;
  // The report's own options: shown above Print and Cancel. PrepareRun is
  // called at Print once the common entries are in the options and before a
  // file or printer is chosen: it puts the report's own options in and does
  // what the report needs done first.
  void AddOwnOptions(QWidget* options);
  std::function<void(TPrintoutInfo& info)> PrepareRun;

  // A report's own options go here, above the Print and Cancel buttons.
  QVBoxLayout* OptionsLayout() { return options_; }
  QCheckBox* TitleBlockBox() { return cbFullTitleBlockOnlyOnPage1_; }
  // The common entries a report may fill and read in its own way (the
  // shipping ticket keeps remarks and a date of its own).
  QLineEdit* RemarksBox() { return eRemarks_; }
  QDateEdit* DateBox() { return date_; }
  void SetDateRowVisible(bool visible);
  // Puts contract, project and remarks in a group box of their own and the
  // date in another, named dateGroupName (the shipping ticket's layout).
  void GroupHeaderEntries(const QString& entriesTitle, const QString& dateTitle,
                          const QString& dateGroupName);
  // Cancel while nothing prints: false keeps the dialog open.
  std::function<bool()> ConfirmCancel;
  // Called by Print once the common entries are in the options, before a
  // file or printer is chosen; false returns to the dialog (as 1).
  std::function<bool()> BeforeChoosingDestination;
  // Called by Print once the printer settings are saved, before the run.
  std::function<void()> AfterSettingsSaved;
  // A report whose printer settings file depends on its options: the file
  // becomes the report's own and its printer current.
  void UseOwnSettingsFile(const std::string& name);
  const std::string& OwnSettingsFile() const { return settings_.OwnSettings; }
  TPrinterBackend& Printer() { return printer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The warning that no printer is installed, then the report's PDF file
  // offered in the user's documents; false when the user cancels.
  bool OfferPdfWithoutPrinter(std::string& pdfFileName);
  bool IsLabelPrinter(int index) const;
  void FillPrinterComboBox();
  void SelectCurrentPrinterInComboBox();
  void DestinationChanged();
  void BrowseTextFile();
  void PrinterSetup();
  void CancelClicked();
  std::string& TextFileName();
  TReportFilePlaces FilePlaces() const;

  TReportDialogSettings settings_;
  TReportRunContext context_;
  TPrinterBackend& printer_;
  TRawSpooler& spooler_;
  TReportGenerator generator_;
  TPrintoutInfo info_;
  bool printingInProgress_ = false;
  // Labels: the printers that can take them.
  std::vector<int> dotMatrixPrinters_;
  TPrintFile* runningFile_ = nullptr;

  QComboBox* cbPrinters_;
  QButtonGroup* destinations_;
  QGroupBox* grpbxTextFileInfo_;
  QLineEdit* edtTextFileName_;
  QPushButton* btnBrowse_;
  QCheckBox* cbAppendExistingTextFile_;
  QLineEdit* eContract_;
  QLineEdit* eProject_;
  QLineEdit* eRemarks_;
  QDateEdit* date_;
  QFormLayout* headerForm_;
  QGroupBox* dateGroup_ = nullptr;
  QCheckBox* cbFullTitleBlockOnlyOnPage1_;
  QPushButton* btnPrint_;
  QPushButton* btnCancel_;
  QVBoxLayout* options_;
};

}  // namespace kv
