// The printout options of a job: their defaults, the PrntInfo text file in
// its four layouts, the old binary record, and the default font file.
#include "reports/printout_info.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "reports/default_printout_font.h"
#include "reports/printout_info_upgrade.h"
#include "shared/clock.h"
#include "shared/kv_error.h"
#include "start/app_state.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "store/shipping_history_conversion.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Ends each line with CR LF, the last one included: Lines({"a", "b"}) gives "a\r\nb\r\n". An
// expected text built here therefore also checks the line break at the end of the file.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Gives each test a root folder, a settings folder and a clock of its own. The defaults under test
// depend on all three: paths are built from the root, the font comes from the settings folder, and
// the date comes from the clock.
class PrintoutOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // UserSettingsFolder is a global, so its value is saved before it is redirected and TearDown
    // puts it back. Otherwise later tests would look for settings in this test's temporary folder.
    savedSettings_ = UserSettingsFolder;
    UserSettingsFolder = root_ / "user";
    ForceDirectoriesWithRetries(UserSettingsFolder);
    // The tests write the job's file directly into folder 7, so that folder has to exist before
    // the test body runs.
    ForceDirectoriesWithRetries(GetFolderDirectory(root_.Path(), 7));
  }
  void TearDown() override { UserSettingsFolder = savedSettings_; }

  std::string JobFile() const { return PrintoutInfoFileNameForJob(root_.Path(), 7, 12); }
  std::string FontFile() const { return UserSettingsFolder + "/DfltFont.Txt"; }

  // Reads folder 7, job 12 into a fresh object. It fits checks of what a read delivers; a test of
  // whether old values are overwritten must pass its own, already filled object instead.
  TPrintoutInfo Read(bool labelsMode = false) {
    TPrintoutInfo info;
    ReadPrintoutInfoFile(root_.Path(), JobFile(), info, labelsMode);
    return info;
  }

  // Every option the file keeps, each with a value of its own.
  static TPrintoutInfo Distinct() {
    // Flags that stand on neighbouring lines of the file alternate between true and false, and the
    // texts all differ. A reader or writer that slips by one line or swaps two options therefore
    // gives a visible mismatch.
    TPrintoutInfo i;
    i.Contract = "C-14";
    // 0xE9 on its own is a single byte above ASCII and not valid UTF-8. It has to pass through
    // writing and reading unchanged, so any re-encoding on the way would show.
    i.Project = "Bridge \xE9";
    i.RegularReportRemarks = "regular";
    i.ShippingTicketRemarks = "ticket";
    i.CustomerPo = "PO-1";
    i.ShipVia = "Truck";
    i.ShipmentTrackingNum = "TRK";
    i.ShipToLine1 = "to1";
    i.ShipToLine2 = "to2";
    i.ShipToLine3 = "to3";
    i.AttentionName = "Pat";
    i.JobPhone = "555";
    i.BillToLine1 = "bill1";
    i.BillToLine2 = "bill2";
    i.BillToLine3 = "bill3";
    i.CompleteShipment = true;
    i.AlphaSortPieceMarks = false;
    i.WantExtraSummaryInfo = true;
    i.TitleOnlyOnPage1 = false;
    i.ReportScreenOutput = true;
    i.ReportRedirectToTextFile = false;
    i.ReportAppendExistingTextFile = true;
    i.ReportTextFileName = "/out/r.txt";
    i.ReportRedirectToPDF = true;
    i.ReportPDFFileName = "/out/r.pdf";
    i.LabelsScreenOutput = false;
    i.LabelsRedirectToTextFile = true;
    i.LabelsAppendExistingTextFile = false;
    i.LabelsTextFileName = "/out/l.txt";
    i.LabelsRedirectToPDF = true;
    i.LabelsPDFFileName = "/out/l.pdf";
    i.SortedReportSummaryOnly = true;
    i.SortedReportStartEachTypeOnNewPage = false;
    i.SortedReportSeparateSequenceSummaries = true;
    i.NestedReportSummaryOnly = false;
    i.NestedReportStartEachTypeOnNewPage = true;
    i.NestedReportDupeMode = 'B';
    return i;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  // Month and day differ, so a swapped order would show in the expected "03/07/2026". clock_ must
  // stay declared before scopedClock_, which is constructed from it.
  ManualClock clock_{TLocalDateTime{2026, 3, 7, 9, 30, 0, 0}};
  ScopedClock scopedClock_{clock_};

 private:
  std::string savedSettings_;
};

