// A print run from the page set-up to the rendering: copies and collation,
// the destinations, status handling, labels and the dot-matrix rule, and the
// report dialog's sequence (settings saved before the report is made).
#include "reports/forms/print_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include "fake_printer_backend.h"
#include "files/file_folder_ops.h"
#include "reports/forms/font_selection_form.h"
#include "reports/forms/pdf_renderer.h"
#include "reports/forms/preview_form.h"
#include "reports/forms/printer_renderer.h"
#include "reports/forms/render_forms.h"
#include "reports/forms/report_dialog.h"
#include "reports/forms/report_fonts.h"
#include "reports/preview_document.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "reports/printer_control.h"
#include "reports/text_file_renderer.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

// A renderer form that fails makes the Print button's click throw below;
// the exception unwinds through Qt, which leaves its copy of the mouse
// event's points behind. Whole allocation stacks let scripts/lsan.supp
// name Qt's event constructor for that block instead of every QString's
// and QList's allocation, ours included (quick unwinding stops in Qt).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace kv {
namespace {

// Keeps what would go to the raw queue in memory. A document starts at OpenRawPrinter, and
// WriteRaw adds to the newest one, so a write needs an open before it. The number of documents is
// therefore the number of opens, which is how the label copies are counted below.
class FakeSpooler : public TRawSpooler {
 public:
  int OpenRawPrinter(const std::string& queue, const std::string&) override {
    // One entry goes into each vector per open, so documents[i] was sent to queues[i].
    documents.emplace_back();
    queues.push_back(queue);
    // Zero lets the caller go on to write, as the label run below shows.
    return 0;
  }
  void WriteRaw(std::string_view bytes) override { documents.back().append(bytes); }
  void CloseRawPrinter() override {}
  std::vector<std::string> documents;
  std::vector<std::string> queues;
};

// The renderers of the run without their forms: what each was asked to do.
struct RecordedRenderers {
  std::vector<std::string> calls;
  // What the preview reports back: true stands for a user who pressed Print there, and the job
  // then sends the same file on to a second renderer.
  bool previewPrints = false;
  // The lambdas hold this, so the recorder must outlive every TRenderers it makes and must not be
  // moved meanwhile. As a fixture member it outlives the jobs and dialogs of a test body.
  TRenderers Make() {
    TRenderers r;
    r.Preview = [this](TPrintJob&, const std::string&, bool) {
      calls.push_back("preview");
      return previewPrints;
    };
    r.Printer = [this](TPrintJob& job, const std::string& file, bool labels, double maxWidth) {
      calls.push_back(labels ? "labels" : "printer");
      // The flag is handed on as the renderer's stop signal, so a value left from an earlier run
      // has to be cleared before drawing starts.
      job.PrintingAborted = false;
      if (labels) {
        // The copies are multiplied because they sit in one of two places: with the printer (3
        // copies, drawn once) or in the job's loop (1 copy, looped 3 times). Either way the raw
        // queue gets 3.
        RenderLabelsToRawPrinter(file, job.Spooler(), job.Printer().CurrentPrinterName(), "",
                                 job.Printer().Copies() * job.CopiesToLoop(), job.PrintingAborted);
        return;
      }
      // Only the looped sets are passed here, since the printer makes its own copies. The false
      // leaves the renderer's page check on, so it also breaks pages that the file's own codes do
      // not.
      RenderToPrinter(file, job.Printer(), job.Offsets(), job.CopiesToLoop(), maxWidth, false,
                      job.PrintingAborted);
    };
    // Neither the job nor its stop flag is used: the file is converted in one go.
    r.TextFile = [this](TPrintJob&, const std::string& file, const std::string& out, bool append) {
      calls.push_back("text");
      WriteTextFile(file, out, append);
    };
    r.Pdf = [this](TPrintJob& job, const std::string& file, const std::string& pdf, double maxWidth) {
      calls.push_back("pdf");
      job.PrintingAborted = false;
      RenderPrintFileToPdf(file, pdf, job.PdfPage(), maxWidth, job.PrintingAborted);
    };
    return r;
  }
};

// A portrait page printer. Collation is the one property that varies, as it decides whether the
// job must loop the copies itself.
test::FakePrinter Laser(bool canCollate) {
  test::FakePrinter p;
  p.Name = "Office_Laser";
  p.Settings.Orientation = 1;
  p.Settings.ColorSetting = 1;
  p.CanCollate = canCollate;
  return p;
}

// Runs a job against fake devices but with real files. The folder is declared before the printer
// and the print file name because both are built from it, and members are initialised in order of
// declaration.
class PrintJobTest : public ::testing::Test {
 protected:
  // Index 0 is a page printer that cannot collate and index 1 is the dot-matrix one; tests that
  // switch printers rely on these positions.
  PrintJobTest() : printer({Laser(false), {"Epson_LQ-590"}}, folder / "printed.pdf") {
    info.NormalWidthCharsPerLine = 90;
    info.LinesPerInch = 6;
    info.FontFace = "Courier New";
    info.MaxUsablePageWidthInches = 10;
  }
  // A finished print file of two pages.
  void WriteReport() {
    TPrintFile f;
    OpenPrintFile(f, printFile, false, info, false);
    for (int i = 0; i < 30; ++i) WriteLineToPrintFile(f, "LINE " + std::to_string(i));
    f.LineNumber = 31;
    FinishPrintPage(f, info);
    WriteLineToPrintFile(f, "LAST");
    // The file must be closed before the job ends, because the renderers open it again by name.
    f.Close();
  }
  // Takes one job through its required order: the page set-up measures into info, Begin settles
  // the copies, the report is written with those measures, and End renders or drops it. The result
  // is End's: 0 for done or cancelled, -1 for an error status.
  int Run(int status, bool collate, bool labels = false) {
    TPrintJob job(printer, spooler, renderers.Make());
    job.SetUpPrinterPage(info, labels);
    job.Begin(info, collate, labels, "", {});
    // Any other status leaves no print file behind, as a report that stopped early would.
    if (status == kPrintStatusDone) WriteReport();
    // Saved in the fixture because the job is gone when this returns.
    copiesToLoop = job.CopiesToLoop();
    return job.End(status, labels, info, printFile);
  }
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  test::FakePrinterBackend printer;
  FakeSpooler spooler;
  RecordedRenderers renderers;
  TPrintoutInfo info;
  std::string printFile = folder / "1234_PrntData._0001";
  int copiesToLoop = 0;
};

TEST_F(PrintJobTest, TwoCollatedCopiesOnAPrinterThatCannotCollateAreDrawnTwice) {
  // Set on the device itself, so it leaves no event: the log checked below starts with the job's
  // own change to 1.
  printer.Device().SetCopies(2);
  EXPECT_EQ(Run(kPrintStatusDone, true), 0);
  EXPECT_EQ(copiesToLoop, 2);
  // The job takes the printer down to 1 copy and draws the two-page file twice. Four pages have
  // three breaks between them, and the user's 2 copies are put back only after the document has
  // ended.
  EXPECT_EQ(printer.events, (std::vector<std::string>{"copies 1", "begin with 1 copies", "new page",
                                                      "new page", "new page", "end", "copies 2"}));
  EXPECT_EQ(printer.Copies(), 2);
  // End removes the print file once it is rendered.
  EXPECT_FALSE(FileExists(printFile).Present());
  EXPECT_EQ(printer.title, "Morvane Oru");
}

TEST_F(PrintJobTest, CopiesThePrinterMakesItselfAreDrawnOnce) {
  struct Case {
    const char* what;
    bool canCollate, collate;
    std::int32_t collation;  // what the printer was told
  };
  // With no collation asked, or with a printer that collates, the printer can be left to make both
  // copies.
  for (const Case& c :
       {Case{"uncollated", false, false, -1}, Case{"collated by the printer", true, true, 1}}) {
    // Replacing the whole printer also drops the settings the previous case left on it, so the
    // copies have to be set again afterwards.
    printer.Device().Printer(0) = Laser(c.canCollate);
    printer.events.clear();
    printer.Device().SetCopies(2);
    EXPECT_EQ(Run(kPrintStatusDone, c.collate), 0) << c.what;
    EXPECT_EQ(copiesToLoop, 1) << c.what;
    // Two pages drawn once need a single break; the 2 copies travel with the document instead of
    // being looped.
    EXPECT_EQ(printer.events, (std::vector<std::string>{"begin with 2 copies", "new page", "end"})) << c.what;
    // The -1 stands for a collation that was never set: an uncollated run leaves the printer's
    // setting alone.
    EXPECT_EQ(printer.DeviceMode().Collation.value_or(-1), c.collation) << c.what;
  }
}

TEST_F(PrintJobTest, StatusesOtherThanDoneRenderNothing) {
  // A cancelled run counts as a normal end and says nothing, so it is run before any answer is
  // scripted.
  EXPECT_EQ(Run(kPrintStatusCancelled, false), 0);
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  // 3 is neither done nor cancelled, so it takes the error path: one message and -1.
  EXPECT_EQ(Run(3, false), -1);
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The printing routine has terminated with an error status."});
  EXPECT_TRUE(renderers.calls.empty());
  // Begin ran both times, yet no document was started: that waits until there is something to
  // render.
  EXPECT_TRUE(printer.events.empty());
}

TEST_F(PrintJobTest, EachDestinationGetsTheFileAndThePreviewCanSendItOn) {
  info.ReportScreenOutput = true;
  // The preview's true makes the job go on to the printer with the same file, hence two calls from
  // one run. It stays set for the text run, where no preview is asked for and it has no effect.
  renderers.previewPrints = true;
  EXPECT_EQ(Run(kPrintStatusDone, false), 0);
  info.ReportScreenOutput = false;
  info.ReportRedirectToTextFile = true;
  info.ReportTextFileName = folder / "Printout.Txt";
  EXPECT_EQ(Run(kPrintStatusDone, false), 0);
  EXPECT_EQ(renderers.calls, (std::vector<std::string>{"preview", "printer", "text"}));
  // The text file has plain lines with CR LF ends, and the codes at the start of the print file do
  // not appear in it.
  EXPECT_EQ(test::ReadFileBytes(info.ReportTextFileName).substr(0, 8), "LINE 0\r\n");

  info.ReportRedirectToTextFile = false;
  info.ReportRedirectToPDF = true;
  info.ReportPDFFileName = folder / "Oru.Pdf";
  // Built by hand because Run sets up a printer page, while a PDF has its own page and measures.
  TPrintJob job(printer, spooler, renderers.Make());
  job.SetUpPdfPage(info);
  job.Begin(info, false, false, "", {});
  // At 200 dots an inch, 6 lines an inch give 33.3, cut to 33; 2083 / 33 is 63.1, so 63 whole
  // lines fit.
  EXPECT_EQ(info.LinesPerPage, 63);  // 2083 pixels of page at 33 a line
  EXPECT_EQ(info.DoubleWidthCharsPerLine, 70);
  WriteReport();
  EXPECT_EQ(job.End(kPrintStatusDone, false, info, printFile), 0);
  EXPECT_TRUE(FileExists(info.ReportPDFFileName).Present());
  // A PDF is drawn once, whatever the copies.
  EXPECT_EQ(job.CopiesToLoop(), 1);
}

TEST_F(PrintJobTest, LabelsGoRawToADotMatrixPrinterOnly) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  // The page printer is current here. The user is told, nothing is sent, and the run still ends
  // with 0 and its print file removed.
  EXPECT_EQ(Run(kPrintStatusDone, false, true), 0);
  EXPECT_EQ(messages.Texts()[0].substr(0, 40), "The labels cannot be printed, as a dot-m");
  EXPECT_TRUE(spooler.documents.empty());
  EXPECT_FALSE(FileExists(printFile).Present());

