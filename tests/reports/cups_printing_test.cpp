// Labels and a report through a real print server (a private cupsd, see
// private_print_server.h), along the program's own printer path: the print
// run, the printer form, the raw spooler for labels and Qt's print support
// for reports. What reaches each queue's file is what a printer would get.
// The server starts with no queue; each test adds the queues it needs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>

#include "files/file_folder_ops.h"
#include "private_print_server.h"
#include "reports/forms/print_job.h"
#include "reports/forms/qt_printer_backend.h"
#include "reports/forms/render_forms.h"
#include "reports/forms/report_dialog.h"
#include "reports/print_codes.h"
#include "reports/print_file.h"
#include "reports/print_writers.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

// A print that fails makes the Print button's click throw; the exception
// unwinds through Qt, which leaves its copy of the mouse event's points
// behind. Whole allocation stacks let scripts/lsan.supp name Qt's event
// constructor for that block (quick unwinding stops inside Qt).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace kv {
namespace {

// The pages pdfinfo counts in a PDF file; -1 when it cannot read one.
int PdfPages(const std::string& file) {
  QProcess pdfinfo;
  pdfinfo.start("pdfinfo", {QString::fromStdString(file)});
  if (!pdfinfo.waitForFinished(30000)) return -1;
  const QRegularExpressionMatch pages =
      QRegularExpression("^Pages:\\s+(\\d+)$", QRegularExpression::MultilineOption)
          .match(QString::fromLocal8Bit(pdfinfo.readAllStandardOutput()));
  return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// A report of three pages.
int WriteThreePages(TPrintFile& f, const std::string& name, const TPrintoutInfo& run) {
  OpenPrintFile(f, name, false, run, false);
  for (int page = 1; page <= 3; ++page) {
    for (int i = 0; i < 20; ++i) WriteLineToPrintFile(f, "PAGE " + std::to_string(page));
    if (page < 3) {
      f.LineNumber = run.LinesPerPage + 1;
      FinishPrintPage(f, run);
    }
  }
  f.Close();
  return kPrintStatusDone;
}

// Answers the next print dialog as a user would: picks an entry of its
// printer list (a queue, or "Print to File (PDF)" with a file name), then
// Print or Cancel. offered gets the file name the dialog showed first, and
// entries (when given) the entries of its printer list.
void AnswerPrintDialog(const QString& entry, const QString& file, QString& offered, bool print = true,
                       QStringList* entries = nullptr) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, entry, file, &offered, print, entries] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    offered = fileName->text();
    if (entries)
      for (int i = 0; i < printers->count(); ++i) entries->push_back(printers->itemText(i));
    printers->setCurrentIndex(printers->findText(entry));
    if (!file.isEmpty()) fileName->setText(file);
    if (print)
      dialog->accept();
    else
      dialog->reject();
  });
  timer->start(10);
}

class CupsPrintingTest : public ::testing::Test {
 protected:
  // One server for the program: Qt's print support asks for the printers
  // once, so they must be there before the first test.
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    server_ = new test::PrivatePrintServer(folder_->Path());
    queues_ = new std::map<std::string, std::string>;
  }
  static void TearDownTestSuite() {
    delete queues_;
    delete server_;
    delete folder_;
  }
  // The file the queue's jobs land in; the queue is added when first asked
  // for.
  static std::string Queue(const std::string& name) {
    auto found = queues_->find(name);
    if (found == queues_->end()) found = queues_->emplace(name, server_->AddRawQueue(name)).first;
    return found->second;
  }

  CupsPrintingTest() {
    info.NormalWidthCharsPerLine = 90;
    info.LinesPerInch = 6;
    info.FontFace = "Courier New";
    info.MaxUsablePageWidthInches = 10;
  }

  void SelectQueue(const std::string& name) {
    const std::vector<std::string> names = printer.PrinterNames();
    const auto found = std::find(names.begin(), names.end(), name);
    ASSERT_NE(found, names.end()) << name << " is not among the printers Qt sees";
    ASSERT_TRUE(printer.SelectPrinter(static_cast<int>(found - names.begin())));
  }

  // The print run as a report dialog makes it, with the program's own
  // renderer forms; write makes the print file.
  int Print(bool labels, const std::function<void()>& write) {
    TPrintJob job(printer, spooler, RendererForms(nullptr));
    job.SetUpPrinterPage(info, labels);
    job.Begin(info, false, labels, "", {});
    write();
    return job.End(kPrintStatusDone, labels, info, printFile);
  }

  static test::TempFolder* folder_;
  static test::PrivatePrintServer* server_;
  static std::map<std::string, std::string>* queues_;

  test::TempFolder work;
  test::FakeSleeper sleeper;
  TQtPrinterBackend printer;
  TCupsRawSpooler spooler;
  TPrintoutInfo info;
  std::string printFile = work / "1234_PrntData._0001";
};

test::TempFolder* CupsPrintingTest::folder_ = nullptr;
test::PrivatePrintServer* CupsPrintingTest::server_ = nullptr;
std::map<std::string, std::string>* CupsPrintingTest::queues_ = nullptr;

