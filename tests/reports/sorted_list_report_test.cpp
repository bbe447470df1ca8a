// The sorted list, sorted estimating list and sorted labels of a job on
// disk: the print files of a small job (groups, underlines, captions and
// summaries, byte for byte), summary only, the sequences' summaries and
// their limit, combined lines, one label per piece, and the runs that end
// cancelled.
#include "reports/sorted_list_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "files/file_folder_ops.h"
#include "processing/price_unit_routines.h"
#include "processing/sorting_engine.h"
#include "processing/sorting_fixtures.h"
#include "reports/print_codes.h"
#include "reports/print_file_bytes.h"
#include "store/job_paths.h"
#include "store/sorted_item_file.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

// Works on a copy of the line. The hundredths of the shop price are always 50, so a shop of 2
// means 2.50 and the default means 0.50.
TMaterialItem Priced(TMaterialItem line, int whole, int hundredths, int shop = 0) {
  line.WholePrice = whole;
  line.DecimalPrice = hundredths;
  line.WholeShop = shop;
  line.DecimalShop = 50;
  return line;
}

// Puts the codes directly around the text, so a search for the result matches only where
// underlining starts and stops at exactly these characters.
std::string UnderlinedText(const std::string& text) {
  return PrinterControlCodes().StartUnderline + text + PrinterControlCodes().StopUnderline;
}

TMaterialItem Sequenced(TMaterialItem line, const std::string& sequence) {
  line.Sequence = sequence;
  return line;
}

// Two W-shape groups (one of two lines), plates of one thickness in two
// widths, a bolt group, and two miscellaneous items of one description
// with their unit weight in the remarks; three sequences.
std::vector<TMaterialItem> SmallJob() {
  using test::SortLine;
  std::vector<TMaterialItem> lines;
  // The sequences 10, 2 and 1a are chosen for their order: compared as plain text they run 10, 1a,
  // 2, but in natural order 1a, 2, 10.
  lines.push_back(Sequenced(Priced(SortLine(kTypeW, "B1", 2, 3840, 1200, 260), 45, 0, 2), "10"));
  lines.push_back(Sequenced(Priced(SortLine(kTypeW, "B2", 1, 4000, 1200, 260), 45, 0), "2"));
  lines.push_back(Sequenced(Priced(SortLine(kTypeW, "B3", 3, 3840, 1400, 300), 47, 25), "1a"));
  lines.push_back(Sequenced(Priced(SortLine(kTypePlate, "p1", 2, 240, 8, 96), 0, 55), "10"));
  lines.push_back(Sequenced(Priced(SortLine(kTypePlate, "p2", 4, 240, 8, 120), 0, 55), "2"));
  TMaterialItem bolt = SortLine(kTypeBolt, "", 50, 48, 12, 0);
  bolt.Grade = 325;
  lines.push_back(Sequenced(Priced(bolt, 1, 10), "10"));
  // The two items differ only in their mark, so they fall under one description.
  for (const char* mark : {"m1", "m2"}) {
    TMaterialItem misc = SortLine(kTypeMiscItem, mark, 3, 0, 0, 0);
    misc.Remarks = "SHIM PACK";
    PackMiscItemWeightIntoRemarks(misc.Remarks, 12, 50);
    // On a miscellaneous item the Camber field carries the price unit. The unit weight, 12.50
    // here, travels in the remarks in the same way.
    misc.Camber = puEach;
    misc.GradePrefix = ' ';
    misc.Grade = 0;
    lines.push_back(Sequenced(Priced(misc, 5, 25), "2"));
  }
  return lines;
}

class SortedListReportTest : public ::testing::Test {
 protected:
  SortedListReportTest() {
    SetPrintoutInfoDefaults(root, info, true, false);
    info.FontFace = "Courier New";
    // The double width count is half the normal one, here and in the estimating test; change them
    // as a pair.
    info.NormalWidthCharsPerLine = 164;
    info.DoubleWidthCharsPerLine = 82;
    info.LinesPerPage = 60;
    // Fixed, like the names below, because the print files are compared byte for byte and today's
    // date would make them differ.
    info.Date = "12/13/2026";
    info.Contract = "C-77";
    job.DataRoot = root;
    job.FolderNumber = 1;
    job.JobNumber = 1;
    job.HeadingTexts.JobName = "MILL BUILDING";
    job.HeadingTexts.SiteInfo.CompanyName = "ACME STEEL";
    TPriceUnitArray units{};
    units.fill(puLb);
    // Shapes are priced by the hundredweight and bolts by the piece, so the reports meet more than
    // one way of working out a price; the other types stay at pounds.
    units[kTypeW] = puCWT;
    units[kTypeBolt] = puEach;
    WritePriceUnitsFile(root, units);
  }