  // Moves to the dot-matrix printer, the second one in the fixture's list.
  ChangePrinterIndex(printer, 1, false);
  printer.Device().SetCopies(3);
  messages.Answer(MessageButton::Ok);
  // The message now asks the user to line up the labels, and it has to be answered before the raw
  // documents are sent.
  EXPECT_EQ(Run(kPrintStatusDone, true, true), 0);
  EXPECT_EQ(messages.Texts()[1].substr(0, 45), "Please make sure that the top of the first la");
  // Three copies make three separate raw documents. The assert stops the test here because the
  // next lines index into them.
  ASSERT_EQ(spooler.documents.size(), 3u);
  EXPECT_EQ(spooler.queues[0], "Epson_LQ-590");
  // The last six bytes are the four letters and the line end, which on the raw path is LF before
  // CR.
  EXPECT_EQ(spooler.documents[0].substr(spooler.documents[0].size() - 6), "LAST\n\r");
  // Labels never print through the page document.
  EXPECT_EQ(std::count(printer.events.begin(), printer.events.end(), "end"), 0);
}

TEST_F(PrintJobTest, AWideReportOnAPortraitPrinterIsOfferedLandscapeUntilAnswered) {
  info.NormalWidthCharsPerLine = 180;
  test::ScriptedUserMessages messages;
  // Cancel is not taken as an answer: the question comes again and only Yes settles it, which
  // makes two messages.
  messages.Answer(MessageButton::Cancel).Answer(MessageButton::Yes);
  TPrintJob job(printer, spooler, renderers.Make());
  job.SetUpPrinterPage(info, false);
  EXPECT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(CurrentOrientation(printer), 2);
  // Measured again for the sideways sheet.
  EXPECT_EQ(info.PrinterPageWidthMinusMargins, 3300 - 150 - 83 - 26);
}