// Checks the options a read fills in from defaults whether or not the job has a file. It relies on
// the fixture's clock for the date, and on there being no default font file, since one would
// change FontFace and LinesPerInch.
void ExpectDefaultsOfWhatTheFileDoesNotKeep(const TPrintoutInfo& i, bool labelsMode) {
  EXPECT_TRUE(i.UseColor);
  EXPECT_EQ(i.PrinterPageWidthMinusMargins, 0);
  EXPECT_EQ(i.PrinterPageHeightMinusMargins, 0);
  EXPECT_EQ(i.PrinterXRes, 0);
  EXPECT_EQ(i.PrinterYRes, 0);
  EXPECT_EQ(i.FontFace, "Courier New");
  EXPECT_EQ(i.LinesPerInch, 5);
  EXPECT_EQ(i.LinesPerPage, 0);
  EXPECT_EQ(i.NormalWidthCharsPerLine, 164);
  EXPECT_EQ(i.DoubleWidthCharsPerLine, 0);
  EXPECT_EQ(i.MaxUsablePageWidthInches, 14);
  EXPECT_EQ(i.Date, "03/07/2026");
  EXPECT_EQ(i.DecimalPlaces, 2);
  EXPECT_FALSE(i.ForceRoundUp);
  EXPECT_FALSE(i.NestedReportPrintSummariesForExcludedTypes);
  for (int type = 1; type <= 23; ++type) {
    // Types count from 1, so element 0 is left unchecked. All 23 are included for reports, while
    // labels mode leaves out 22 and 23: type 21 is true in both modes, type 22 only when
    // labelsMode is false.
    const bool included = !(labelsMode && (type == 22 || type == 23));
    EXPECT_EQ(i.SortedReportTypesToPrint[static_cast<std::size_t>(type)], included) << type;
    EXPECT_EQ(i.NestedReportTypesToPrint[static_cast<std::size_t>(type)], included) << type;
  }
}

TEST_F(PrintoutOptions, WithoutAFileEveryOptionHasItsDefault) {
  for (bool labelsMode : {false, true}) {
    SCOPED_TRACE(labelsMode ? "labels" : "reports");
    // Starting from filled options proves that the reader resets them. With an empty object, a
    // field the reader forgot to touch could pass for a default.
    TPrintoutInfo i = Distinct();
    i.FontFace = "stale";
    ReadPrintoutInfoFile(root_.Path(), JobFile(), i, labelsMode);
    ExpectDefaultsOfWhatTheFileDoesNotKeep(i, labelsMode);
    EXPECT_EQ(i.Contract, "");
    EXPECT_EQ(i.BillToLine3, "");
    EXPECT_FALSE(i.CompleteShipment);
    EXPECT_FALSE(i.ReportScreenOutput);
    EXPECT_FALSE(i.ReportAppendExistingTextFile);
    EXPECT_FALSE(i.LabelsRedirectToPDF);
    // Reports and labels share the same default file names, placed directly under the root and not
    // in the job's folder.
    EXPECT_EQ(i.ReportTextFileName, root_.Path() + "/Printout.Txt");
    EXPECT_EQ(i.LabelsTextFileName, root_.Path() + "/Printout.Txt");
    EXPECT_EQ(i.ReportPDFFileName, root_.Path() + "/Oru.Pdf");
    EXPECT_EQ(i.LabelsPDFFileName, root_.Path() + "/Oru.Pdf");
    EXPECT_FALSE(i.SortedReportSeparateSequenceSummaries);
    EXPECT_EQ(i.NestedReportDupeMode, 'C');
  }
}