  // With sort false only the unsorted job is written, for a test that supplies the sorted file
  // itself. The ASSERT needs a void function and leaves only this helper, so the test goes on
  // after a failed sort.
  void WriteJob(const std::vector<TMaterialItem>& lines, bool sort = true) {
    test::WriteSortJob(root, 1, 1, lines);
    if (sort)
      ASSERT_EQ(SortJob({root, 1, 1, true}, TSortingMethod::NonPhysicallyBySize).Outcome,
                TSortingOutcome::Sorted);
  }

  // Runs one report and loads its print file into bytes, which the Count and ExpectGolden checks
  // then read. A run that leaves no file gives empty bytes, not those of the run before.
  int Print(bool estimating, bool labels, std::function<void(TPrintFile&)> afterLine = {}) {
    TPrintFile file;
    TSortedReportRun run{file, printFile, false, {}};
    // The hook gets the open print file, which lets a test cancel from inside the run. The
    // captured references are good only during this call, which is as long as the run lasts.
    if (afterLine) run.ProcessMessages = [&] { afterLine(file); };
    const int status = PrintSortedOrderReport(estimating, labels, info, job, run);
    bytes = FileExists(printFile).Present() ? test::ReadFileBytes(printFile) : std::string();
    return status;
  }

  void ExpectGolden(const std::string& name) {
    const std::string path = std::string(KV_TEST_SOURCE_DIR) + "/reports/golden/" + name;
    // A missing golden file counts as empty, so the comparison fails and shows the whole output
    // instead of stopping on a read error.
    const std::string golden = FileExists(path).Present() ? test::GoldenPrintFile(name) : std::string();
    // Keeps the actual bytes in the temporary folder on a mismatch, for comparing with the golden
    // file or replacing it.
    if (bytes != golden) test::WriteFileBytes(::testing::TempDir() + name, bytes);
    // Both sides go through ShowPrintCodes so that printer control codes are readable in the
    // failure text.
    EXPECT_EQ(test::ShowPrintCodes(bytes), test::ShowPrintCodes(golden)) << name;
  }

  std::size_t Count(const std::string& text) const {
    std::size_t n = 0;
    // Moves on by one character after a hit, so overlapping matches are counted too.
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
    return n;
  }

  // Declared first because root and printFile take their initial values from it.
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  std::string root = folder.Path();
  std::string printFile = folder / "1234_PrntData._0001";
  TPrintoutInfo info;
  TSortedReportJob job;
  std::string bytes;
};

TEST_F(SortedListReportTest, TheSortedListOfASmallJob) {
  WriteJob(SmallJob());
  EXPECT_EQ(Print(false, false), kSortedReportDone);
  ExpectGolden("sorted_list.prn");
}

TEST_F(SortedListReportTest, TheSortedEstimatingListWithASummaryForEachSequence) {
  WriteJob(SmallJob());
  info.SortedReportSeparateSequenceSummaries = true;
  // The estimating list is wider than the plain one, so both widths are raised from the
  // constructor's 164 and 82.
  info.NormalWidthCharsPerLine = 218;
  info.DoubleWidthCharsPerLine = 109;
  EXPECT_EQ(Print(true, false), kSortedReportDone);
  ExpectGolden("sorted_estimating_list.prn");
  // Sequences in natural order, case ignored, the whole job last.
  const std::size_t first = bytes.find("*** SEQUENCE 1a SUMMARY ***");
  const std::size_t second = bytes.find("*** SEQUENCE 2 SUMMARY ***");
  const std::size_t third = bytes.find("*** SEQUENCE 10 SUMMARY ***");
  const std::size_t job = bytes.find("*** JOB SUMMARY ***");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, job);
  // npos is the largest value of its type, so a missing caption in the middle fails the comparison
  // that follows it. The last caption has none after it and needs this check.
  EXPECT_NE(job, std::string::npos);
}

