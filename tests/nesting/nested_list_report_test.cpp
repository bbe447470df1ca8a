// The nested list of a job's length nest: the three ways alike patterns and
// pieces are put together (golden print files), the headers of patterns cut
// once, twice and more, the keep-together of a pattern on a page, the
// stock summary, summary-only and types left out, labels for every stock
// cut, cancelling, and damaged results.
#include <gtest/gtest.h>

#include <random>

#include "nested_report_fixture.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

using test::SortLine;

// W shapes: three 20' beams that differ only in piece mark, a 12'-6" beam,
// and a cambered one the nest left out; one angle.
std::vector<TMaterialItem> Lines() {
  std::vector<TMaterialItem> lines;
  lines.push_back(SortLine(kTypeW, "B1", 2, 3840, 1200, 260));
  lines.push_back(SortLine(kTypeW, "B2", 1, 3840, 1200, 260));
  lines.push_back(SortLine(kTypeW, "B3", 1, 3840, 1200, 260));
  lines.push_back(SortLine(kTypeW, "B4", 2, 2400, 1200, 260));
  TMaterialItem cambered = SortLine(kTypeW, "C1", 2, 4800, 1200, 260);
  cambered.Camber = 12;
  lines.push_back(cambered);
  lines.push_back(SortLine(kTypeAngle, "L1", 1, 1920, 64, 64));
  lines.back().Desc3 = 4;
  return lines;
}

TLengthNestPattern Pattern(int stock, std::vector<int> items, int used, int drop, int source = 1) {
  return TLengthNestPattern{stock, source, std::move(items), used, drop};
}

// Two 40' stocks cut [B1 B2], a third [B1 B3] (alike by length only), and a
// 50' stock cut [B1 B4 B4]; C1 not nested for its camber.
TLengthNestResultFile Result() {
  TLengthNestResultFile result;
  TLengthNestTypeResult w;
  w.MaterialType = kTypeW;
  w.CutWidth = 2;
  w.MillingClearance = 4;
  TLengthNestGroupResult group;
  group.StockLengths = {7680, 9600};
  group.Patterns = {Pattern(1, {1, 2}, 7680, 0), Pattern(1, {1, 2}, 7680, 0), Pattern(1, {1, 3}, 7680, 0),
                    Pattern(2, {1, 4, 4}, 8640, 960, 2)};
  group.NonNestable = {{5, 2, kReasonCamberedNotNested}};
  w.Groups.push_back(group);
  result.Types.push_back(w);
  TLengthNestTypeResult angles;
  angles.MaterialType = kTypeAngle;
  TLengthNestGroupResult angleGroup;
  angleGroup.StockLengths = {3840};
  angleGroup.Patterns = {Pattern(1, {1}, 1920, 1920)};
  angles.Groups.push_back(angleGroup);
  result.Types.push_back(angles);
  return result;
}

class NestedListReportTest : public test::NestedReportFixture {
 protected:
  NestedListReportTest() {
    WriteJob(Lines());
    WriteLengthResult(Result());
  }
};

TEST_F(NestedListReportTest, EachDupeModeCombinesPatternsAndPiecesItsOwnWay) {
  struct Case {
    char mode;
    const char* golden;
    int cutOnce, cutTwice, cutThrice;
  };
  // The angle's one stock adds a pattern cut once to each.
  for (const Case& c :
       {Case{'A', "nested_list_mode_a.prn", 5, 0, 0}, Case{'B', "nested_list_mode_b.prn", 2, 0, 1},
        Case{'C', "nested_list_mode_c.prn", 3, 1, 0}}) {
    SCOPED_TRACE(c.mode);
    info.NestedReportDupeMode = c.mode;
    ASSERT_EQ(Print(false), kNestedReportDone);
    ExpectGolden(c.golden);
    EXPECT_EQ(Count("1 STOCK LENGTH CUTS THE FOLLOWING:"), static_cast<std::size_t>(c.cutOnce));
    EXPECT_EQ(Count("2 STOCK LENGTHS, EACH CUTS THE FOLLOWING: "), static_cast<std::size_t>(c.cutTwice));
    EXPECT_EQ(Count(Underlined("twice") + ")"), static_cast<std::size_t>(c.cutTwice));
    EXPECT_EQ(Count(Underlined("3") + " times)"), static_cast<std::size_t>(c.cutThrice));
    // Mode B shows no marks; the others show every mark.
    EXPECT_EQ(Count(" B2 "), c.mode == 'B' ? 0u : (c.mode == 'A' ? 2u : 1u));
  }
}

