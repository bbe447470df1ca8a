// The entry-order reports: every report of the generator on one small job
// (a Main Member with a bad detail quantity under it, a miscellaneous item
// with an unpriced detail, a metric twin), the limits that end a run, and
// the rules of weights, costs and mark order behind the golden files.
#include <gtest/gtest.h>

#include "reports/print_file_bytes.h"
#include "reports/shipping_pages.h"
#include "reports/unsorted_report_fixture.h"
#include "store/shipping_history_fixture.h"

namespace kv {
namespace {

using test::CountOf;
using test::LineWith;

// B1 holds two trusses: 4 beams (2 each) and 3 plates, which do not divide
// among 2 trusses; C1 is a kit whose plates have no price of their own.
std::vector<TMaterialItem> SmallJob(bool metric) {
  std::vector<TMaterialItem> lines;
  lines.push_back(test::MainMemberLine("B1", 2, "TRUSS T1"));
  lines.back().WholePrice = 150;
  lines.push_back(test::JobLine(kTypeW, "w1", 4, metric ? 6096 : 3840, 1200, 260));
  lines.back().WholePrice = 1;
  lines.back().DecimalPrice = 50;
  lines.back().DecimalShop = 50;
  lines.back().MillMark = "H7";
  lines.push_back(test::JobLine(kTypePlate, "p1", 3, metric ? 381 : 240, 8, metric ? 152 : 96));
  lines.back().DecimalPrice = 45;
  lines.push_back(test::MiscLine("C1", 1, "ANCHOR KIT", 12, 50));
  lines.back().WholePrice = 40;
  lines.push_back(test::JobLine(kTypePlate, "p2", 2, metric ? 305 : 192, 4, metric ? 102 : 64));
  return lines;
}

class SmallJobReports : public test::EntryOrderReportTest {
 protected:
  SmallJobReports() {
    SaveJob(SmallJob(false));
    // One truss of B1 went out in March.
    test::WriteFileBytes(HistoryPath(), test::BlankHeaderTicket({{"B1", 1}}, 2026, 3, 7));
  }
  void ComposeTicket() {
    // The ticket builder's work: C1 first, then one truss of B1.
    ShippingWorkspace& s = job.Shipping;
    s.num_marks_to_print = 2;
    s.TicketMarkIndexes[0] = 2;
    s.TicketQuantities[0] = 1;
    s.TicketMarkIndexes[1] = 1;
    s.TicketQuantities[1] = 1;
    info.CustomerPo = "PO-77";
    info.ShipVia = "OWN TRUCK";
  }
};

void ExpectGolden(const std::string& actual, const std::string& name) {
  const std::string golden = test::GoldenPrintFile(name);
  if (actual != golden) test::WriteFileBytes(::testing::TempDir() + name, actual);
  EXPECT_EQ(test::ShowPrintCodes(actual), test::ShowPrintCodes(golden)) << name;
}

TEST_F(SmallJobReports, EveryReportOfTheJobMatchesItsGoldenFile) {
  struct Case {
    int selector;
    bool unitPricing;
    bool alphabetic;
    const char* golden;
  };
  const Case cases[] = {
      {usUnsortedList, false, false, "unsorted_list.prn"},
      {usUnsortedEstimatingList, false, false, "unsorted_estimating_list.prn"},
      {usShippingEstimating, true, false, "shipping_estimating.prn"},
      {usMasterShipperEstimating, false, false, "master_shipper_estimating.prn"},
      {usShippingList, false, false, "shipping_list.prn"},
      {usMasterShipper, false, false, "master_shipper.prn"},
      {usMasterShipper, false, true, "master_shipper_alphabetic.prn"},
      {usShippingTicket, false, false, "shipping_ticket.prn"},
      {usShippingStatus, false, false, "shipping_status.prn"},
      {usShortageReport, false, false, "shortage_report.prn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    info.AlphaSortPieceMarks = c.alphabetic;
    if (c.selector == usShippingTicket) ComposeTicket();
    ExpectGolden(Bytes(c.selector, c.unitPricing), c.golden);
  }
}

TEST_F(SmallJobReports, TheMetricJobWeighsItsMillimetres) {
  SaveJob(SmallJob(true), 'M');
  ExpectGolden(Bytes(usUnsortedList), "unsorted_list_metric.prn");
}

TEST_F(SmallJobReports, ABadDetailQuantityReplacesTheWeightOfOnePieceAndMarksTheRecord) {
  info.UseColor = true;
  const std::string bytes = Bytes(usShippingList);
  const std::vector<std::string> lines = Lines(usShippingList);
  EXPECT_NE(LineWith(lines, "WEIGHT OF ALL PIECES B1:").find("WEIGHT OF 1 PIECE: BAD DETAIL-ITEM QUANTITY!"),
            std::string::npos);
  // C1's plates come two to one kit: its weight of one piece is printed.
  EXPECT_NE(LineWith(lines, "WEIGHT OF ALL PIECES C1:").find(" LBS."), std::string::npos);
  EXPECT_EQ(CountOf(lines, "BAD DETAIL-ITEM QUANTITY!"), 1);
  EXPECT_NE(bytes.find(PrinterControlCodes().SetColor + "      255BAD DETAIL"), std::string::npos);
  EXPECT_TRUE(job.Shipping.shipping_ticket_info[0].detail_item_error);
  EXPECT_FALSE(job.Shipping.shipping_ticket_info[1].detail_item_error);
  EXPECT_EQ(job.Shipping.num_main_marks, 2);
  EXPECT_EQ(job.Shipping.MiscAndMainDescriptions[0].substr(0, 8), "TRUSS T1");
  EXPECT_EQ(job.Shipping.shipping_ticket_info[1].index_of_misc_or_main_desc, 2);
}

TEST_F(SmallJobReports, UnitPricingCostsOnlyUnpricedDetailsAtTheirMajorLinesPrice) {
  const std::vector<std::string> priced = Lines(usShippingEstimating, true);
  // p2 has no price: it takes C1's 40.00 each; p1 keeps its own 0.45 a pound.
  EXPECT_NE(LineWith(priced, " p2 ").find("   40.00  Each     80.00"), std::string::npos);
  EXPECT_NE(LineWith(priced, " p1 ").find("    0.45  Lb."), std::string::npos);
  EXPECT_NE(LineWith(priced, " C1 ").find("   40.00  Each     40.00"), std::string::npos);
  const std::vector<std::string> plain = Lines(usShippingEstimating, false);
  EXPECT_NE(LineWith(plain, " p2 ").find("    0.00  Lb.       0.00"), std::string::npos);
}

TEST_F(SmallJobReports, TheMasterShipperPrintsOnlyTheMajorLinesAndADetailCarryingTheMark) {
  std::vector<TMaterialItem> lines = SmallJob(false);
  lines.push_back(test::JobLine(kTypePlate, "C1", 1, 192, 4, 64));
  SaveJob(lines);
  const std::vector<std::string> printed = Lines(usMasterShipper);
  EXPECT_EQ(CountOf(printed, " B1 "), 1);
  EXPECT_EQ(CountOf(printed, " C1 "), 2);
  EXPECT_EQ(CountOf(printed, " w1 "), 0);
  EXPECT_EQ(CountOf(printed, " p1 "), 0);
}

TEST_F(SmallJobReports, LabelsComeInMarkOrderEvenWhenTheUserAskedForJobOrder) {
  info.AlphaSortPieceMarks = false;
  const std::string labels = Bytes(usMasterShipper, false, true);
  EXPECT_TRUE(info.AlphaSortPieceMarks);
  // Two labels of B1 (one per truss), one of C1, marks in double width.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), '\n'), 3 * 18);
  EXPECT_LT(labels.find("B1"), labels.find("C1"));
}

TEST_F(SmallJobReports, ThreeDecimalsOrRoundingUpLeaveThePerPieceColumnBlank) {
  info.DecimalPlaces = 1;
  const std::string w1 = LineWith(Lines(usUnsortedList), " w1 ");
  // 4 beams of 20 ft at 26 lb: 2080 lb, no per-piece weight.
  EXPECT_NE(w1.find("S001" + std::string(11, ' ') + "     2080.0"), std::string::npos) << w1;
  info.DecimalPlaces = 2;
  info.ForceRoundUp = true;
  EXPECT_NE(LineWith(Lines(usUnsortedList), " w1 ").find("S001" + std::string(11, ' ') + "    2080.00"),
            std::string::npos);
  info.ForceRoundUp = false;
  EXPECT_NE(LineWith(Lines(usUnsortedList), " w1 ").find("S001    520.00     2080.00"), std::string::npos);
}

TEST_F(SmallJobReports, AMainMemberPrintsNoWeightAndOnlyItsPriceWhenEstimating) {
  const std::string b1 = LineWith(Lines(usUnsortedEstimatingList), " B1 ");
  EXPECT_NE(b1.find("S001 " + std::string(20, ' ') + "  150.00  Each "), std::string::npos) << b1;
  EXPECT_EQ(b1.size(), b1.find("Each ") + 5);
}

TEST_F(SmallJobReports, ListLinesAreFollowedByABlankLineExceptAtTheFootOfThePage) {
  info.LinesPerPage = 20;  // the heading takes 13 lines: the body has room for 7
  const std::vector<std::string> lines = Lines(usUnsortedList);
  ASSERT_GE(lines.size(), 36u);
  EXPECT_NE(lines[13].find(" B1 "), std::string::npos);
  EXPECT_EQ(lines[14], "");
  // C1 stands on the page's last line, without its blank; p2 begins page 2.
  EXPECT_NE(lines[19].find(" C1 "), std::string::npos);
  EXPECT_EQ(lines[20].substr(0, 10), "**********");
  EXPECT_NE(lines[33].find(" p2 "), std::string::npos);
  EXPECT_EQ(lines[34], "");
}

// The run ends with its message, no print file and status 9.
class ReportLimits : public test::EntryOrderReportTest {};

TEST_F(ReportLimits, EveryReportOfAJobWithoutLinesSaysSo) {
  test::ScriptedUserMessages messages;
  for (int selector = usUnsortedList; selector <= usShortageReport; ++selector) {
    messages.Answer(MessageButton::Ok);
    EXPECT_EQ(Run(selector), kUnsortedReportCancelled);
    EXPECT_FALSE(FileExists(printFile).Present());
  }
  ASSERT_EQ(messages.Texts().size(), 9u);
  EXPECT_EQ(messages.Texts()[8],
            "Sorry...this job is empty; it does not yet contain any material items.  Thus, the report is not "
            "available.");
}

TEST_F(ReportLimits, TheMajorMarkAfterTheLimitEndsTheShippingReport) {
  std::vector<TMaterialItem> lines;
  for (int i = 1; i <= kMaxMajorMarks + 1; ++i)
    lines.push_back(test::MainMemberLine("M" + std::to_string(i), 1, "X"));
  SaveJob(lines);
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  EXPECT_EQ(Run(usShippingList), kUnsortedReportCancelled);
  EXPECT_FALSE(FileExists(printFile).Present());
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Kelvatro cannot process jobs containing more than 7500 major "
                                     "piece marks, and this job exeeds that limit.\n\nThe printout "
                                     "must be canceled."});
  // The unsorted list knows no marks.
  EXPECT_EQ(Run(usUnsortedList), kUnsortedReportDone);
}

TEST_F(ReportLimits, AShippingReportWhoseFirstLineIsNoMajorMarkIsRefused) {
  SaveJob({test::JobLine(kTypePlate, "p1", 1, 192, 4, 64), test::MainMemberLine("B1", 1, "X")});
  test::ScriptedUserMessages messages;
  for (int selector : {usShippingList, usShippingStatus}) {
    messages.Answer(MessageButton::Ok);
    EXPECT_EQ(Run(selector), kUnsortedReportCancelled);
    EXPECT_FALSE(FileExists(printFile).Present());
  }
  EXPECT_EQ(
      messages.Texts()[1],
      "The first material item does not contain a major piece mark.  Your request to print this shipping "
      "report has been canceled.");
  EXPECT_EQ(Run(usUnsortedList), kUnsortedReportDone);
}

TEST_F(ReportLimits, AMainMemberOfQuantityZeroWeighsNothingPerPiece) {
  SaveJob({test::MainMemberLine("B1", 0, "EMPTY"), test::JobLine(kTypePlate, "p1", 2, 192, 4, 64),
           test::MainMemberLine("B2", 0, "EMPTY")});
  for (int selector : {usShippingList, usShippingEstimating, usShippingStatus}) {
    EXPECT_EQ(Run(selector), kUnsortedReportDone);
  }
  // Details of a mark of no pieces cannot divide among them.
  EXPECT_TRUE(job.Shipping.shipping_ticket_info[0].detail_item_error);
  EXPECT_FALSE(job.Shipping.shipping_ticket_info[1].detail_item_error);
}

TEST(SortTicketLines, OrdersTheLinesByTheNaturalOrderOfTheirMarks) {
  ShippingWorkspace s;
  const std::vector<std::string> marks = {"B10", "b2", "A1", "B2A", "B1"};
  for (std::size_t i = 0; i < marks.size(); ++i) {
    s.shipping_ticket_info[i].major_mark = ToFixedChars<kPieceMarkWidth>(marks[i]);
    s.TicketMarkIndexes[i] = static_cast<int>(i) + 1;
    s.TicketQuantities[i] = static_cast<int>(i) + 10;
  }
  s.num_main_marks = s.num_marks_to_print = 5;
  SortTicketLinesByMark(s);
  std::vector<std::string> sorted;
  for (int i = 0; i < 5; ++i) {
    const int index = s.TicketMarkIndexes[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.TicketQuantities[static_cast<std::size_t>(i)],
              index + 9);  // quantities move with their marks
    sorted.push_back(marks[static_cast<std::size_t>(index - 1)]);
  }
  EXPECT_EQ(sorted[0], "A1");
  EXPECT_EQ(sorted[1], "B1");
  EXPECT_EQ(sorted[4], "B10");
}

}  // namespace
}  // namespace kv