TEST_F(SortedListReportTest, SummaryOnlyPrintsNoItemOrGroupLines) {
  WriteJob(SmallJob());
  info.SortedReportSummaryOnly = true;
  EXPECT_EQ(Print(false, false), kSortedReportDone);
  EXPECT_EQ(Count("GROUP "), 0u);
  EXPECT_EQ(Count(" 1) "), 0u);
  EXPECT_EQ(Count("W SHAPES:"), 0u);
  EXPECT_EQ(Count("*** JOB SUMMARY ***"), 1u);
  // The run changes the caller's options: summary only is carried out by switching off all the
  // types, and info still shows that afterwards.
  EXPECT_TRUE(std::none_of(info.SortedReportTypesToPrint.begin(), info.SortedReportTypesToPrint.end(),
                           [](bool printed) { return printed; }));
}

TEST_F(SortedListReportTest, TypesLeftOutAreNotPrintedButStillSummarised) {
  WriteJob(SmallJob());
  // The W shapes are B1, B2 and B3 with 2, 1 and 3 pieces, the 6 that the summary has to show
  // although none of them is listed.
  info.SortedReportTypesToPrint[kTypeW] = false;
  EXPECT_EQ(Print(false, false), kSortedReportDone);
  EXPECT_EQ(Count("W SHAPES:"), 0u);
  EXPECT_EQ(Count("B1"), 0u);
  EXPECT_EQ(Count("PLATES:"), 1u);
  // The summary still counts the 6 W-shape pieces.
  EXPECT_NE(bytes.find("      6   W SHAPE "), std::string::npos) << test::ShowPrintCodes(bytes);
}

TEST_F(SortedListReportTest, MoreSequencesThanHaveRoomWarnOnceAndLeaveTheJobSummaryAlone) {
  std::vector<TMaterialItem> lines;
  // Makes 251 different sequences, 0 to 250, with one rod each. Every rod has its own length, so
  // no two lines are alike.
  for (int i = 0; i < 251; ++i)
    lines.push_back(
        Sequenced(test::SortLine(kTypeRod, "R" + std::to_string(i), 1, 192 + i, 8), std::to_string(i)));
  WriteJob(lines);
  info.SortedReportSeparateSequenceSummaries = true;
  info.SortedReportSummaryOnly = true;
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  EXPECT_EQ(Print(false, false), kSortedReportDone);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("more sequences than can be individually summarized"),
            std::string::npos);
  // The run switches the option off in info itself, so the caller sees that the separate summaries
  // were given up.
  EXPECT_FALSE(info.SortedReportSeparateSequenceSummaries);
  EXPECT_EQ(Count("*** SEQUENCE"), 0u);
  EXPECT_EQ(Count("*** JOB SUMMARY ***"), 1u);
  // The one row of the table, underlined as a table's last row is.
  EXPECT_EQ(Count(UnderlinedText("     251") + UnderlinedText("   ") + UnderlinedText("ROD          ")), 1u)
      << test::ShowPrintCodes(bytes);
}

TEST_F(SortedListReportTest, ACombinedEntryPrintsItsRecordWithTheCombinedQuantity) {
  std::vector<TMaterialItem> lines;
  // Rod Ri has quantity i, which makes it plain whether a printed quantity came from the record or
  // from the sorted file.
  for (int i = 1; i <= 6; ++i) lines.push_back(test::SortLine(kTypeRod, "R" + std::to_string(i), i, 192, 8));
  WriteJob(lines, false);
  // As a sort that folded records 5 and 6 into 5 would leave it.
  WriteSortedItemFile(GetSortedMaterialFilePath(kTypeRod, root, 1, 1), {{5, 12}, {1, 0}}, 6);
  EXPECT_EQ(Print(false, false), kSortedReportDone);
  EXPECT_EQ(Count("R5"), 1u);
  EXPECT_EQ(Count("R6"), 0u);
  // 13 pieces, record 5's at 12 and record 1's one.
  EXPECT_NE(bytes.find("R5                     12"), std::string::npos) << test::ShowPrintCodes(bytes);
  EXPECT_EQ(Count(UnderlinedText("      13") + UnderlinedText("   ") + UnderlinedText("ROD          ")), 1u)
      << test::ShowPrintCodes(bytes);
}

