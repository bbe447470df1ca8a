// The print file drawn: report fonts fitted on a 200-dpi page, the PDF
// destination read back with poppler's tools, and the printer destination
// through a printer that records its document.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QProcess>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "fake_printer_backend.h"
#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "reports/forms/pdf_renderer.h"
#include "reports/forms/printer_renderer.h"
#include "reports/forms/report_fonts.h"
#include "reports/print_code_parser.h"
#include "reports/print_codes.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/file_modes.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

std::string Code(std::string_view keyword) { return PseudoCode(keyword); }
std::string Number(std::string_view keyword, int n) { return PseudoCode(keyword) + CodeNumberField(n); }
std::string Text(std::string_view keyword, std::string_view text) {
  return PseudoCode(keyword) + CodeNumberField(static_cast<std::int64_t>(text.size())) + std::string(text);
}

std::string RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

std::string PdfInfo(const std::string& pdf, const char* key) {
  const std::string info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
  const std::size_t at = info.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = info.find_first_not_of(' ', info.find(':', at) + 1);
  return info.substr(start, info.find('\n', at) - start);
}

// A report of `pages` pages of 52 lines at 164 characters, the way the
// writers leave it: opening codes, a title with filler the printer skips,
// columns, a page break code at the start of each following page.
std::string SampleReport(int pages, int charsPerLine = 164) {
  std::string bytes = Text("FACE", "Courier New") + Number("LPI", 5) + Number("CPL", charsPerLine);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) bytes += Code("NEWPAGE");
    bytes += Code("UNDON") + "ACME STEEL" + Code("UNDOFF") + Text("IGNRIFPRINT", "FILLER") + "   Page " +
             std::to_string(page) + "\r\n";
    for (int line = 2; line <= 52; ++line) {
      std::string row = "B" + std::to_string(page * 100 + line) + "   W8x31    12'-6 1/2\"   A992";
      row.resize(static_cast<std::size_t>(charsPerLine) - 1, ' ');
      row.back() = '|';
      bytes += row + "\r\n";
    }
  }
  return bytes;
}

std::vector<std::string> StrippedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = bytes.substr(start, end - start);
    // The printer and the PDF skip what only the preview and text file show.
    TPrintLineParser parser(line);
    TPrintToken t;
    std::string shown;
    while (parser.Next(t))
      if (t.kind == TPrintToken::Kind::Text) shown.append(t.text);
    lines.push_back(shown);
  }
  return lines;
}

TFontFitPage LetterPdfPage() {
  const TDeviceGeometry g = PdfPageGeometry(PdfPageSizeForReport(164), kPdfResolution);
  const TPageMarginOffsets o = PdfMarginsToOffsets(kReportPageMargins, kPdfResolution);
  return {g.XRes, g.YRes, UsablePageWidth(g, o), UsablePageHeight(g, o), 14};
}

TEST(ReportFonts, FitFiftyTwoLinesAndTheWantedCharactersOnALetterPdfPage) {
  QBuffer buffer;
  QPdfWriter device(&buffer);
  device.setResolution(kPdfResolution);
  TReportFontRequest request;
  const TFontFitPage page = LetterPdfPage();
  for (const int cpl : {80, 164}) {
    request.CharsPerLine = cpl;
    const TFittedReportFont font = FitReportFont(request, page, &device);
    EXPECT_LE(font.CellHeight, 38) << cpl;
    EXPECT_EQ(font.LinesPerPage, 52) << cpl;
    EXPECT_GE(font.CharsPerLine, cpl);
    // The real advance is what is measured: the characters fit for real.
    EXPECT_LE(QFontMetricsF(font.Font, &device).horizontalAdvance(QString(cpl, QLatin1Char('M'))),
              page.UsableWidth + 0.5)
        << cpl;
    EXPECT_TRUE(QFontInfo(font.Font).fixedPitch());
  }
  // 10 characters an inch at 200 dpi: no wider than 20 pixels.
  request.ByCharsPerInch = true;
  EXPECT_LE(FitReportFont(request, page, &device).Advance, 20.0);
  EXPECT_FALSE(ResolvedFontFamily("Courier New").isEmpty());
}