TEST_F(PrintoutOptions, TheFileKeepsThirtySevenOptionsInThirtyEightLines) {
  TPrintoutInfo written = Distinct();
  // These three values have no line in the file. They are changed before writing so that the
  // defaults checked after reading, such as 2 for DecimalPlaces, prove that they were not stored.
  written.FontFace = "Not kept";
  written.DecimalPlaces = 0;
  written.ForceRoundUp = true;
  WritePrintoutInfoFile(written, JobFile());
  EXPECT_EQ(
      test::ReadFileBytes(JobFile()),
      Lines({"2.3", "C-14",       "Bridge \xE9", "regular", "ticket", "PO-1",       "Truck", "TRK",
             "to1", "to2",        "to3",         "Pat",     "555",    "bill1",      "bill2", "bill3",
             "1",   "0",          "1",           "0",       "1",      "0",          "1",     "/out/r.txt",
             "1",   "/out/r.pdf", "0",           "1",       "0",      "/out/l.txt", "1",     "/out/l.pdf",
             "1",   "0",          "1",           "0",       "1",      "B"}));

  // Labels mode only changes which types are included by default, so the options kept in the file
  // must come back the same as they would for reports.
  const TPrintoutInfo back = Read(true);
  const TPrintoutInfo d = Distinct();
  EXPECT_EQ(back.Project, d.Project);
  EXPECT_EQ(back.BillToLine3, d.BillToLine3);
  EXPECT_EQ(back.CompleteShipment, d.CompleteShipment);
  EXPECT_EQ(back.WantExtraSummaryInfo, d.WantExtraSummaryInfo);
  EXPECT_EQ(back.ReportAppendExistingTextFile, d.ReportAppendExistingTextFile);
  EXPECT_EQ(back.ReportPDFFileName, d.ReportPDFFileName);
  EXPECT_EQ(back.LabelsRedirectToTextFile, d.LabelsRedirectToTextFile);
  EXPECT_EQ(back.LabelsPDFFileName, d.LabelsPDFFileName);
  EXPECT_EQ(back.SortedReportSeparateSequenceSummaries, d.SortedReportSeparateSequenceSummaries);
  EXPECT_EQ(back.NestedReportStartEachTypeOnNewPage, d.NestedReportStartEachTypeOnNewPage);
  EXPECT_EQ(back.NestedReportDupeMode, 'B');
  ExpectDefaultsOfWhatTheFileDoesNotKeep(back, true);
  // Written again, the file is the same to the byte.
  const std::string first = test::ReadFileBytes(JobFile());
  // Reading and writing again must not change anything, so merely opening and saving a job's
  // options leaves its file as it was.
  WritePrintoutInfoFile(back, JobFile());
  EXPECT_EQ(test::ReadFileBytes(JobFile()), first);
}

