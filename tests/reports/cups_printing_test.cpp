// Labels and a report through a real print server (a private cupsd, see
// private_print_server.h), along the program's own printer path: the print
// run, the printer form, the raw spooler for labels and Qt's print support
// for reports. What reaches each queue's file is what a printer would get.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "private_print_server.h"
#include "reports/forms/print_job.h"
#include "reports/forms/qt_printer_backend.h"
#include "reports/print_codes.h"
#include "reports/print_file.h"
#include "reports/print_writers.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

class CupsPrintingTest : public ::testing::Test {
 protected:
  // One server for the program: Qt's print support asks for the printers
  // once, so they must be there before the first test.
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    server_ = new test::PrivatePrintServer(folder_->Path());
    labelsFile_ = new std::string(server_->AddRawQueue("Epson_LQ-590"));
    reportFile_ = new std::string(server_->AddRawQueue("Office_Laser"));
  }
  static void TearDownTestSuite() {
    delete reportFile_;
    delete labelsFile_;
    delete server_;
    delete folder_;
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
    job.Begin(info, false, labels, "");
    write();
    return job.End(kPrintStatusDone, labels, info, printFile);
  }

  static test::TempFolder* folder_;
  static test::PrivatePrintServer* server_;
  static std::string* labelsFile_;
  static std::string* reportFile_;

  test::TempFolder work;
  test::FakeSleeper sleeper;
  TQtPrinterBackend printer;
  TCupsRawSpooler spooler;
  TPrintoutInfo info;
  std::string printFile = work / "1234_PrntData._0001";
};

test::TempFolder* CupsPrintingTest::folder_ = nullptr;
test::PrivatePrintServer* CupsPrintingTest::server_ = nullptr;
std::string* CupsPrintingTest::labelsFile_ = nullptr;
std::string* CupsPrintingTest::reportFile_ = nullptr;

TEST_F(CupsPrintingTest, LabelsReachADotMatrixQueueByteForByte) {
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
  EXPECT_EQ(test::ReadFileBytes(*labelsFile_),
            "\x1BP\x1B\x45"
            "B12 W8x31\n\r\x0E"
            "1/2\xBD\x14\n\r\n\r");
}

TEST_F(CupsPrintingTest, AReportArrivesWholeAtAPageQueue) {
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
  const std::string sent = test::ReadFileBytes(*reportFile_);
  ASSERT_EQ(sent.substr(0, 5), "%PDF-");
  QProcess pdfinfo;
  pdfinfo.start("pdfinfo", {QString::fromStdString(*reportFile_)});
  ASSERT_TRUE(pdfinfo.waitForFinished(30000));
  const QString facts = QString::fromLocal8Bit(pdfinfo.readAllStandardOutput());
  EXPECT_TRUE(facts.contains(QRegularExpression("^Pages:\\s+3$", QRegularExpression::MultilineOption)))
      << facts.toStdString();
}

}  // namespace
}  // namespace kv