class PdfRendererTest : public ::testing::Test {
 protected:
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  std::string input = folder / "print.prn";
  std::string pdf = folder / "Oru.Pdf";
  std::atomic<bool> aborted{false};
};

TEST_F(PdfRendererTest, PagesAndTextAreThoseOfThePrintFile) {
  const std::string report = SampleReport(3);
  test::WriteFileBytes(input, report);
  const TPdfRenderResult result = RenderPrintFileToPdf(input, pdf, PdfPageSizeForReport(164), 14, aborted);
  EXPECT_EQ(result.Pages, 3);
  EXPECT_EQ(PdfInfo(pdf, "Pages:"), "3");
  EXPECT_EQ(PdfInfo(pdf, "Page size:").substr(0, 13), "612 x 792 pts");
  EXPECT_NE(RunTool(QStringLiteral("pdffonts"), {QString::fromStdString(pdf)}).find(" yes "),
            std::string::npos);

  // pdftotext with the character pitch of the fitted font keeps every blank.
  QBuffer buffer;
  QPdfWriter device(&buffer);
  device.setResolution(kPdfResolution);
  TReportFontRequest request;
  request.CharsPerLine = 164;
  const double pitchPoints = FitReportFont(request, LetterPdfPage(), &device).Advance * 72.0 / kPdfResolution;
  const std::string text =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-fixed"), QString::number(pitchPoints),
                                            QString::fromStdString(pdf), QStringLiteral("-")});
  EXPECT_EQ(text.find("FILLER"), std::string::npos);
  std::vector<std::string> got;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] == '\f') line.erase(0, 1);
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    got.push_back(line);
  }
  const std::vector<std::string> wanted = StrippedLines(report);
  ASSERT_EQ(got.size(), wanted.size());
  const std::size_t indent = got[1].find('B');
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    std::string line = got[i].substr(std::min(indent, got[i].size()));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::string w = wanted[i];
    while (!w.empty() && w.back() == ' ') w.pop_back();
    EXPECT_EQ(line, w) << i;
  }
}

TEST_F(PdfRendererTest, WideReportsGetSidewaysPagesAndAnEmptyFileOnePage) {
  test::WriteFileBytes(input, SampleReport(1, 180));
  RenderPrintFileToPdf(input, pdf, PdfPageSizeForReport(180), 14, aborted);
  EXPECT_EQ(PdfInfo(pdf, "Page size:").substr(0, 13), "792 x 612 pts");

  test::WriteFileBytes(input, "");
  EXPECT_EQ(RenderPrintFileToPdf(input, pdf, PdfPageSizeForReport(164), 14, aborted).Pages, 1);
  EXPECT_EQ(PdfInfo(pdf, "Pages:"), "1");
}

TEST_F(PdfRendererTest, AnAbortedRunIsAReadablePdfAndAFailedOneLeavesNothing) {
  test::WriteFileBytes(input, SampleReport(5));
  // Stopped within the second page.
  const TPdfRenderResult result =
      RenderPrintFileToPdf(input, pdf, PdfPageSizeForReport(164), 14, aborted, [&](int p) {
        if (p >= 30) aborted = true;
      });
  EXPECT_TRUE(result.Aborted);
  EXPECT_EQ(PdfInfo(pdf, "Pages:"), "2");

  test::WriteFileBytes(pdf, "the old PDF");
  // The print file that is not there is the file layer's open failure, after
  // its retries; nothing of the PDF is touched.
  const std::string missing = folder / "missing.prn";
  try {
    RenderPrintFileToPdf(missing, pdf, PdfPageSizeForReport(164), 14, aborted);
    ADD_FAILURE() << "a missing print file was rendered";
  } catch (const KvInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_EQ(e.Message().rfind(
                  "The following file could not be opened with Reset: \r\n" + missing + "\r\n\r\n", 0),
              0u)
        << e.Message();
  }
  EXPECT_GT(sleeper.Count(), 0);
  EXPECT_EQ(test::ReadFileBytes(pdf), "the old PDF");
  EXPECT_FALSE(FileExists(pdf + ".part0").Present());
}