// Older layouts lack lines; what follows them moves up.
TEST_F(PrintoutOptions, OlderLayoutsReadWithTheLinesTheyHave) {
  const std::vector<std::string> texts = {"C",  "P",  "RR", "SR", "PO", "SV", "TN", "S1",
                                          "S2", "S3", "AN", "JP", "B1", "B2", "B3"};
  auto file = [&](const std::string& version, std::vector<std::string> tail) {
    std::vector<std::string> lines = {version};
    lines.insert(lines.end(), texts.begin(), texts.end());
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
  };
  // 2.0: no complete shipment, no PDF, no labels: 29 lines.
  const std::vector<std::string> v20 =
      file("2.0", {"1", "0", "1", "1", "0", "1", "/r.txt", "1", "0", "1", "0", "1", "A"});
  // Guards the hand-written tail: 1 version line, 15 texts and 13 further lines make 29. A
  // miscounted tail would otherwise look like a fault of the reader.
  ASSERT_EQ(v20.size(), 29u);
  test::WriteFileBytes(JobFile(), Lines(v20));
  TPrintoutInfo i = Read();
  EXPECT_EQ(i.BillToLine3, "B3");
  EXPECT_FALSE(i.CompleteShipment);
  // The first line of the tail is "1". Layout 2.0 has no line for complete shipment, so that "1"
  // belongs to the alphabetic sort and CompleteShipment keeps its default.
  EXPECT_TRUE(i.AlphaSortPieceMarks);
  EXPECT_FALSE(i.WantExtraSummaryInfo);
  EXPECT_TRUE(i.TitleOnlyOnPage1);
  EXPECT_TRUE(i.ReportScreenOutput);
  EXPECT_TRUE(i.ReportAppendExistingTextFile);
  EXPECT_EQ(i.ReportTextFileName, "/r.txt");
  EXPECT_FALSE(i.ReportRedirectToPDF);
  // An option the layout does not know keeps its default, here a path under the root. That differs
  // from a line the layout promises but the file lacks, which reads as empty.
  EXPECT_EQ(i.ReportPDFFileName, root_.Path() + "/Oru.Pdf");
  EXPECT_FALSE(i.LabelsScreenOutput);
  EXPECT_EQ(i.LabelsTextFileName, root_.Path() + "/Printout.Txt");
  EXPECT_EQ(i.LabelsPDFFileName, root_.Path() + "/Oru.Pdf");
  EXPECT_TRUE(i.SortedReportSummaryOnly);
  EXPECT_FALSE(i.SortedReportStartEachTypeOnNewPage);
  EXPECT_TRUE(i.SortedReportSeparateSequenceSummaries);
  EXPECT_FALSE(i.NestedReportSummaryOnly);
  EXPECT_TRUE(i.NestedReportStartEachTypeOnNewPage);
  EXPECT_EQ(i.NestedReportDupeMode, 'A');

  // 2.1: the PDF lines, still no complete shipment: the line after the
  // texts is the alphabetic sort.
  test::WriteFileBytes(JobFile(), Lines(file("2.1", {"1", "0", "0", "0", "0", "0", "/r.txt", "1", "/r.pdf",
                                                     "0", "0", "0", "0", "0", "B"})));
  i = Read();
  EXPECT_FALSE(i.CompleteShipment);
  EXPECT_TRUE(i.AlphaSortPieceMarks);
  EXPECT_TRUE(i.ReportRedirectToPDF);
  EXPECT_EQ(i.ReportPDFFileName, "/r.pdf");
  EXPECT_EQ(i.NestedReportDupeMode, 'B');

  // 2.2: complete shipment, no labels.
  test::WriteFileBytes(JobFile(), Lines(file("2.2", {"1", "0", "0", "0", "0", "0", "0", "/r.txt", "0",
                                                     "/r.pdf", "0", "0", "0", "1", "0", "C"})));
  i = Read();
  // The tail starts with "1", "0". In this layout the "1" is complete shipment and the "0" is the
  // sort, whereas in 2.1 a leading "1" meant the sort. The version line alone decides between the
  // two readings.
  EXPECT_TRUE(i.CompleteShipment);
  EXPECT_FALSE(i.AlphaSortPieceMarks);
  EXPECT_EQ(i.LabelsTextFileName, root_.Path() + "/Printout.Txt");
  EXPECT_TRUE(i.NestedReportSummaryOnly);
}

TEST_F(PrintoutOptions, AFileThatEndsEarlyLeavesTheRestEmpty) {
  test::WriteFileBytes(JobFile(), Lines({"2.3", "C", "P"}));
  // The object starts full, so the empty texts expected below must come from the read and cannot
  // be left over from initialization.
  TPrintoutInfo i = Distinct();
  ReadPrintoutInfoFile(root_.Path(), JobFile(), i, false);
  EXPECT_EQ(i.Project, "P");
  EXPECT_EQ(i.RegularReportRemarks, "");
  EXPECT_FALSE(i.ReportScreenOutput);
  // Layout 2.3 has a line for this name, so its absence gives an empty text, replacing even the
  // default path. The mode on the last line is different: with no character to take, it becomes
  // 'C'.
  EXPECT_EQ(i.LabelsPDFFileName, "");
  EXPECT_EQ(i.NestedReportDupeMode, 'C');

  // Only the mode's line missing; any text but "1" is false.
  std::vector<std::string> lines = {"2.3"};
  for (int n = 2; n <= 37; ++n)
    lines.push_back(n >= 17 && n != 24 && n != 26 && n != 30 && n != 32 ? "yes" : "t");
  test::WriteFileBytes(JobFile(), Lines(lines));
  i = Read();
  EXPECT_FALSE(i.CompleteShipment);
  EXPECT_FALSE(i.NestedReportStartEachTypeOnNewPage);
  EXPECT_EQ(i.NestedReportDupeMode, 'C');
}