// First in the file: it begins before any queue is added.
TEST_F(CupsPrintingTest, APrintThatFailedLeavesTheSameDialogReadyForAFileAndForAPrinter) {
  ASSERT_TRUE(printer.PrinterNames().empty()) << "a queue was added before this test";
  TReportRunContext context;
  for (const char* name : {"Data", "Data/Data_0001", "Documents", "Settings"})
    mkdir((work / name).c_str(), 0755);
  context.UserSettingsFolder = work / "Settings";
  context.DataRoot = work / "Data";
  context.PrintoutInfoFileName = work / "Data/Data_0001/PrntInfo._0001";
  context.PrintFileName = printFile;
  context.DocumentsFolder = work / "Documents";
  context.JobName = "CANOPY";
  const std::string gone = work / "gone";
  const std::string offeredPdf = work / "Documents/CANOPY - Sorted Report.Pdf";

  // The Qt printer that could not start (no file to print to) takes one
  // afterwards.
  EXPECT_FALSE(printer.BeginDocument());
  printer.Printer().setOutputFileName(QString::fromStdString(work / "direct.pdf"));
  ASSERT_TRUE(printer.BeginDocument());
  printer.EndDocument();
  EXPECT_EQ(PdfPages(work / "direct.pdf"), 1);

  // No queue: the preview's Print offers the PDF; one that cannot be written
  // fails, and the next Print of the same dialog writes it.
  {
    TReportDialog dialog({QStringLiteral("Sorted Report"), "Sorted.Rec", false}, context, printer, spooler,
                         &WriteThreePages);
    dialog.Renderers = RendererForms(&dialog, 0);
    dialog.Renderers.Preview = [](TPrintJob&, const std::string&, bool) { return true; };
    dialog.Renderers.Pdf = [&dialog](TPrintJob& job, const std::string& file, const std::string& pdf,
                                     double maxWidth) {
      TfrmRenderPseudoCodeFileToPdf form(job, file, pdf, maxWidth, {}, &dialog);
      form.StartDelayMs = 0;
      form.exec();
      form.RaiseFailure();
    };
    for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
      if (b->text() == QStringLiteral("Screen")) b->click();
    std::vector<std::string> offered;
    std::string take = gone + "/first.Pdf";
    dialog.ChoosePdfFile = [&](std::string& name) { return offered.push_back(name), name = take, true; };
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Ok).Answer(MessageButton::Ok).Answer(MessageButton::Ok);
    dialog.show();
    auto* print = dialog.findChild<QPushButton*>(QStringLiteral("btnPrint"));
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.Texts()[1].rfind("The PDF file " + take + " could not be created.", 0), 0u)
        << messages.Texts()[1];
    EXPECT_TRUE(dialog.isVisible());
    take = work / "second.Pdf";
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(messages.Texts().size(), 3u);
    EXPECT_EQ(offered, (std::vector<std::string>{offeredPdf, offeredPdf}));
    EXPECT_EQ(PdfPages(take), 3);
    EXPECT_FALSE(dialog.isVisible());
  }

  // One queue: a Print to a file that cannot be written fails; the same
  // dialog then prints to a file and to the queue.
  const std::string queueFile = Queue("Office_Laser");
  TQtPrinterBackend withQueue;
  ASSERT_EQ(withQueue.PrinterNames(), std::vector<std::string>{"Office_Laser"});
  TReportDialog dialog({QStringLiteral("Sorted Report"), "Sorted.Rec", false}, context, withQueue, spooler,
                       &WriteThreePages);
  dialog.Renderers = RendererForms(&dialog, 0);
  for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
    if (b->text() == QStringLiteral("Printer")) b->click();
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  QString shown;
  // A file picked, then Cancel: the printer is the queue again.
  AnswerPrintDialog(QStringLiteral("Print to File (PDF)"), QString(), shown, false);
  EXPECT_EQ(dialog.Print(), 1);
  EXPECT_EQ(withQueue.Printer().outputFormat(), QPrinter::NativeFormat);
  EXPECT_EQ(withQueue.Printer().printerName(), QStringLiteral("Office_Laser"));
  mkdir(gone.c_str(), 0755);
  // The folder goes once the file is chosen.
  dialog.AfterSettingsSaved = [&] { rmdir(gone.c_str()); };
  AnswerPrintDialog(QStringLiteral("Print to File (PDF)"), QString::fromStdString(gone + "/third.pdf"),
                    shown);
  dialog.show();
  auto* print = dialog.findChild<QPushButton*>(QStringLiteral("btnPrint"));
  QTest::mouseClick(print, Qt::LeftButton);
  EXPECT_EQ(shown.toStdString(), offeredPdf);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("The printer could not start the document.", 0), 0u)
      << messages.Texts()[0];
  EXPECT_TRUE(dialog.isVisible());

  dialog.AfterSettingsSaved = nullptr;
  AnswerPrintDialog(QStringLiteral("Print to File (PDF)"), QString::fromStdString(work / "fourth.pdf"),
                    shown);
  QTest::mouseClick(print, Qt::LeftButton);
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(PdfPages(work / "fourth.pdf"), 3);
  EXPECT_FALSE(FileExists(queueFile).Present());

  const int jobsBefore = server_->CompletedJobs();
  AnswerPrintDialog(QStringLiteral("Office_Laser"), QString(), shown);
  EXPECT_EQ(dialog.Print(), 0);
  server_->WaitUntilEveryJobIsDone();
  EXPECT_EQ(server_->CompletedJobs(), jobsBefore + 1);
  EXPECT_EQ(PdfPages(queueFile), 3);
}