// The report dialog's sequence with a generator that writes a short report.
class ReportDialogTest : public PrintJobTest {
 protected:
  ReportDialogTest() {
    // mkdir makes one level at a time, so Data has to come before Data/Data_0001.
    for (const char* name : {"Data", "Data/Data_0001", "Documents", "Settings"})
      mkdir((folder / name).c_str(), 0755);
    context.UserSettingsFolder = folder / "Settings";
    context.DataRoot = folder / "Data";
    context.PrintoutInfoFileName = folder / "Data/Data_0001/PrntInfo._0001";
    context.PrintFileName = printFile;
    context.DocumentsFolder = folder / "Documents";
    context.JobName = "CANOPY";
  }
  // The job's stored options: the system's defaults, with a destination.
  void StoreOptions(const std::function<void(TPrintoutInfo&)>& change) {
    TPrintoutInfo stored;
    // Starting from the defaults keeps every option valid while change alters only what the case
    // is about. The dialog takes the file in when it is constructed, so this has to run before
    // that.
    SetPrintoutInfoDefaults(context.DataRoot, stored, true, false);
    change(stored);
    WritePrintoutInfoFile(stored, context.PrintoutInfoFileName);
  }
  // Static, so that its address can serve as the dialog's generator. It writes to the name it is
  // given and closes the file before returning, since rendering follows at once.
  static int WriteShortReport(TPrintFile& f, const std::string& name, const TPrintoutInfo& run) {
    OpenPrintFile(f, name, false, run, false);
    WriteLineToPrintFile(f, "REPORT");
    f.Close();
    return kPrintStatusDone;
  }
  static QRadioButton* PdfDestination(const TReportDialog& dialog) {
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
      if (button->text() == QStringLiteral("PDF")) return button;
    // This records the failure without ending the test, so a value must still be returned.
    ADD_FAILURE() << "no PDF destination";
    return nullptr;
  }
  TReportRunContext context;
};