TEST_F(NestedListReportTest, AlikePiecesNextToEachOtherShareALine) {
  info.NestedReportDupeMode = 'A';
  ASSERT_EQ(Print(false), kNestedReportDone);
  // [B1 B4 B4]: B1 on its own line, the two B4 on one line of quantity 2.
  const std::size_t b4 = bytes.find(" B4 ");
  ASSERT_NE(b4, std::string::npos);
  const std::string line = bytes.substr(b4, bytes.find("\r\n", b4) - b4);
  EXPECT_NE(line.find("    2 "), std::string::npos) << line;
  EXPECT_EQ(Count(" B4 "), 1u);
  // A drop of nothing reads NONE., a 5' drop its length.
  EXPECT_EQ(Count("    DROP: NONE."), 3u);
  EXPECT_EQ(Count("    DROP:   5'- 0      "), 1u) << test::ShowPrintCodes(bytes);
}

TEST_F(NestedListReportTest, ThePatternHeaderSaysHowOftenTheStockIsCut) {
  // Five alike stocks in mode C: the count underlined and " times)".
  TLengthNestResultFile result = Result();
  auto& patterns = result.Types[0].Groups[0].Patterns;
  patterns = {Pattern(1, {1, 1}, 7680, 0), Pattern(1, {1, 1}, 7680, 0), Pattern(1, {1, 1}, 7680, 0),
              Pattern(1, {1, 1}, 7680, 0), Pattern(1, {1, 1}, 7680, 0)};
  WriteLengthResult(result);
  info.NestedReportDupeMode = 'C';
  info.UseColor = true;
  ASSERT_EQ(Print(false), kNestedReportDone);
  const std::string header = "5 STOCK LENGTHS, EACH CUTS THE FOLLOWING: ";
  ASSERT_EQ(Count(header), 1u);
  EXPECT_EQ(Count("(cut this pattern " + Underlined("5") + " times)"), 1u);
  // In colour the note stands out, and the colour goes back to black after it.
  const std::size_t at = bytes.find(header);
  const std::string colourCodes =
      bytes.substr(at + header.size(), bytes.find("(cut", at) - at - header.size());
  EXPECT_GT(colourCodes.size(), 0u);
  // The summary counts all five stocks.
  EXPECT_NE(bytes.find("      5 "), std::string::npos);
}

TEST_F(NestedListReportTest, APatternIsKeptTogetherOnOnePage) {
  info.NestedReportDupeMode = 'A';
  info.LinesPerPage = 24;
  ASSERT_EQ(Print(false), kNestedReportDone);
  ExpectGolden("nested_list_short_pages.prn");
  // No page ends between a pattern's header and its footer.
  const std::string newPage = PrinterControlCodes().StartNewPage;
  for (std::size_t at = bytes.find("STOCK LENGTH CUTS"); at != std::string::npos;
       at = bytes.find("STOCK LENGTH CUTS", at + 1)) {
    const std::size_t footer = bytes.find("STOCK LENGTH: ", at);
    ASSERT_NE(footer, std::string::npos);
    EXPECT_EQ(bytes.substr(at, footer - at).find(newPage), std::string::npos) << test::ShowPrintCodes(bytes);
  }
}

TEST_F(NestedListReportTest, TheStockSummaryCountsStocksBySourceAndTheItemsLeftOut) {
  info.NestedReportDupeMode = 'C';
  ASSERT_EQ(Print(false), kNestedReportDone);
  const std::size_t summary =
      bytes.find("SUMMARY OF ALL STOCK W SHAPES REQUIRED, INCLUDING NON-NESTABLE ITEMS:");
  ASSERT_NE(summary, std::string::npos);
  const std::string rest = bytes.substr(summary);
  // Three 40' stocks from the supplier, one 50' from the shop's own stock.
  EXPECT_NE(rest.find("40'- 0        A36                              3 "), std::string::npos);
  EXPECT_NE(rest.find("SOURCE: SUPPLIER STOCK"), std::string::npos);
  EXPECT_NE(rest.find("SOURCE: IN-HOUSE INVENTORY"), std::string::npos);
  // The cambered beam, left out, with its camber; its line comes last and
  // carries the underlined weights.
  const std::size_t notNested = rest.find("NOT NESTED! (3/4\" CAMBER)");
  ASSERT_NE(notNested, std::string::npos) << test::ShowPrintCodes(rest);
  EXPECT_LT(rest.find("SOURCE: IN-HOUSE INVENTORY"), notNested);
  EXPECT_NE(rest.find("TOTALS:            "), std::string::npos);
}