// Labels: the dialog lists the dot-matrix queue only, its print dialog
// offers no file, and a page printer picked there is refused before
// anything is made.
TEST_F(CupsPrintingTest, LabelsAreRefusedOnAPagePrinterPickedInThePrintDialog) {
  Queue("Epson_LQ-590");
  Queue("Office_Laser");
  TQtPrinterBackend printers;
  TReportRunContext context;
  mkdir((work / "Settings").c_str(), 0755);
  context.UserSettingsFolder = work / "Settings";
  context.DataRoot = work / "Data";
  context.PrintoutInfoFileName = work / "Data/Data_0001/PrntInfo._0001";
  context.PrintFileName = printFile;
  context.DocumentsFolder = work.Path();
  int generated = 0;
  TReportDialog dialog({QStringLiteral("Sorted Labels"), "Labels.Rec", true}, context, printers, spooler,
                       [&](TPrintFile&, const std::string&, const TPrintoutInfo&) {
                         ++generated;
                         return kPrintStatusCancelled;
                       });
  auto* list = dialog.findChild<QComboBox*>(QStringLiteral("cbPrinters"));
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->itemText(0), QStringLiteral("Epson_LQ-590"));
  for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
    if (b->text() == QStringLiteral("Printer")) b->click();

  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  QString shown;
  QStringList entries;
  AnswerPrintDialog(QStringLiteral("Office_Laser"), QString(), shown, true, &entries);
  EXPECT_EQ(dialog.Print(), 1);
  EXPECT_FALSE(entries.contains(QStringLiteral("Print to File (PDF)"))) << entries.join(", ").toStdString();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("The labels cannot be printed, as a dot-matrix printer must be", 0),
            0u);
  EXPECT_EQ(generated, 0);
  EXPECT_FALSE(FileExists(work / "Settings/Labels.Rec").Present());
  EXPECT_EQ(printers.CurrentPrinterName(), "Epson_LQ-590");
  EXPECT_EQ(list->currentText(), QStringLiteral("Epson_LQ-590"));
}

TEST_F(CupsPrintingTest, LabelsReachADotMatrixQueueByteForByte) {
  const std::string labelsFile = Queue("Epson_LQ-590");
  SelectQueue("Epson_LQ-590");
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);  // align the first label
  EXPECT_EQ(Print(true,
                  [&] {
                    test::WriteFileBytes(printFile, PseudoCode("10CPI") + PseudoCode("BOLDON") +
                                                        "B12 W8x31\r\n" + PseudoCode("DOUBLEON") + "1/2\xBD" +
                                                        PseudoCode("DOUBLEOFF") + "\r\n\r\n");
                  }),
            0);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].substr(0, 45), "Please make sure that the top of the first la");
  server_->WaitUntilEveryJobIsDone();
  // ESC P (10 cpi) and ESC E (bold) before the text, SO and DC4 around the
  // double-width run, each line ended LF CR; the Windows-1252 byte unchanged.
  EXPECT_EQ(test::ReadFileBytes(labelsFile),
            "\x1BP\x1B\x45"
            "B12 W8x31\n\r\x0E"
            "1/2\xBD\x14\n\r\n\r");
}

TEST_F(CupsPrintingTest, AReportArrivesWholeAtAPageQueue) {
  const std::string reportFile = Queue("Office_Laser");
  SelectQueue("Office_Laser");
  const int jobsBefore = server_->CompletedJobs();
  EXPECT_EQ(Print(false,
                  [&] {
                    TPrintFile f;
                    OpenPrintFile(f, printFile, false, info, false);
                    for (int page = 1; page <= 3; ++page) {
                      for (int i = 0; i < 20; ++i) WriteLineToPrintFile(f, "PAGE " + std::to_string(page));
                      if (page < 3) {
                        f.LineNumber = info.LinesPerPage + 1;
                        FinishPrintPage(f, info);
                      }
                    }
                    f.Close();
                  }),
            0);
  server_->WaitUntilEveryJobIsDone();
  EXPECT_EQ(server_->CompletedJobs(), jobsBefore + 1);
  // Qt's print support sends the pages as one PDF document.
  const std::string sent = test::ReadFileBytes(reportFile);
  ASSERT_EQ(sent.substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfPages(reportFile), 3);
}

}  // namespace
}  // namespace kv