TEST_F(ReportDialogTest, SavesThePrinterBeforeTheReportIsMadeAndClosesWhenDone) {
  bool settingsSavedFirst = false;
  auto generator = [&](TPrintFile& f, const std::string& name, const TPrintoutInfo& run) {
    // Looked up inside the generator, because only there is the moment known: once Print has
    // returned, the files would exist whichever order was used.
    settingsSavedFirst = FileExists(folder / "Settings/Nested.Rec").Present() &&
                         FileExists(folder / "Settings/DefReprt.Rec").Present();
    OpenPrintFile(f, name, false, run, false);
    WriteLineToPrintFile(f, "REPORT " + run.Contract);
    f.Close();
    return kPrintStatusDone;
  };
  TReportDialog dialog({QStringLiteral("Nested Report"), "Nested.Rec", false}, context, printer, spooler,
                       generator);
  dialog.Renderers = renderers.Make();
  // The comma sets collate to false and then returns true, meaning the user accepted the printer.
  dialog.ChoosePrinter = [](bool& collate) { return collate = false, true; };
  // Print gives 0 when the run went through and 1 when the user backed out of a choice before it
  // started.
  EXPECT_EQ(dialog.Print(), 0);
  EXPECT_TRUE(settingsSavedFirst);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(renderers.calls, std::vector<std::string>{"printer"});
  EXPECT_TRUE(FileExists(context.PrintoutInfoFileName).Present());
}