TEST_F(NestedListReportTest, SummaryOnlyAndTypesLeftOut) {
  struct Case {
    bool summaryOnly;
    bool angles;
    bool excludedSummaries;
    bool patterns, anglePatterns, angleSummary;
  };
  for (const Case& c :
       {Case{true, true, false, false, false, true}, Case{false, false, false, true, false, false},
        Case{false, false, true, true, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.summaryOnly << c.angles << c.excludedSummaries);
    info.NestedReportSummaryOnly = c.summaryOnly;
    info.NestedReportTypesToPrint[kTypeAngle] = c.angles;
    info.NestedReportPrintSummariesForExcludedTypes = c.excludedSummaries;
    ASSERT_EQ(Print(false), kNestedReportDone);
    EXPECT_EQ(Count("STOCK LENGTH CUTS THE FOLLOWING:") > 0, c.patterns);
    EXPECT_EQ(Count("ANGLES:") > 0, c.anglePatterns);
    EXPECT_EQ(Count("SUMMARY OF ALL STOCK ANGLES") > 0, c.angleSummary);
    EXPECT_EQ(Count("SUMMARY OF ALL STOCK W SHAPES"), 1u);
  }
}

TEST_F(NestedListReportTest, LabelsComeForEveryStockCutAndEveryPieceLeftOut) {
  // Mode A, as the labels dialog sets it: [B1 B2] three times gives three
  // labels of each, the cambered beam left out twice two labels.
  TLengthNestResultFile result = Result();
  auto& patterns = result.Types[0].Groups[0].Patterns;
  patterns = {Pattern(1, {1, 2}, 7680, 0), Pattern(1, {1, 2}, 7680, 0), Pattern(1, {1, 2}, 7680, 0)};
  WriteLengthResult(result);
  for (char mode : {'A', 'C'}) {
    info.NestedReportDupeMode = mode;
    info.NestedReportTypesToPrint[kTypeAngle] = false;
    ASSERT_EQ(Print(true), kNestedReportDone);
    EXPECT_EQ(Count("PIECE MARK: "), 8u) << mode;
    EXPECT_EQ(Count("B1"), 3u);
    EXPECT_EQ(Count("B2"), 3u);
    EXPECT_EQ(Count("C1"), 2u);
    EXPECT_EQ(Count("L1"), 0u);
    EXPECT_EQ(Count("NESTED LIST"), 0u);
  }
}

TEST_F(NestedListReportTest, APlateResultFollowsAndAJobWithoutALengthResultPrintsOnlyPlates) {
  test::PlateResultWords plates;
  plates.Put({0, 0, 0, -32001, -32001, -32001});
  WritePlateResult(plates);
  TPrintFile file;
  TNestedReportRun run{file, printFile, false, {}};
  TNestedUnits units;
  EXPECT_EQ(PrintNestedListReport(false, info, job, run, units), kNestedReportPlatesFollow);
  EXPECT_TRUE(file.IsOpen());
  file.Close();
  DeleteFileIfPresent(LengthNestingResultFileName(root, 1, 1), false);
  EXPECT_EQ(Print(false), kNestedReportDone);
  EXPECT_EQ(Count("STOCK LENGTH"), 0u);
}

TEST_F(NestedListReportTest, CancellingDeletesThePrintFile) {
  EXPECT_EQ(Print(false, [](TPrintFile& f) { f.SetCancelPrinting(); }), kNestedReportCancelled);
  EXPECT_FALSE(FileExists(printFile).Present());
}

TEST_F(NestedListReportTest, AResultNamingAnItemTheJobLacksIsAClearError) {
  TLengthNestResultFile result = Result();
  result.Types[0].Groups[0].Patterns[0].ItemNumbers = {1, 9};
  WriteLengthResult(result);
  try {
    Print(false);
    FAIL() << "no error";
  } catch (const KvError& e) {
    EXPECT_NE(std::string(e.what()).find("names item 9 of the W Shapes"), std::string::npos) << e.what();
  }
}

// Damaged results: every word changed at random, or the file cut short,
// gives a report or a clear error, never a read outside a table (the
// sanitizer build checks).
TEST_F(NestedListReportTest, DamagedResultsGiveAnErrorOrAReport) {
  const std::string good = EncodeLengthNestResult(Result());
  std::mt19937 random(31);
  int errors = 0;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = good;
    if (round % 3 == 0) {
      damaged.resize(random() % good.size());
    } else {
      for (int n = 0; n < 1 + round % 4; ++n) {
        const std::size_t word = random() % (damaged.size() / 2);
        const int value = static_cast<int>(random() % 65536) - 32768;
        damaged[2 * word] = static_cast<char>(value & 0xFF);
        damaged[2 * word + 1] = static_cast<char>((value >> 8) & 0xFF);
      }
    }
    test::WriteFileBytes(LengthNestingResultFileName(root, 1, 1), damaged);
    try {
      const int status = Print(false);
      EXPECT_EQ(status, kNestedReportDone);
    } catch (const KvError& e) {
      EXPECT_NE(std::string(e.what()).find("Nest the job again"), std::string::npos) << e.what();
      ++errors;
    }
  }
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace kv