TEST_F(PrintoutOptions, AFileWhoseFirstLineIsNoLayoutFailsWithTheDefaultsInPlace) {
  test::WriteFileBytes(JobFile(), Lines({"two point three", "C"}));
  TPrintoutInfo i;
  // The stale face shows the order of work: the defaults are set before the version line is
  // judged, so a caller that catches the error holds usable defaults instead of a mixture.
  i.FontFace = "stale";
  EXPECT_THROW(ReadPrintoutInfoFile(root_.Path(), JobFile(), i, false), KvError);
  EXPECT_EQ(i.FontFace, "Courier New");
}

TEST_F(PrintoutOptions, ATextWithALineBreakIsRefused) {
  WritePrintoutInfoFile(Distinct(), JobFile());
  const std::string before = test::ReadFileBytes(JobFile());
  TPrintoutInfo i = Distinct();
  // Options are found by line number alone. Written as it stands, this text would take two lines
  // and push everything after it down by one, so ShipToLine3 would read back as "Suite 4".
  i.ShipToLine2 = "12 Main St\r\nSuite 4";
  EXPECT_THROW(WritePrintoutInfoFile(i, JobFile()), KvError);
  i = Distinct();
  // The mode is a single character, but it can hold a line break too, so the check has to cover it
  // as well as the texts.
  i.NestedReportDupeMode = '\n';
  EXPECT_THROW(WritePrintoutInfoFile(i, JobFile()), KvError);
  // A refused write must leave the earlier file intact, so the texts have to be checked before the
  // old content is given up.
  EXPECT_EQ(test::ReadFileBytes(JobFile()), before);
}

// The path is put together from the open job's folder and file name suffix instead of the two
// numbers. The suffix carries job 12 as "_0012"; if it led to another file, Contract would come
// back empty.
TEST_F(PrintoutOptions, LoadReadsTheOpenJobsFile) {
  OpenJob openJob;
  openJob.RootDir = root_.Path();
  openJob.FolderAndJobSlots[kOpenJobSlot].Folder.WorkingDirectory = GetFolderDirectory(root_.Path(), 7);
  openJob.FolderAndJobSlots[kOpenJobSlot].Job.FilenameSuffix = "_0012";
  WritePrintoutInfoFile(Distinct(), JobFile());
  TPrintoutInfo i;
  LoadPrintoutInfo(openJob, i, false);
  EXPECT_EQ(i.Contract, "C-14");
}