// The entries of a folder, by name.
std::set<std::string> EntriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A PDF saved in a shared folder (setgid, group-writable) is the group's to
// replace, whatever the umask of the user who saved it, old PDF or none.
TEST_F(PdfRendererTest, APdfInASharedFolderGetsTheGroupsRights) {
  const std::string shared = folder / "Reports";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  const std::string sharedPdf = shared + "/Oru.Pdf";
  test::WriteFileBytes(input, SampleReport(1));
  const mode_t previousMask = ::umask(022);
  RenderPrintFileToPdf(input, sharedPdf, PdfPageSizeForReport(164), 14, aborted);
  const std::string first = test::ModeText(sharedPdf);
  RenderPrintFileToPdf(input, sharedPdf, PdfPageSizeForReport(164), 14, aborted);
  ::umask(previousMask);
  EXPECT_EQ(first, "0664");
  EXPECT_EQ(test::ModeText(sharedPdf), "0664");
  EXPECT_EQ(PdfInfo(sharedPdf, "Pages:"), "1");
  EXPECT_EQ(EntriesOf(shared), std::set<std::string>{"Oru.Pdf"});
}

// The new PDF takes the old one's place only once it is written whole and
// flushed: a write, a flush or the rename that fails for good leaves the old
// PDF as it was and nothing beside it.
TEST_F(PdfRendererTest, AFailedSaveKeepsTheOldPdf) {
  test::WriteFileBytes(input, SampleReport(2));
  for (const posix::Call call : {posix::Call::Write, posix::Call::Sync, posix::Call::Rename}) {
    SCOPED_TRACE(static_cast<int>(call));
    test::WriteFileBytes(pdf, "the old PDF");
    {
      posix::FaultInjector faults;
      faults.Fail(call, EIO, 1 << 30);
      EXPECT_THROW(RenderPrintFileToPdf(input, pdf, PdfPageSizeForReport(164), 14, aborted), KvError);
      EXPECT_GT(faults.Failed(), 0);
    }
    EXPECT_EQ(test::ReadFileBytes(pdf), "the old PDF");
    EXPECT_EQ(EntriesOf(folder.Path()), (std::set<std::string>{"Oru.Pdf", "print.prn"}));
  }
  RenderPrintFileToPdf(input, pdf, PdfPageSizeForReport(164), 14, aborted);
  EXPECT_EQ(PdfInfo(pdf, "Pages:"), "2");
}

class PrinterRendererTest : public ::testing::Test {
 protected:
  PrinterRendererTest() : printer({{"Office_Laser"}, {"Epson_LQ-590"}}, folder / "printed.pdf") {}
  TPageMarginOffsets Offsets() { return MarginsToPrinterOffsets(kReportPageMargins, printer.Geometry()); }
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  test::FakePrinterBackend printer;
  std::string input = folder / "print.prn";
  std::atomic<bool> aborted{false};
};

TEST_F(PrinterRendererTest, TwoCollatedSetsAreTwoWholeDocumentsWithAPageBetween) {
  test::WriteFileBytes(input, SampleReport(2));
  const TPrinterRenderResult result = RenderToPrinter(input, printer, Offsets(), 2, 14, false, aborted);
  printer.EndDocument();
  EXPECT_EQ(result.Sets, 2);
  EXPECT_EQ(result.Pages, 4);
  EXPECT_EQ(printer.events,
            (std::vector<std::string>{"begin with 1 copies", "new page", "new page", "new page", "end"}));
  EXPECT_EQ(PdfInfo(folder / "printed.pdf", "Pages:"), "4");
}

TEST_F(PrinterRendererTest, APageBreakAtTheTopAddsNoPageAndDotMatrixPagesFollowTheFileOnly) {
  // 60 lines with a break code first: one page break from the page check.
  std::string bytes = Code("NEWPAGE") + Number("LPI", 6);
  for (int i = 0; i < 90; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  test::WriteFileBytes(input, bytes);
  EXPECT_EQ(RenderToPrinter(input, printer, Offsets(), 1, 0, false, aborted).Pages, 2);
  printer.AbortDocument();
  EXPECT_EQ(RenderToPrinter(input, printer, Offsets(), 1, 0, true, aborted).Pages, 1);
}

}  // namespace
}  // namespace kv