TEST_F(ReportDialogTest, ACancelledFileChoiceSavesNothingAndACancelledRunStillRemembersThePrinter) {
  TPrintoutInfo stored;
  SetPrintoutInfoDefaults(context.DataRoot, stored, true, false);
  stored.ReportRedirectToPDF = true;
  WritePrintoutInfoFile(stored, context.PrintoutInfoFileName);
  int generated = 0;
  auto generator = [&](TPrintFile&, const std::string&, const TPrintoutInfo&) {
    ++generated;
    return kPrintStatusCancelled;
  };
  TReportDialog dialog({QStringLiteral("Nested Report"), "Nested.Rec", false}, context, printer, spooler,
                       generator);
  dialog.Renderers = renderers.Make();
  dialog.ChoosePdfFile = [](std::string&) { return false; };
  // The file is chosen before anything else happens, so backing out leaves the settings unwritten
  // and the generator uncalled.
  EXPECT_EQ(dialog.Print(), 1);
  EXPECT_FALSE(FileExists(folder / "Settings/Nested.Rec").Present());
  EXPECT_EQ(generated, 0);

  dialog.ChoosePdfFile = [&](std::string& name) { return name = folder / "x.pdf", true; };
  // The same dialog can be used again. This time the generator cancels: the settings were already
  // saved by then, but no renderer is called.
  EXPECT_EQ(dialog.Print(), 0);
  EXPECT_EQ(generated, 1);
  EXPECT_TRUE(FileExists(folder / "Settings/Nested.Rec").Present());
  EXPECT_TRUE(renderers.calls.empty());
}

TEST_F(ReportDialogTest, FilesAreOfferedInTheDocumentsFolderAndWithoutAPrinterAsPdfFirst) {
  StoreOptions([](TPrintoutInfo&) {});
  // An empty printer list is what moves the dialog from the stored printer destination to PDF.
  test::FakePrinterBackend none({}, folder / "printed.pdf");
  TReportDialog dialog({QStringLiteral("Nested Report"), "Nested.Rec", false}, context, none, spooler,
                       &ReportDialogTest::WriteShortReport);
  dialog.Renderers = renderers.Make();
  EXPECT_TRUE(PdfDestination(dialog)->isChecked());
  // The offered name is the documents folder, the job name, a dash and the report title; only the
  // extension differs between text and PDF.
  EXPECT_EQ(dialog.Info().ReportTextFileName, folder / "Documents/CANOPY - Nested Report.Txt");
  std::string offered;
  // Notes the proposed name and accepts it unchanged.
  dialog.ChoosePdfFile = [&](std::string& name) { return offered = name, true; };
  EXPECT_EQ(dialog.Print(), 0);
  EXPECT_EQ(offered, folder / "Documents/CANOPY - Nested Report.Pdf");
  EXPECT_TRUE(FileExists(offered).Present());

  // A printer installed: the stored printer destination stands.
  StoreOptions([](TPrintoutInfo&) {});
  TReportDialog withPrinter({QStringLiteral("Nested Report"), "Nested.Rec", false}, context, printer, spooler,
                            &ReportDialogTest::WriteShortReport);
  EXPECT_FALSE(PdfDestination(withPrinter)->isChecked());
}

// A renderer form that fails: the user reads the real error, not Qt's
// "std::exception"; the print file is gone and the dialog stays for another
// try.
TEST_F(ReportDialogTest, ARendererFormThatFailsSaysWhyAndLeavesNoPrintFile) {
  // The folder "gone" is never made, so the document's output file cannot be created and starting
  // it fails.
  test::FakePrinterBackend broken({Laser(false)}, folder / "gone/printed.pdf");
  const std::string textFile = folder / "Reports/out.Txt";
  const std::string pdfFile = folder / "gone/out.Pdf";
  struct Case {
    const char* what;
    std::function<void(TPrintoutInfo&)> destination;
    std::string message;  // the start of what the user reads
    std::string names;    // and what it names
  };
  const std::vector<Case> cases = {
      {"printer", [](TPrintoutInfo&) {}, "The printer could not start the document.", ""},
      {"text file",
       [&](TPrintoutInfo& i) { i.ReportRedirectToTextFile = true, i.ReportTextFileName = textFile; },
       "The following file could not be opened with Rewrite: ", textFile},
      {"PDF", [](TPrintoutInfo& i) { i.ReportRedirectToPDF = true; },
       "The PDF file " + pdfFile + " could not be created.", pdfFile},
  };
  for (const Case& c : cases) {
    // Made anew for each case because the folder is removed again further down, once the dialog
    // exists.
    mkdir((folder / "Reports").c_str(), 0755);
    StoreOptions(c.destination);
    TReportDialog dialog({QStringLiteral("Nested Report"), "Nested.Rec", false}, context, broken, spooler,
                         &ReportDialogTest::WriteShortReport);
    // The real forms are used here, not the recorder, as their way of passing on a failure is what
    // is checked.
    dialog.Renderers = RendererForms(&dialog, 0);
    dialog.ChoosePrinter = [](bool& collate) { return collate = false, true; };
    dialog.ChoosePdfFile = [&](std::string& name) { return name = pdfFile, true; };
    // The text file's folder goes after the dialog took it as the user's.
    rmdir((folder / "Reports").c_str());
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Ok);
    // Shown first, because the dialog must be seen to stay open after the failure.
    dialog.show();
    auto* print = dialog.findChild<QPushButton*>(QStringLiteral("btnPrint"));
    // A click goes through the button's own handler, which turns the failure into a message; a
    // direct call to Print would bypass that.
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(messages.Texts().size(), 1u) << c.what;
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error) << c.what;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // check.
    EXPECT_EQ(messages.Texts()[0].rfind(c.message, 0), 0u) << c.what << ": " << messages.Texts()[0];
    EXPECT_NE(messages.Texts()[0].find(c.names), std::string::npos) << c.what << ": " << messages.Texts()[0];
    EXPECT_FALSE(FileExists(printFile).Present()) << c.what;
    EXPECT_FALSE(dialog.PrintingInProgress()) << c.what;
    EXPECT_TRUE(dialog.isVisible()) << c.what;
    EXPECT_TRUE(print->isEnabled()) << c.what;
  }
}

