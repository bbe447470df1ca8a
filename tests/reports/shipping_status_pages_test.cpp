// The status and shortage pages: shipments 8 to a line or 7 and a note,
// grey bands behind every second mark of a page, the summary's figures and
// its percentages when there is nothing to divide by.
#include <gtest/gtest.h>

#include "reports/print_codes.h"
#include "reports/print_file_bytes.h"
#include "reports/unsorted_report_fixture.h"
#include "store/shipping_history_fixture.h"

namespace kv {
namespace {

using test::CountOf;
using test::LineWith;

class StatusPages : public test::EntryOrderReportTest {
 protected:
  // Tickets on successive days of March, each shipping one of the mark.
  void ShipOnDays(const std::string& mark, int tickets) {
    std::string history =
        FileExists(HistoryPath()).Present() ? test::ReadFileBytes(HistoryPath()) : std::string();
    for (int day = 1; day <= tickets; ++day) history += test::BlankHeaderTicket({{mark, 1}}, 2026, 3, day);
    test::WriteFileBytes(HistoryPath(), history);
  }
};

TEST_F(StatusPages, EightShipmentsFitOneLineAndNineContinueOnTheNext) {
  SaveJob({test::MainMemberLine("A8", 10, "EIGHT"), test::MainMemberLine("B9", 10, "NINE")});
  ShipOnDays("A8", 8);
  std::string history = test::ReadFileBytes(HistoryPath());
  for (int day = 10; day <= 18; ++day) history += test::BlankHeaderTicket({{"B9", 1}}, 2026, 3, day);
  test::WriteFileBytes(HistoryPath(), history);

  const std::vector<std::string> lines = Lines(usShippingStatus);
  const std::string a8 = LineWith(lines, "A8 ");
  ASSERT_EQ(a8.size(), 164u);
  EXPECT_EQ(a8.substr(0, 24), "A8                    10");
  EXPECT_EQ(a8.substr(27, 14), "  1  3/1/26   ");  // quantity in 28..30, the date from 33
  EXPECT_EQ(a8.substr(139, 11), "  1  3/8/26");    // the 8th shipment at 140
  EXPECT_EQ(a8.substr(160, 4), "   2");            // left to ship
  EXPECT_EQ(CountOf(lines, "(contd. next line)"), 1);

  std::size_t b9 = 0;
  while (lines[b9].rfind("B9 ", 0) != 0) ++b9;
  EXPECT_EQ(lines[b9].substr(139, 19), " (contd. next line)");
  EXPECT_EQ(lines[b9].substr(123, 12), "  1  3/16/26");  // the 7th shipment
  // The next line: shipments 8 and 9 at the first two positions, then what is left.
  EXPECT_EQ(lines[b9 + 1].substr(0, 27), std::string(27, ' '));
  EXPECT_EQ(lines[b9 + 1].substr(27, 13), "  1  3/17/26 ");
  EXPECT_EQ(lines[b9 + 1].substr(43, 12), "  1  3/18/26");
  EXPECT_EQ(lines[b9 + 1].substr(160, 4), "   1");
}

TEST_F(StatusPages, EverySecondMarkOfAPageIsShadedUnlessHighlightingIsOff) {
  std::vector<TMaterialItem> marks;
  for (int i = 1; i <= 30; ++i) marks.push_back(test::MainMemberLine("M" + std::to_string(i), 1, "X"));
  SaveJob(marks);
  info.LinesPerPage = 39;
  const std::string grey = PrinterControlCodes().SetBrushColor + " 14803425";
  const std::string white = PrinterControlCodes().SetBrushColor + " 16777215";

  const std::string bytes = Bytes(usShippingStatus);
  // The grey code stands right before each shaded mark's line.
  std::vector<std::string> shaded;
  for (std::size_t at = bytes.find(grey); at != std::string::npos; at = bytes.find(grey, at + 1))
    shaded.push_back(bytes.substr(at + grey.size(), bytes.find(' ', at + grey.size()) - at - grey.size()));
  // After the 13-line heading a page holds 13 marks of 2 lines: M1..M13,
  // M14..M26, M27..M30; the count starts again with the first mark of a page.
  const std::vector<std::string> expected = {"M2",  "M4",  "M6",  "M8",  "M10", "M12", "M15",
                                             "M17", "M19", "M21", "M23", "M25", "M28", "M30"};
  EXPECT_EQ(shaded, expected);
  std::size_t whites = 0;
  for (std::size_t at = bytes.find(white); at != std::string::npos; at = bytes.find(white, at + 1)) ++whites;
  EXPECT_EQ(whites, expected.size());

  EXPECT_EQ(Bytes(usShippingStatus, false, false, true).find(grey), std::string::npos);
}

TEST_F(StatusPages, TheShortageReportLeavesOutShippedMarksButCountsThemInItsSummary) {
  SaveJob({test::MainMemberLine("A1", 1, "DONE"), test::MainMemberLine("B1", 2, "HALF"),
           test::JobLine(kTypePlate, "p1", 2, 192, 4, 64)});
  ShipOnDays("A1", 1);
  std::string history = test::ReadFileBytes(HistoryPath());
  history += test::BlankHeaderTicket({{"B1", 1}}, 2026, 4, 2);
  test::WriteFileBytes(HistoryPath(), history);

  const std::vector<std::string> shortage = Lines(usShortageReport);
  EXPECT_EQ(CountOf(shortage, "A1 "), 0);
  EXPECT_EQ(CountOf(shortage, "B1 "), 1);
  EXPECT_EQ(LineWith(shortage, "TOTAL NUMBER OF MAJOR PIECES IN JOB:"),
            "TOTAL NUMBER OF MAJOR PIECES IN JOB:  3");
  EXPECT_EQ(LineWith(shortage, "NUMBER OF MAJOR PIECES ALREADY SHIPPED:"),
            "NUMBER OF MAJOR PIECES ALREADY SHIPPED:  2");
  EXPECT_EQ(LineWith(shortage, "PERCENTAGE OF MAJOR PIECES ALREADY SHIPPED:"),
            "PERCENTAGE OF MAJOR PIECES ALREADY SHIPPED:  66.67%");
  EXPECT_EQ(LineWith(shortage, "NUMBER OF MAJOR TO SHIP:"), "NUMBER OF MAJOR TO SHIP:  1");
  EXPECT_EQ(CountOf(Lines(usShippingStatus), "A1 "), 1);
}

TEST_F(StatusPages, AJobWithoutWeightOrMajorPiecesPrintsNotApplicable) {
  SaveJob({test::MainMemberLine("B1", 0, "NOTHING")});
  const std::vector<std::string> lines = Lines(usShippingStatus);
  EXPECT_EQ(LineWith(lines, "PERCENTAGE OF JOB WEIGHT ALREADY SHIPPED:"),
            "PERCENTAGE OF JOB WEIGHT ALREADY SHIPPED:  N / A  (JOB HAS NO WEIGHT)");
  EXPECT_EQ(LineWith(lines, "PERCENTAGE OF JOB WEIGHT TO SHIP:"),
            "PERCENTAGE OF JOB WEIGHT TO SHIP:  N / A  (JOB HAS NO WEIGHT)");
  EXPECT_EQ(LineWith(lines, "PERCENTAGE OF MAJOR PIECES TO SHIP:"),
            "PERCENTAGE OF MAJOR PIECES TO SHIP:  N / A  (JOB HAS NO MAJOR PIECES)");
}

TEST_F(StatusPages, TheMarksComeInMarkOrderWithTheirShipmentsWhenAskedFor) {
  SaveJob({test::MainMemberLine("B10", 3, "X"), test::MainMemberLine("B2", 3, "X")});
  std::string history = test::BlankHeaderTicket({{"B10", 1}}, 2026, 5, 1);
  history += test::BlankHeaderTicket({{"B2", 2}}, 2026, 5, 9);
  test::WriteFileBytes(HistoryPath(), history);
  info.AlphaSortPieceMarks = true;
  const std::vector<std::string> lines = Lines(usShippingStatus);
  std::vector<std::string> order;
  for (const std::string& line : lines)
    if (line.rfind("B", 0) == 0) order.push_back(line.substr(0, 3) + line.substr(27, 13) + line.substr(160));
  EXPECT_EQ(order, (std::vector<std::string>{"B2   2  5/9/26     1", "B10  1  5/1/26     2"}));
}

}  // namespace
}  // namespace kv