TEST_F(PrintoutOptions, DefaultFontFile) {
  struct Case {
    const char* content;
    const char* face;
    int linesPerInch;
  };
  // Blanks and tabs around the face are trimmed, and an empty face falls back to Courier New
  // without affecting the second line. A number that is missing, not numeric, 0 or too large gives
  // 5: 70000 does not fit in 16 bits and must not wrap round to 4464.
  const Case cases[] = {
      {"  Lucida Console \t\r\n6\r\n", "Lucida Console", 6},
      {"\r\n7\r\n", "Courier New", 7},
      {"Mono\r\nsix\r\n", "Mono", 5},
      {"Mono\r\n0\r\n", "Mono", 5},
      {"Mono\r\n70000\r\n", "Mono", 5},
      {"Mono", "Mono", 5},
      {"", "Courier New", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    test::WriteFileBytes(FontFile(), c.content);
    std::string face;
    // Zero is not a result the reader may give, so a value it failed to set would show.
    std::uint16_t lpi = 0;
    ReadDefaultPrintoutFont(face, lpi);
    EXPECT_EQ(face, c.face);
    EXPECT_EQ(lpi, c.linesPerInch);
  }
  WriteDefaultPrintoutFont("DejaVu Sans Mono", 6);
  EXPECT_EQ(test::ReadFileBytes(FontFile()), "DejaVu Sans Mono\r\n6\r\n");
  // There is no job file here, so this shows that the options take their default font from the
  // settings folder.
  const TPrintoutInfo i = Read();
  EXPECT_EQ(i.FontFace, "DejaVu Sans Mono");
  EXPECT_EQ(i.LinesPerInch, 6);

  DeleteFileIfPresent(FontFile(), false);
  std::string face;
  std::uint16_t lpi = 0;
  ReadDefaultPrintoutFont(face, lpi);
  EXPECT_EQ(face, "Courier New");
  EXPECT_EQ(lpi, 5);
}

// The old binary record, laid out by hand at the offsets of the layout.
class BinaryRecord {
 public:
  // The record starts at full size and zero-filled, so a field a test does not set reads as an
  // empty text or as false.
  BinaryRecord() : bytes_(kBinaryPrintoutInfoBytes, '\0') {}
  BinaryRecord& Byte(std::size_t offset, unsigned value) {
    bytes_[offset] = static_cast<char>(value);
    return *this;
  }
  BinaryRecord& Word(std::size_t offset, unsigned value) {
    // Low byte first: 1500 is 0x05DC and is stored as DC 05.
    return Byte(offset, value & 0xFF).Byte(offset + 1, value >> 8);
  }
  // A text is one length byte followed by its characters, so it can hold at most 255. The
  // replacement covers as many bytes as it inserts, which keeps the later offsets in place as long
  // as the text fits inside the record.
  BinaryRecord& Text(std::size_t offset, const std::string& text) {
    Byte(offset, static_cast<unsigned>(text.size()));
    bytes_.replace(offset + 1, text.size(), text);
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

TEST_F(PrintoutOptions, TheOldBinaryRecordBecomesTheTextFile) {
  BinaryRecord r;
  // Some of these values, such as "Arial", 1500 and the date 01/02/1999, have no line in the text
  // file. They are set so that one turning up in the output would show as a difference.
  r.Byte(256, 1).Byte(257, 0).Byte(258, 1).Text(259, "C:\\Oru\\Printout.Txt").Byte(515, 1).Text(516, "Arial");
  r.Byte(581, 0).Word(582, 1500).Word(598, 11);
  r.Text(767, "K-77")
      .Text(782, std::string(60, 'p'))
      .Text(856, "01/02/1999")
      .Text(867, "reg")
      .Text(925, "tick");
  const std::vector<std::string> ticketTexts = {"po",  "via", "trk", "t1", "t2", "t3",
                                                "att", "ph",  "b1",  "b2", "b3"};
  // The eleven texts lie 26 bytes apart, one length byte and 25 characters each. The last starts
  // at 983 + 260 = 1243 and ends just before the flag at 1269.
  for (std::size_t k = 0; k < ticketTexts.size(); ++k) r.Text(983 + 26 * k, ticketTexts[k]);
  r.Byte(1269, 1).Byte(1271, 0).Byte(1272, 1).Word(1273, 1).Byte(1275, 1).Byte(1276, 1).Byte(1277, 0);
  r.Byte(1299, 1).Byte(1300, 0).Byte(1301, 1).Byte(1323, 1).Byte(1324, 'A');
  test::WriteFileBytes(JobFile(), r.Bytes());

  UpgradeBinaryPrintoutInfoFile(root_.Path(), 7, 12);

  // The record's own text file path is kept as it is, although it is not under the root. The PDF
  // and label options take their defaults, with paths built from the root passed to the upgrade.
  EXPECT_EQ(test::ReadFileBytes(JobFile()), Lines({"2.3",
                                                   "K-77",
                                                   std::string(60, 'p'),
                                                   "reg",
                                                   "tick",
                                                   "po",
                                                   "via",
                                                   "trk",
                                                   "t1",
                                                   "t2",
                                                   "t3",
                                                   "att",
                                                   "ph",
                                                   "b1",
                                                   "b2",
                                                   "b3",
                                                   "1",
                                                   "0",
                                                   "1",
                                                   "1",
                                                   "1",
                                                   "0",
                                                   "1",
                                                   "C:\\Oru\\Printout.Txt",
                                                   "0",
                                                   root_.Path() + "/Oru.Pdf",
                                                   "0",
                                                   "0",
                                                   "0",
                                                   root_.Path() + "/Printout.Txt",
                                                   "0",
                                                   root_.Path() + "/Oru.Pdf",
                                                   "0",
                                                   "1",
                                                   "1",
                                                   "1",
                                                   "0",
                                                   "A"}));
}

TEST_F(PrintoutOptions, AnOldRecordWithTooLongATextReadsNoFurtherThanItsField) {
  BinaryRecord r;
  // The order matters: Text first writes the true length 14, then Byte overwrites it. The
  // characters fill 768 to 781, and a reader trusting the 200 would run on into the next text at
  // 782.
  r.Text(767, "ABCDEFGHIJKLMN").Byte(767, 200);  // says 200 characters in a field of 14
  test::WriteFileBytes(JobFile(), r.Bytes());
  UpgradeBinaryPrintoutInfoFile(root_.Path(), 7, 12);
  EXPECT_EQ(Read().Contract, "ABCDEFGHIJKLMN");
}

TEST_F(PrintoutOptions, ABrokenOldRecordIsDeletedWithoutAWord) {
  test::ScriptedUserMessages messages;
  // 1000 bytes are fewer than a record has, since its fields reach at least offset 1324.
  test::WriteFileBytes(JobFile(), std::string(1000, 'x'));
  UpgradeBinaryPrintoutInfoFile(root_.Path(), 7, 12);
  EXPECT_FALSE(FileExists(JobFile()).Present());
  UpgradeBinaryPrintoutInfoFile(root_.Path(), 7, 12);  // no file: nothing to do
  EXPECT_FALSE(FileExists(JobFile()).Present());
  EXPECT_TRUE(messages.Texts().empty());
  // No wait was asked for, so a record of the wrong shape is not treated as a fault worth
  // retrying.
  EXPECT_EQ(sleeper_.Count(), 0);
}

// A failure of the file layer is no verdict on the old record: the file
// stays as it was and the failure, naming it, reaches the upgrade. Where the
// call is tried again (a short read), the record is converted whole.
TEST_F(PrintoutOptions, AFailureOfTheFileLayerLeavesTheOldRecordAndRaises) {
  using posix::Call;
  BinaryRecord r;
  r.Text(767, "K-77").Byte(1324, 'A');
  test::WriteFileBytes(JobFile(), r.Bytes());
  std::map<Call, int> counts;
  {
    // A first run without faults counts how often each kind of call is made, so the loops below
    // can hit every one of them in turn. The block ends the counter's life before the next
    // injector is created.
    posix::FaultInjector counter;
    UpgradeBinaryPrintoutInfoFile(root_.Path(), 7, 12);
    for (Call call : {Call::Open, Call::Read, Call::Seek, Call::Status, Call::Write, Call::Rename})
      counts[call] = counter.Calls(call);
  }
  const std::string converted = test::ReadFileBytes(JobFile());
  // If the conversion had changed nothing, the comparisons below could not tell a converted file
  // from an untouched one.
  ASSERT_NE(converted, r.Bytes());

  int raised = 0;
  for (const auto& [call, count] : counts) {
    for (int at = 0; at < count; ++at) {
      for (const bool cutShort : {false, true}) {
        if (cutShort && call != Call::Read) continue;
        SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(call)) + " number " + std::to_string(at) +
                     (cutShort ? " cut short" : " failing once"));
        // The record is restored for each round, since the round before may have converted it, and
        // before the injector exists, so that this write is not the call that fails.
        test::WriteFileBytes(JobFile(), r.Bytes());
        posix::FaultInjector faults;
        if (cutShort)
          faults.Shorten(Call::Read, 1, 1, at);
        else
          faults.Fail(call, EIO, 1, at);
        try {
          UpgradeBinaryPrintoutInfoFile(root_.Path(), 7, 12);
          // The rules are cleared before the test reads the file itself; a fault not yet used up
          // would otherwise strike the check.
          faults.ClearRules();
          // Finishing without an exception is allowed only if the record was converted whole. A
          // file deleted or cut short because of the fault fails here.
          EXPECT_EQ(test::ReadFileBytes(JobFile()), converted) << "a failure of the file layer taken for a "
                                                                  "broken record";
        } catch (const KvInOutError& e) {
          ++raised;
          faults.ClearRules();
          EXPECT_NE(e.Message().find(JobFile()), std::string::npos) << e.Message();
          EXPECT_EQ(test::ReadFileBytes(JobFile()), r.Bytes());
          // The job's file must be the only entry, so a failed write or rename may not leave a
          // half-made file beside it.
          EXPECT_EQ(ListFolderEntries(GetFolderDirectory(root_.Path(), 7)).size(), 1u);
        }
      }
    }
  }
  // Without this the test would also pass if no fault ever reached the upgrade.
  EXPECT_GT(raised, 0);
}

// The history conversion takes three texts of the job's printout options.
TEST_F(PrintoutOptions, ConvertedHistoryTicketsTakeTheirHeaderTextsFromThePrintoutOptions) {
  WritePrintoutInfoFile(Distinct(), JobFile());
  const std::string folder = GetFolderDirectory(root_.Path(), 7);
  const std::string history = GetShippedHistoryPath(root_.Path(), 7, 12);
  // The length is given because the text begins with nulls: without it the string would end at the
  // first one and be empty.
  test::WriteFileBytes(history,
                       std::string("\0\0\0\0\xD0\x07\0\0\x01\0\0\0\x02\0\0\0", 16));  // one empty ticket
  ASSERT_TRUE(ConvertShippedHistoryFile(history, folder, 12, 140, ReadTicketTextsFromPrintoutInfo));
  const std::string bytes = test::ReadFileBytes(history);
  ASSERT_EQ(bytes.size(), 2400u);
  auto text = [&](int firstCell, int width) {
    std::string t;
    // The converted record is made of 4-byte cells with one character in the first byte of each.
    // Cell 4 starts at byte 16, so its text is read from bytes 16, 20, 24 and so on; 2400 bytes
    // make 600 cells.
    for (int c = 0; c < width; ++c) t += bytes[static_cast<std::size_t>(4 * (firstCell + c))];
    return t;
  };
  EXPECT_EQ(text(4, 40), "C-14" + std::string(36, ' '));
  // Texts are padded with blanks to their 40 cells: "Bridge" with its blank and the byte 0xE9 is 8
  // characters, leaving 32.
  EXPECT_EQ(text(44, 40), "Bridge \xE9" + std::string(32, ' '));
  EXPECT_EQ(text(159, 40), "PO-1" + std::string(36, ' '));
  EXPECT_EQ(text(199, 40), std::string(40, ' '));  // ShipVia is not taken
  EXPECT_EQ(bytes.substr(4 * 599), std::string(4, '\0'));
}

// The reader of the printout options raises a failed read as the file
// layer's: the history conversion fails on it and keeps both files.
TEST_F(PrintoutOptions, AReadFailingInThePrintoutOptionsFailsTheHistoryConversion) {
  WritePrintoutInfoFile(Distinct(), JobFile());
  const std::string options = test::ReadFileBytes(JobFile());
  const std::string folder = GetFolderDirectory(root_.Path(), 7);
  const std::string history = GetShippedHistoryPath(root_.Path(), 7, 12);
  const std::string oldHistory("\0\0\0\0\xD0\x07\0\0\x01\0\0\0\x02\0\0\0", 16);
  test::WriteFileBytes(history, oldHistory);
  {
    // The injector lives only in this block, so the reads that compare both files afterwards are
    // not disturbed.
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Read, EIO, 1);  // the printout options are read first
    EXPECT_THROW(ConvertShippedHistoryFile(history, folder, 12, 140, ReadTicketTextsFromPrintoutInfo),
                 KvInOutError);
  }
  EXPECT_EQ(test::ReadFileBytes(JobFile()), options);
  // The conversion must obtain the header texts before it replaces the history; otherwise this
  // failure would cost the old tickets.
  EXPECT_EQ(test::ReadFileBytes(history), oldHistory);
}

}  // namespace
}  // namespace kv