TEST_F(PrintJobTest, ARendererFormKeepsWhatFailedAndIsNotLeftRunning) {
  WriteReport();
  test::FakePrinterBackend broken({Laser(false)}, folder / "gone/printed.pdf");
  // No renderers are given, because the forms are run directly and the job only supplies the
  // printer and the page.
  TPrintJob job(broken, spooler, {});
  job.SetUpPdfPage(info);
  std::vector<std::string> opened;
  TfrmRenderPseudoCodeFileToPrinter toPrinter(job, printFile, false, 10, nullptr);
  TfrmRenderDataToTextFile toText(printFile, folder / "gone/out.Txt", false, nullptr);
  TfrmRenderPseudoCodeFileToPdf toPdf(
      job, printFile, folder / "gone/out.Pdf", 10, [&](const std::string& pdf) { opened.push_back(pdf); },
      nullptr);
  for (TRenderFormBase* form : std::initializer_list<TRenderFormBase*>{&toPrinter, &toText, &toPdf}) {
    // Run does not throw: it keeps the error text in Failure and stops running. The caller gets
    // the exception later, from RaiseFailure.
    form->Run();
    EXPECT_FALSE(form->Running()) << form->windowTitle().toStdString();
    EXPECT_FALSE(form->Failure().empty()) << form->windowTitle().toStdString();
    EXPECT_EQ(form->Failure().find("std::exception"), std::string::npos) << form->Failure();
    EXPECT_THROW(form->RaiseFailure(), KvError);
  }
  // The callback that shows a PDF is called only after a good one, so the failed form must not
  // have reached it.
  EXPECT_TRUE(opened.empty());

  // A good PDF clears the failure and is shown.
  TfrmRenderPseudoCodeFileToPdf good(
      job, printFile, folder / "out.Pdf", 10, [&](const std::string& pdf) { opened.push_back(pdf); },
      nullptr);
  good.Run();
  EXPECT_TRUE(good.Failure().empty());
  EXPECT_EQ(opened, std::vector<std::string>{folder / "out.Pdf"});
}

QRadioButton* DestinationButton(const TReportDialog& dialog, const QString& text) {
  for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
    if (button->text() == text) return button;
  ADD_FAILURE() << "no destination " << text.toStdString();
  return nullptr;
}