TEST_F(SortedListReportTest, LabelsComeOnePerPieceWithTheWeightOfOnePiece) {
  std::vector<TMaterialItem> lines = {test::SortLine(kTypeW, "B7", 4, 3840, 1200, 260),
                                      test::SortLine(kTypeW, "B8", 1, 1920, 1200, 260)};
  WriteJob(lines);
  // Replaces the report options that the constructor set; the last argument is true here, where
  // the constructor passed false.
  SetPrintoutInfoDefaults(root, info, true, true);
  EXPECT_EQ(Print(false, true), kSortedReportDone);
  EXPECT_EQ(Count("B7"), 4u);
  EXPECT_EQ(Count("B8"), 1u);
  // W12x26 at 20 ft is 520 lb a piece (2,080 for the line), at 10 ft 260.
  EXPECT_EQ(Count("WEIGHT:    520.00 LBS."), 4u) << test::ShowPrintCodes(bytes);
  EXPECT_EQ(Count("WEIGHT:    260.00 LBS."), 1u);
  // The weight of the whole line, 4 times 520, must not show up on a label for one piece.
  EXPECT_EQ(Count("2080"), 0u);
  EXPECT_EQ(Count("SUMMARY"), 0u);
  // In the sorted order.
  const bool b7First =
      ReadSortedItemFile(GetSortedMaterialFilePath(kTypeW, root, 1, 1), 2)[0].RecordNumber == 1;
  // Compared with the sorted file instead of a fixed order, so the test holds whichever of the two
  // lengths the sort puts first.
  EXPECT_EQ(bytes.find("B7") < bytes.find("B8"), b7First);
}

TEST_F(SortedListReportTest, RunsThatEndCancelledLeaveNoPrintFile) {
  struct Case {
    const char* what;
    // Runs after the job is written and sorted, and takes away the file that the case is about.
    std::function<void()> arrange;
    bool cancelAfterFirstLine;
    const char* message;  // the start of the user's message, or nothing
  };
  const std::vector<Case> cases = {
      {"empty job", [&] { DeleteFileVerified(GetUnsortPath(root, 1, 1), false); }, false,
       "Sorry...this job is empty"},
      {"missing sorted copy",
       [&] { DeleteFileVerified(GetSortedMaterialFilePath(kTypePlate, root, 1, 1), false); }, false,
       "The sorted order of the Plates"},
      {"cancelled by the user", [] {}, true, nullptr},
  };
  for (const Case& c : cases) {
    // Writes and sorts the job anew for each case, since the case before may have deleted one of
    // its files.
    WriteJob(SmallJob());
    // Without a file already in place, a run that merely failed to create one would pass. This way
    // the run has to remove the old file too.
    test::WriteFileBytes(printFile, "an earlier run's file");
    c.arrange();
    test::ScriptedUserMessages messages;
    // The user's own cancel shows no message, so no answer is queued for it.
    if (c.message) messages.Answer(MessageButton::Ok);
    int lines = 0;
    const int status = Print(false, false, [&](TPrintFile& f) {
      // Cancels at the first callback only. In the other cases the test stops at the flag, and the
      // run has to end cancelled by itself.
      if (c.cancelAfterFirstLine && ++lines == 1) f.SetCancelPrinting();
    });
    EXPECT_EQ(status, kSortedReportCancelled) << c.what;
    EXPECT_FALSE(FileExists(printFile).Present()) << c.what;
    if (c.message) {
      ASSERT_EQ(messages.Texts().size(), 1u) << c.what;
      EXPECT_EQ(messages.Texts()[0].rfind(c.message, 0), 0u) << c.what << ": " << messages.Texts()[0];
    }
  }
}

TEST_F(SortedListReportTest, ATypeThatGoesOnToANewPageRepeatsItsCaptionAsContinued) {
  std::vector<TMaterialItem> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back(test::SortLine(kTypeRod, "R" + std::to_string(i), 1, 192 + i, 8));
  WriteJob(lines);
  // Half the usual page length, so that 40 rods cannot fit on one page.
  info.LinesPerPage = 30;
  EXPECT_EQ(Print(false, false), kSortedReportDone);
  // The closing underline code right after the colon singles out the first caption, because a
  // continued one has more text before its underline ends.
  EXPECT_EQ(Count("RODS:" + PrinterControlCodes().StopUnderline), 1u);
  EXPECT_GE(Count("RODS:  (CONTD.)"), 1u);
  // Every page of rows starts with the caption and its rows at 1.
  EXPECT_EQ(Count("\r\n 1) "), Count("RODS:"));
  EXPECT_GE(Count("\r\n 1) "), 2u);
}

}  // namespace
}  // namespace kv
