// The plate part of the nested report: a sheet of several pieces drawn and
// listed (golden print file), the unused remainder, a sheet too long to
// draw, the scale search that measures without printing, the stock
// summary, labels, and damaged results.
#include <gtest/gtest.h>

#include <random>

#include "nested_report_fixture.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

using test::SortLine;

std::vector<TMaterialItem> PlateLines() {
  std::vector<TMaterialItem> lines;
  lines.push_back(SortLine(kTypePlate, "P1", 2, 480, 8, 240));
  lines.push_back(SortLine(kTypePlate, "P2", 2, 384, 8, 192));
  lines.push_back(SortLine(kTypePlate, "P3", 3, 96, 8, 96));
  lines.push_back(SortLine(kTypePlate, "TINY", 1, 16, 8, 16));
  return lines;
}

// A 5' x 10' sheet cut twice: P1 and P2 (turned) across its top, P3 under
// P1; one P3 was left for want of stock.
test::PlateResultWords SheetResult() {
  test::PlateResultWords r;
  r.Put({1, 0, 0});
  r.Put({1, 960, 1920, 1, 2});
  r.Put({2, 1, 3, 1, 0, 0, 0, 2, 1, 242, 0, 3, 0, 0, 482});
  r.Put({-32000, 1, 3, 1, 3, 0});
  r.Put({-32001, -32001, -32001});
  return r;
}

class PlateNestingReportTest : public test::NestedReportFixture {
 protected:
  PlateNestingReportTest() { WriteJob(PlateLines()); }
};

TEST_F(PlateNestingReportTest, ASheetOfSeveralPiecesIsDrawnAndListed) {
  WritePlateResult(SheetResult());
  ASSERT_EQ(Print(false), kNestedReportDone);
  ExpectGolden("plate_report_sheet.prn");
  EXPECT_EQ(Count("  (REMAINDER OF PLATE IS UNUSED.)  "), 1u);
  EXPECT_EQ(Count("NUMBER OF TIMES TO CUT THIS PATTERN: 2"), 1u);
  EXPECT_EQ(Count(" FLIPPED      "), 1u);
  EXPECT_EQ(Count(" NORMAL       "), 2u);
  EXPECT_EQ(Count("FLIPPING OF RECTANGULAR PLATES WITHIN STOCK WAS PERMITTED."), 1u);
  // The scale search measured its trials without a trace in the file.
  EXPECT_EQ(Count("THE FOLLOWING ITEMS ARE TO BE CUT FROM THE STOCK SHOWN ABOVE."), 1u);
  EXPECT_EQ(Count("(P1)"), 1u);
  // The summary: two sheets from the supplier, and the P3 left over.
  EXPECT_EQ(Count("SUMMARY OF ALL STOCK PLATES REQUIRED, INCLUDING NON-NESTABLE ITEMS:"), 1u);
  EXPECT_EQ(Count("SOURCE: SUPPLIER STOCK"), 1u);
  EXPECT_EQ(Count("NOT NESTED! (NOT ENOUGH STOCK)"), 1u);
}

TEST_F(PlateNestingReportTest, ASheetTooLongToDrawGetsItsTextAndItsFigures) {
  test::PlateResultWords r;
  r.Put({1, 0, 0});
  r.Put({1, 16, 32000, 0, 0});
  r.Put({1, 1, 1, 4, 0, 0, 0});
  r.Put({-32000, 0, 0});
  r.Put({-32001, -32001, -32001});
  WritePlateResult(r);
  ASSERT_EQ(Print(false), kNestedReportDone);
  EXPECT_EQ(Count("THIS STOCK IS TOO LARGE TO PRINT DUE TO INSUFFICIENT MEMORY RESOURCES."), 1u);
  EXPECT_EQ(Count("NO PICTORIAL LAYOUT CAN BE PRINTED UNLESS MORE MEMORY (RAM) IS MADE AVAILABLE."), 1u);
  EXPECT_EQ(Count("THE FOLLOWING ITEMS ARE TO BE CUT FROM THE STOCK SHOWN ABOVE."), 1u);
  EXPECT_EQ(Count("SUMMARY OF ALL STOCK PLATES"), 1u);
  // Its labels come without the note, which would shift the labels after it.
  ASSERT_EQ(Print(true), kNestedReportDone);
  EXPECT_EQ(Count("PIECE MARK: "), 1u);
  EXPECT_EQ(Count("TOO LARGE"), 0u);
  EXPECT_EQ(Count("NESTED LIST"), 0u);
}

TEST_F(PlateNestingReportTest, AlikeSheetsAddUpToOneSummaryLine) {
  // Two layouts on equal sheets, cut 2 and 3 times: one line of 5.
  test::PlateResultWords r;
  r.Put({1, 0, 0});
  r.Put({1, 960, 1920, 1, 2});
  r.Put({2, 1, 1, 1, 0, 0, 0});
  r.Put({3, 1, 1, 2, 0, 0, 0});
  r.Put({-32000, 0, 0});
  r.Put({-32001, -32001, -32001});
  WritePlateResult(r);
  info.NestedReportSummaryOnly = true;
  ASSERT_EQ(Print(false), kNestedReportDone);
  EXPECT_EQ(Count("SOURCE: SUPPLIER STOCK"), 1u);
  EXPECT_EQ(Count("     5 "), 1u) << test::ShowPrintCodes(bytes);
  // Summary only: no pictures and no figures.
  EXPECT_EQ(Count("THE FOLLOWING ITEMS"), 0u);
  EXPECT_EQ(Count("-----"), 0u);
}

TEST_F(PlateNestingReportTest, LabelsComeForEveryPieceOfEverySheetCutAndEveryPieceLeft) {
  WritePlateResult(SheetResult());
  ASSERT_EQ(Print(true), kNestedReportDone);
  EXPECT_EQ(Count("PIECE MARK: "), 7u);
  EXPECT_EQ(Count("P1"), 2u);
  EXPECT_EQ(Count("P3"), 3u);
  EXPECT_EQ(Count("THE FOLLOWING ITEMS"), 0u);
  EXPECT_EQ(Count("SUMMARY"), 0u);
}

TEST_F(PlateNestingReportTest, CancellingDeletesThePrintFile) {
  WritePlateResult(SheetResult());
  EXPECT_EQ(Print(false, [](TPrintFile& f) { f.SetCancelPrinting(); }), kNestedReportCancelled);
  EXPECT_FALSE(FileExists(printFile).Present());
}

TEST_F(PlateNestingReportTest, DamagedResultsGiveAnErrorOrAReport) {
  const std::string good = SheetResult().words.Bytes();
  std::mt19937 random(123);
  int errors = 0;
  for (int round = 0; round < 200; ++round) {
    std::string damaged = good;
    if (round % 3 == 0) {
      damaged.resize(random() % good.size());
    } else {
      for (int n = 0; n < 1 + round % 3; ++n) {
        const std::size_t word = random() % (damaged.size() / 2);
        const int value = static_cast<int>(random() % 65536) - 32768;
        damaged[2 * word] = static_cast<char>(value & 0xFF);
        damaged[2 * word + 1] = static_cast<char>((value >> 8) & 0xFF);
      }
    }
    test::WriteFileBytes(PlateNestingResultFileName(root, 1, 1), damaged);
    try {
      EXPECT_EQ(Print(false), kNestedReportDone);
    } catch (const KvError& e) {
      ++errors;
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace kv