// No printer installed: neither the dialog's Printer nor the preview's
// Print sends the report to a printer that is not there. The user is warned
// and offered the report's PDF in the documents folder; a cancelled offer
// starts nothing.
TEST_F(ReportDialogTest, WithoutAPrinterPrintingWarnsAndOffersTheReportAsAPdfInTheDocuments) {
  test::FakePrinterBackend none({}, folder / "printed.pdf");
  const std::string offeredName = folder / "Documents/CANOPY - Sorted Report.Pdf";
  struct Case {
    const char* what;
    QString destination;
    std::vector<std::string> calls;
  };
  // The second case reaches the printer by way of the preview, so its PDF call comes after a
  // preview call.
  for (const Case& c : {Case{"printer", QStringLiteral("Printer"), {"pdf"}},
                        Case{"the preview's print", QStringLiteral("Screen"), {"preview", "pdf"}}}) {
    StoreOptions([](TPrintoutInfo&) {});
    renderers.calls.clear();
    renderers.previewPrints = true;
    // Without this the PDF of the first case would satisfy the check of the second.
    DeleteFileIfPresent(offeredName, false);
    TReportDialog dialog({QStringLiteral("Sorted Report"), "Sorted.Rec", false}, context, none, spooler,
                         &ReportDialogTest::WriteShortReport);
    dialog.Renderers = renderers.Make();
    DestinationButton(dialog, c.destination)->click();
    std::vector<std::string> offered;
    bool take = false;
    // Every offer is noted, and the answer is take's value at that moment, so the same callback
    // first refuses and later accepts.
    dialog.ChoosePdfFile = [&](std::string& name) { return offered.push_back(name), take; };
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Ok);
    // Only the printer case tries the refusal first, so it warns twice and needs a second scripted
    // answer.
    if (c.destination == QStringLiteral("Printer")) {
      messages.Answer(MessageButton::Ok);
      // A refused offer ends the run before the report: no renderer called, no settings saved and
      // the dialog not closed.
      EXPECT_EQ(dialog.Print(), 1) << c.what;  // the offer cancelled
      EXPECT_TRUE(renderers.calls.empty()) << c.what;
      EXPECT_FALSE(FileExists(folder / "Settings/Sorted.Rec").Present()) << c.what;
      EXPECT_EQ(dialog.result(), 0) << c.what;
    }
    take = true;
    EXPECT_EQ(dialog.Print(), 0) << c.what;
    EXPECT_EQ(renderers.calls, c.calls) << c.what;
    ASSERT_FALSE(messages.Shown().empty()) << c.what;
    for (const MessageRequest& shown : messages.Shown()) {
      EXPECT_EQ(shown.kind, MessageKind::Warning) << c.what;
      EXPECT_EQ(shown.text.rfind("No printer is installed", 0), 0u) << c.what << ": " << shown.text;
    }
    EXPECT_EQ(offered.back(), offeredName) << c.what;
    EXPECT_TRUE(FileExists(offeredName).Present()) << c.what;
    EXPECT_FALSE(FileExists(printFile).Present()) << c.what;
  }
}

// Labels print on a dot-matrix printer only: the dialog offers no other
// printer, and with none installed only the screen and a text file, and
// says so before anything is chosen.
TEST_F(ReportDialogTest, LabelsOfferOnlyDotMatrixPrintersAndWithoutOneTheScreenOrATextFile) {
  StoreOptions([](TPrintoutInfo&) {});
  // Pins the starting printer, so that the 1 found below is known to come from the dialog.
  ASSERT_EQ(printer.PrinterIndex(), 0);
  TReportDialog withOne({QStringLiteral("Sorted Labels"), "Labels.Rec", true}, context, printer, spooler,
                        &ReportDialogTest::WriteShortReport);
  auto* printers = withOne.findChild<QComboBox*>(QStringLiteral("cbPrinters"));
  ASSERT_EQ(printers->count(), 1);
  EXPECT_EQ(printers->itemText(0), QStringLiteral("Epson_LQ-590"));
  // The only row of the list is printer 1, not 0: with the page printer left out, a row number is
  // no printer index.
  EXPECT_EQ(printer.PrinterIndex(), 1);
  EXPECT_TRUE(DestinationButton(withOne, QStringLiteral("Printer"))->isChecked());
  EXPECT_EQ(withOne.findChild<QLabel*>(QStringLiteral("lblNoLabelPrinter")), nullptr);

  // Page printers only, and no printer at all.
  for (std::vector<test::FakePrinter> installed :
       {std::vector<test::FakePrinter>{Laser(false), {"GenericText"}}, std::vector<test::FakePrinter>{}}) {
    // GenericText counts as a page printer too, so both lists leave labels without a device.
    test::FakePrinterBackend backend(installed, folder / "printed.pdf");
    StoreOptions([](TPrintoutInfo&) {});
    TReportDialog dialog({QStringLiteral("Sorted Labels"), "Labels.Rec", true}, context, backend, spooler,
                         &ReportDialogTest::WriteShortReport);
    QRadioButton* toPrinter = DestinationButton(dialog, QStringLiteral("Printer"));
    EXPECT_FALSE(toPrinter->isEnabled());
    EXPECT_TRUE(DestinationButton(dialog, QStringLiteral("Screen"))->isChecked());
    EXPECT_TRUE(DestinationButton(dialog, QStringLiteral("Text File"))->isEnabled());
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cbPrinters"))->count(), 0);
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("lblNoLabelPrinter"));
    // Stops here if the note is missing, since the next line reads its text.
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Labels are printed on a dot-matrix printer only")));
  }
}

TEST_F(ReportDialogTest, LabelsWithoutRememberedPrinterLookForADotMatrixPrinter) {
  // No options were stored beforehand, so the dialog has to find the printer itself. The generator
  // is only a filler, as Print is not called.
  TReportDialog dialog(
      {QStringLiteral("Nested Labels"), "Labels.Rec", true}, context, printer, spooler,
      [](TPrintFile&, const std::string&, const TPrintoutInfo&) { return kPrintStatusCancelled; });
  EXPECT_EQ(printer.PrinterIndex(), 1);
}

TEST(PreviewForm, ShowsTheReportAndSavesWhatItShows) {
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  // An underlined heading and 3000 lines: enough that the first load stops short of the end.
  std::string bytes = PseudoCode("UNDON") + "HEAD" + PseudoCode("UNDOFF") + "\r\n";
  for (int i = 0; i < 3000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  test::WriteFileBytes(folder / "p.prn", bytes);
  TfrmPreviewPrintoutText preview(folder / "p.prn", false);
  preview.LoadPreview();
  EXPECT_FALSE(preview.Loaded());
  // The codes are not shown, and Qt gives each paragraph end as a single LF.
  EXPECT_TRUE(preview.View()->toPlainText().startsWith(QStringLiteral("HEAD\nline 0\n")));
  // Saving must first load the rest, or the file would hold only the part on screen; Loaded turns
  // true as a result.
  preview.SaveAsPlainText(folder / "p.txt");
  EXPECT_TRUE(preview.Loaded());
  EXPECT_EQ(test::ReadFileBytes(folder / "p.txt").substr(0, 14), "HEAD\r\nline 0\r\n");
  // The heading and 3000 lines make 3001 blocks, so the last line end adds no empty one.
  EXPECT_EQ(preview.View()->document()->blockCount(), 3001);
  preview.SaveAsRichText(folder / "p.rtf");
  // Underlining is switched off at the start of the following line, after the heading's paragraph
  // end.
  EXPECT_NE(test::ReadFileBytes(folder / "p.rtf").find("\\ul HEAD\\par\r\n\\ulnone line 0\\par"),
            std::string::npos);
  EXPECT_TRUE(preview.PrintAction()->isEnabled());

  // Labels with nothing that can print them: no Print, also once loaded.
  TfrmPreviewPrintoutText labels(folder / "p.prn", true);
  labels.SetPrintAvailable(false);
  labels.FinishLoading();
  EXPECT_FALSE(labels.PrintAction()->isEnabled());
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(FontSelectionForm, OffersTheFixedFontsAndCourierNewAndWarnsWhenThereAreNone) {
  TfrmFontSelection form;
  // Set before the list is filled, because filling selects this face. After OK the same fields
  // carry the user's choice back.
  form.FontFace = "Liberation Mono";
  form.LinesPerInch = 6;
  form.FillFontList(ListFixedPitchFonts());
  auto* faces = form.findChild<QComboBox*>(QStringLiteral("cbFontFace"));
  EXPECT_GE(faces->findText(QStringLiteral("Courier New")), 0);
  EXPECT_EQ(faces->findText(QStringLiteral("DejaVu Sans")), -1);  // not fixed pitch
  EXPECT_EQ(faces->currentText(), QStringLiteral("Liberation Mono"));
  // Default changes only the controls' choice, Courier New at 5 lines an inch in place of the 6
  // given; it is read from the fields after OK.
  form.findChild<QPushButton*>(QStringLiteral("btnDefault"))->click();
  form.findChild<QPushButton*>(QStringLiteral("btbtnOk"))->click();
  EXPECT_EQ(form.FontFace, "Courier New");
  EXPECT_EQ(form.LinesPerInch, 5);

  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  // Filling replaces the earlier entries, and even an empty list leaves one face to choose. The
  // warning appears during this call, so its answer is scripted beforehand.
  form.FillFontList({});
  EXPECT_EQ(faces->count(), 1);
  EXPECT_EQ(messages.Texts()[0].substr(0, 40), "This application requires a fixed-pitch,");
  // Blanks around the name and its case do not matter in the lookup.
  EXPECT_TRUE(FontIsInstalled("  liberation mono "));
}

}  // namespace
}  // namespace kv
